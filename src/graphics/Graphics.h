// Opening and closing the graphics screen, the video-mode question and the beep.
#pragma once
#include <cstdint>

void RegisterGraphicsDriver();
void OpenGraphics();
int16_t AskVideoMode();
void CloseGraphics();
void Beep();
