// The dialogues that change the settings, and the menu pieces they share.
#pragma once

void ListFiles(const char* mask);
void PromptInputName();
void PromptPatternName();
void PromptOutputName();
void PromptColorMapName();
void PromptZScale();
void PromptRepeatScale();
void PromptSymmetry();
void PromptHideType();

void WriteHighlighted(const char* text);
void ReportNoOutput();
char SelectFile();
