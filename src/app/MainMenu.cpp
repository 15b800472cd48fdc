/*
 * Draws the main menu with the current settings, takes one key and runs the action that key stands
 * for. One table of commands feeds both the key buttons and the dispatch. Four of the commands
 * open a sub-menu, which asks for one of four kinds of file and calls the matching entry of its
 * own table. The actions work on the names held in the global Settings. A refusal or stop thrown
 * by an action passes through here to RunVeltor, whose loop calls the menu again until
 * QuitRequested is set.
 */
#include <cstdio>
#include <string>

#include "app/MainMenu.h"

#include "shared/Console.h"
#include "shared/Globals.h"
#include "app/Prompts.h"
#include "app/StartUpFiles.h"
#include "bmp/BmpFile.h"
#include "engine/HideImage.h"
#include "generate/Generate.h"
#include "graphics/Graphics.h"
#include "palette/Palette.h"
#include "pc/BesideScreen.h"
#include "pc/TextScreen.h"
#include "views/Views.h"

constexpr int TitleColor = 9;
constexpr int KeyColor = 11;
constexpr int ValueColor = 14;
constexpr int TextColor = 15;
constexpr int RightColumn = 35;

// Ends in TextColor whatever colour was set before, so the label that follows needs no colour call
// of its own.
static void WriteHighlighted(const char* text) {
  TsSetColor(ValueColor);
  TsWrite(text);
  TsSetColor(TextColor);
}

// Waits for a key because the next menu pass clears the screen at once and the message would be
// gone unread.
static void ReportNoOutput() {
  TsClear();
  TsWrite("Hidden Output File Has Not Been Created Yet!!");
  TsWriteLn();
  ReadKey();
}

// Returns only I, P, O or C, in upper case. Other keys are ignored and there is no key to back
// out.
static char SelectFile() {
  TsWrite("Select a file:"), TsWriteLn();
  TsWrite("--------------"), TsWriteLn();
  TsWrite("(I)nput"), TsWriteLn();
  TsWrite("(P)attern"), TsWriteLn();
  TsWrite("(O)utput"), TsWriteLn();
  TsWrite("(C)olor Map"), TsWriteLn();
  for (;;) {
    // One key to a line: the key, a blank, then its label, the same form MenuKeys builds.
    PcSetKeys("I Input\nP Pattern\nO Output\nC Color Map");
    uint8_t key = UpCase(ReadKey());
    if (key == 'I' || key == 'P' || key == 'O' || key == 'C') return static_cast<char>(key);
  }
}

// The actions of the file sub-menus.
static void HideCurrent() { HideImage(Settings.InputName, Settings.PatternName, Settings.OutputName); }

// If ShowPicture or the palette loop throws, CloseGraphics here is skipped; RunVeltor's handlers
// close the graphics screen when they find it open.
static void DisplayPicture(const char* name) {
  ShowPicture(name);
  PaletteChoiceLoop(PaletteEntryCount(ImageHeader));  // the entries ShowPicture read
  CloseGraphics();
}
static void DisplayInput() { DisplayPicture(Settings.InputName); }
static void DisplayPattern() { DisplayPicture(Settings.PatternName); }
// The output choices work once an output exists in this run.
static void OnOutput(void (*action)(const char*)) {
  // StartUp clears this flag, so a file of that name already on disk does not count as an output
  // by itself.
  if (Settings.OutputCreated)
    action(Settings.OutputName);
  else
    ReportNoOutput();
}
static void DisplayOutput() { OnOutput(DisplayPicture); }
static void InfoInput() { ShowFileInfo(Settings.InputName); }
static void InfoPattern() { ShowFileInfo(Settings.PatternName); }
static void InfoOutput() { OnOutput(ShowFileInfo); }

// One action for each letter SelectFile can return. RunSubMenu calls the pointers untested, so
// none may be null.
struct SubMenu {
  const char* Title;
  void (*Input)();
  void (*Pattern)();
  void (*Output)();
  void (*ColorMap)();
};

static const SubMenu ChangeMenu = {"Change File Setting:", PromptInputName, PromptPatternName, PromptOutputName,
                                   PromptColorMapName};
static const SubMenu DisplayMenu = {"Display File On-Screen:", DisplayInput, DisplayPattern, DisplayOutput,
                                    ShowColorMap};
static const SubMenu InfoMenu = {"Information about File:", InfoInput, InfoPattern, InfoOutput, ListColorMap};
// The output entry is the H command's own action: generating the output means hiding the current
// input in the current pattern.
static const SubMenu GenerateMenu = {"Generate Standard Files:", GenerateDepthMap, GeneratePattern, HideCurrent,
                                     GenerateColorMap};

static void RunSubMenu(const SubMenu& menu) {
  TsClear();
  TsWrite(menu.Title), TsWriteLn();
  TsWriteLn();
  switch (SelectFile()) {
    case 'I': menu.Input(); break;
    case 'P': menu.Pattern(); break;
    case 'O': menu.Output(); break;
    case 'C': menu.ColorMap(); break;
  }
}

// Only sets the flag; RunVeltor tests it once MainMenu has returned, so the menu is not drawn
// again.
static void Quit() { QuitRequested = true; }

// Key must be upper case, as MainMenu compares it with the upper-cased key. DrawMenu writes its
// text separately, so a new command needs a line there as well.
struct MenuCommand {
  uint8_t Key;
  const char* Label;  // the key's button where a front end offers them
  void (*Action)();
};

static const MenuCommand Commands[] = {
    {'H', "Hide", HideCurrent},
    {'C', "Change files", [] { RunSubMenu(ChangeMenu); }},
    {'D', "Display file", [] { RunSubMenu(DisplayMenu); }},
    {'I', "Info about file", [] { RunSubMenu(InfoMenu); }},
    {'G', "Generate files", [] { RunSubMenu(GenerateMenu); }},
    {'Z', "Z-scale", PromptZScale},
    {'R', "Repeat scale", PromptRepeatScale},
    {'S', "Symmetry", PromptSymmetry},
    {'T', "Type hide", PromptHideType},
    {'Q', "Quit", Quit},
};

// Gives "H Hide", a line break, "C Change files" and so on; the break goes before each entry but
// the first, so none trails.
static std::string MenuKeys() {
  std::string keys;
  for (const MenuCommand& command : Commands)
    keys += (keys.empty() ? "" : "\n") + std::string(1, static_cast<char>(command.Key)) + " " + command.Label;
  return keys;
}

// Pads the left text to 34 characters so that the right one starts in column 35: "(C)hange File
// Settings" has 22 and gets 12 blanks. A left text longer than 34 would be cut.
static void WriteRow(const char* left, const char* right) {
  std::string row = left;
  row.resize(RightColumn - 1, ' ');
  TsWrite(row), TsWrite(right), TsWriteLn();
}

// Moves the cursor instead of padding, since the left value is a file name of varying length; a
// name reaching column 35 is overwritten there by the right label. The row must be the one the
// cursor is already on.
static void WriteSetting(int row, const char* leftLabel, const char* leftValue, const char* rightLabel,
                         const char* rightValue) {
  TsWrite(leftLabel), WriteHighlighted(leftValue);
  TsGotoXY(RightColumn, row);
  TsWrite(rightLabel), WriteHighlighted(rightValue);
  TsWriteLn();
}

static void DrawMenu() {
  TsClear();
  TsSetColor(TitleColor);
  TsWrite("VELTOR  -  hidden-image stereograms from a depth map and a pattern tile"), TsWriteLn();
  TsWrite("Look through the picture, not at it, and the hidden shape stands out"), TsWriteLn();
  TsSetColor(TextColor);
  TsWrite(std::string(76, '-')), TsWriteLn();
  TsWrite("**(");
  TsSetColor(KeyColor), TsWrite("H"), TsSetColor(TextColor);
  TsWrite(")ide Input with Current Pattern/Display on Screen/Create Hidden Output**"), TsWriteLn();
  TsWriteLn();
  WriteRow("FILE OPTIONS", "HIDDEN EFFECT OPTIONS");
  WriteRow("(C)hange File Settings", "(Z)-Scale Multiplier");
  WriteRow("(D)isplay File on Screen", "(R)epeat Scale");
  WriteRow("(I)nfo about File", "(S)ymmetry");
  WriteRow("(G)enerate Standard Files", "(T)ype Hide");
  TsWriteLn();
  TsWrite("(Q)uit"), TsWriteLn();
  TsWriteLn();
  TsWrite("   *When an Image has finished being generated (at the beep)*"), TsWriteLn();
  TsWrite("    (0..8) For Randomized Palette-# indicates degree of randomness"), TsWriteLn();
  WriteRow("    (M) For Color Map Palette", "(O) For Original File Palette");
  TsWriteLn();
  TsWrite("CURRENT SETTINGS"), TsWriteLn();
  // The largest double prints 309 digits before the point, so 400 bytes hold any value with its
  // sign and three decimals.
  char zScale[400], repeatScale[16];
  std::snprintf(zScale, sizeof zScale, "%4.3f", Settings.ZScale);
  std::snprintf(repeatScale, sizeof repeatScale, "%d", Settings.RepeatScale);
  // Rows 19 to 22 follow from the 18 lines written above. Adding or removing a line there means
  // changing these numbers too.
  WriteSetting(19, "Input: ", Settings.InputName, "Z-Scale Multiplier: ", zScale);
  WriteSetting(20, "Pattern: ", Settings.PatternName, "Repeat Scale: ", repeatScale);
  WriteSetting(21, "Output: ", Settings.OutputName, "Symmetry: ", Settings.Symmetry);
  WriteSetting(22, "Color Map: ", Settings.ColorMapName, "Type Hide: ", Settings.HideType);
  TsWriteLn();
  TsWrite(std::string("See the file ") + StartUpManual + " for more information"), TsWriteLn();
}

// A key that matches no command does nothing, and the caller's next pass draws the menu afresh.
// Hint and notice are cleared before the action runs, so those the action sets itself remain.
void MainMenu() {
  DrawMenu();
  PcSetKeys(MenuKeys());
  uint8_t key = UpCase(ReadKey());
  PcSetHint("");  // the last action's hint and notice stay only until the next key
  PcClearNotice();
  for (const MenuCommand& command : Commands)
    if (command.Key == key) return command.Action();
}
