// The key queue between a front end and the program. A key without a character
// (arrow, function key, ...) is one press that reads as code 0; its second code
// never reaches the program.
#pragma once
#include <cstdint>

constexpr uint8_t KeyNoCharacter = 0;
constexpr uint8_t KeyBackspace = 8;
constexpr uint8_t KeyEnter = 13;
constexpr uint8_t KeyInterrupt = 3;  // Ctrl-C: never queued, the key intake stops the program
constexpr uint8_t KeyEndOfFile = 26;  // Ctrl-Z, the console's end-of-file key
constexpr uint8_t KeyEscape = 27;

void KbPush(uint8_t code);
bool KbEmpty();
uint8_t KbPop();  // only when not empty
void KbClear();
