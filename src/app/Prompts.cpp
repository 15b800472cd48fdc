/*
 * Asks for each setting on a cleared text screen and stores the answer in the global Settings. A
 * typed answer is checked first, and one that cannot be used leaves through a Refusal, which
 * RunVeltor shows before returning to the menu. The limits for the two numbers sit in functions of
 * their own that touch neither screen nor settings. Choosing a pattern also reads its header,
 * which sets the repeat scale and its maximum to the pattern's width.
 */
#include "app/Prompts.h"

#include <string>

#include "shared/Console.h"
#include "shared/Globals.h"
#include "app/Program.h"
#include "pc/BesideScreen.h"
#include "pc/Device.h"
#include "pc/FileNames.h"
#include "pc/RunError.h"
#include "pc/TextScreen.h"

static void Line(const char* text) {
  TsWrite(text);
  TsWriteLn();
}

void ListFiles(const char* mask) {
  TsClear();
  // 14 columns and 6 blanks: four names to a line; a longer name is written whole.
  for (const std::string& name : FindFiles(mask)) {
    // The test keeps the unsigned subtraction from wrapping to a huge count. VELTOR.BMP has 10
    // characters, so it gets 4 blanks before it and 6 after, 20 columns in all.
    if (name.size() < 14) TsWrite(std::string(14 - name.size(), ' '));
    TsWrite(name);
    TsWrite("      ");
  }
  TsWriteLn();
  Line("Be sure to type the entire filename (e.g. VELTOR.BMP)");
  Line("Standard files can be made with the (G)enerate feature in Main Menu");
  TsWriteLn();
}

// N is deduced from the Settings array passed in. A null mask means no file list, as for the
// output name. An empty answer selects the fallback, not the name now set.
template <int N>
static void PromptName(const char* mask, const char* label, const char* question, const char* fallback,
                       char (&field)[N]) {
  if (mask)
    ListFiles(mask);
  else
    TsClear();
  TsWrite(label), TsWrite(field), TsWriteLn();
  TsWrite(question);
  std::string answer = ReadLine(NameLength);
  if (answer.empty()) answer = fallback;
  PcCheckName(answer);  // a name refused leaves the setting as it was
  SetText(field, answer.c_str());
}

void PromptInputName() {
  PromptName("*.BMP", "Current Input: ", "Input BMP Filename (Default is VELTOR.BMP): ", "VELTOR.BMP",
             Settings.InputName);
}

void PromptPatternName() {
  // PromptName overwrites the setting before the header is read, so the old name has to be kept
  // from here.
  char before[NameLength + 1];
  SetText(before, Settings.PatternName);
  PromptName("PT*.BMP", "Current Pattern: ", "Input Pattern Filename (Default is PTVELTOR.BMP): ",
             "PTVELTOR.BMP", Settings.PatternName);
  // Putting the name back is enough, because ReadPatternHeaderOf changes the header and repeat
  // settings only after its checks have passed. A ProgramStop is not caught here and ends the run
  // in RunVeltor.
  try {
    ReadPatternHeader();
  } catch (const Refusal&) {
    // A refused pattern leaves every setting as it was.
    SetText(Settings.PatternName, before);
    throw;
  }
}

void PromptOutputName() {
  PromptName(nullptr, "Current Output: ", "Output Filename (Default is HIDDEN.BMP): ", "HIDDEN.BMP",
             Settings.OutputName);
}

void PromptColorMapName() {
  PromptName("*.MAP", "Current  Color Map: ", "Color Map Filename (Default is VELTOR.MAP): ", "VELTOR.MAP",
             Settings.ColorMapName);
}

void PromptZScale() {
  TsClear();
  Line("The Z-Scale Multiplier controls the apparent depth or 3D-ness of the picture");
  Line("It is used to enhance the quality of the hidden image");
  Line("Too much depth distorts the screen, too little makes images hard to see");
  TsWriteLn();
  Line("A setting of 2 gives maximum allowable depth");
  Line("  1 is the original depth of the file");
  Line("  0 makes everything flat");
  TsWriteLn();
  TsWrite("Current Z-Scale Setting: "), WriteReal(Settings.ZScale, 4, 3), TsWriteLn();
  TsWriteLn();
  TsWrite("Set Z-Scale (0..2): ");
  // The answer goes through a local, so a refusal leaves Settings.ZScale untouched.
  double stored;
  if (!ZScaleFor(ReadReal(), stored)) Refuse("that Z-Scale is too large to hold; the setting is unchanged.");
  Settings.ZScale = stored;
}

// Converts before clamping, so a number too large for the real is refused, not turned into 2. Of
// those that fit, 5 becomes 2 and -1 becomes 0.
bool ZScaleFor(double answer, double& stored) {
  if (!ToReal48(answer, stored)) return false;
  if (stored < 0.0) stored = 0.0;
  if (stored > 2.0) stored = 2.0;
  return true;
}

bool RepeatScaleFor(int32_t answer, int16_t repeatMax, int16_t& stored) {
  // Tested before the cast, which would otherwise turn 65568 into 32 and accept it.
  if (answer < INT16_MIN || answer > INT16_MAX) return false;
  stored = static_cast<int16_t>(answer);
  // The order matters for a pattern narrower than 32: with repeatMax 20 an answer of 10 is raised
  // to 32, then lowered to 20.
  if (stored < 32) stored = 32;
  if (stored > repeatMax) stored = repeatMax;
  return true;
}

void PromptRepeatScale() {
  TsClear();
  Line("The Repeat Scale Factor controls the apparent distance of the picture");
  Line("A large setting gives maximum distance, small brings it closer");
  TsWriteLn();
  TsWrite("Current Repeat Scale Setting: "), WriteNumber(Settings.RepeatScale), TsWriteLn();
  TsWriteLn();
  TsWrite("Set Repeat Scale (32.."), WriteNumber(Settings.RepeatMax), TsWrite("): ");
  int32_t answer = ReadInteger();
  int16_t value;
  if (!RepeatScaleFor(answer, Settings.RepeatMax, value))
    Refuse("a Repeat Scale of " + std::to_string(answer) + " does not fit; the setting is unchanged.");
  Settings.RepeatScale = value;
}

// Any key but S and R, Enter included, sets LTR, so the dialogue cannot be left with the old
// setting kept by pressing some other key.
void PromptSymmetry() {
  TsClear();
  TsWrite("Current Symmetry Setting: "), TsWrite(Settings.Symmetry), TsWriteLn();
  TsWriteLn();
  Line("Possible Algorithms:");
  Line("(L)eft To Right");
  Line("(S)ymmetric");
  Line("(R)ight To Left");
  TsWriteLn();
  TsWrite("Set New Algorithm (Default is LTR): ");
  PcSetKeys("L Left to right\nS Symmetric\nR Right to left");
  switch (UpCase(ReadKey())) {
    case 'S': SetText(Settings.Symmetry, "SYMM"); break;
    case 'R': SetText(Settings.Symmetry, "RTL"); break;
    default: SetText(Settings.Symmetry, "LTR");
  }
}

void PromptHideType() {
  TsClear();
  TsWrite("Current Type of Hide Setting: "), TsWrite(Settings.HideType), TsWriteLn();
  TsWriteLn();
  Line("(N)ormal");
  Line("(I)nverted");
  TsWriteLn();
  TsWrite("Set New Type of Hide (Default is Normal): ");
  PcSetKeys("N Normal\nI Inverted");
  SetText(Settings.HideType, UpCase(ReadKey()) == 'I' ? "INVERT" : "NORMAL");
}
