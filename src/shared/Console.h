// The console operations every dialogue uses: writing numbers and reals, and the
// three ways of reading the keyboard (a key, a line, a number).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

void WriteNumber(int64_t value, int width = 0);
void WriteReal(double value, int width, int decimals);

uint8_t ReadKey();                   // one press, no echo; a key without a character is 0
uint8_t UpCase(uint8_t key);         // only a..z change
std::string ReadLine(int maxLength); // echoed and editable; the first maxLength characters

// A number typed on the console: blanks, control characters and empty lines are
// passed over, one token is taken and the rest of its line discarded. A token
// that is not a number is run-time error 106; the end-of-file key before any
// number gives 0.
int32_t ReadInteger();
double ReadReal();

// The same token rules on a text, for tests and fuzzing: false when it is not a number.
bool ParseInteger(std::string_view token, int32_t& value);
// The integer grammar alone (a sign, then decimal digits or $ and hexadecimal
// digits), however many digits: a token too large for 32 bits is still a number.
bool IsIntegerToken(std::string_view token);
bool ParseReal(std::string_view token, double& value);

// A value as the 6-byte real stores it: 40-bit significand rounded to nearest,
// halves away from zero; too small becomes 0. False when it is too large to hold.
bool ToReal48(double value, double& stored);
