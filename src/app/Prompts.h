// The dialogues that change the settings, and the file list the name prompts show.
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
