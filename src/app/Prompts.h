// The dialogues that change the settings, and the file list the name prompts show.
#pragma once
#include <cstdint>

void ListFiles(const char* mask);
void PromptInputName();
void PromptPatternName();
void PromptOutputName();
void PromptColorMapName();
void PromptZScale();
void PromptRepeatScale();
void PromptSymmetry();
void PromptHideType();

// What the Z and R prompts store for an answer: the 6-byte real clamped to 0..2,
// the repeat clamped to 32..RepeatMax (the upper bound winning). False when the
// answer does not fit the setting at all, which is then left as it was.
bool ZScaleFor(double answer, double& stored);
bool RepeatScaleFor(int32_t answer, int16_t repeatMax, int16_t& stored);
