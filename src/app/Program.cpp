#include "app/Program.h"

#include "app/Globals.h"
#include "graphics/Graphics.h"
#include "pc/Files.h"
#include "pc/GraphicsKernel.h"
#include "pc/Random.h"
#include "pc/RunError.h"
#include "pc/TextScreen.h"
#include "app/Console.h"

void ReadPatternHeader() {
  BitmapHeader header;
  {
    ByteFile file = ByteFile::OpenRead(Settings.PatternName);
    ReadBitmapHeaders(file, header);
    file.Close();
  }
  int32_t width = header.Info.biWidth;
  if (width < INT16_MIN || width > INT16_MAX)
    Refuse(std::string(Settings.PatternName) + ": a pattern " + std::to_string(width) +
           " pixels wide is beyond what the repeat scale can hold.");
  PatternHeader = header;
  Settings.RepeatMax = static_cast<int16_t>(width);
  Settings.RepeatScale = Settings.RepeatMax;
}

void StartUp() {
  RegisterGraphicsDriver();
  RandomizeFromClock();
  SetText(Settings.InputName, "TORUS.BMP");
  SetText(Settings.PatternName, "PT1.BMP");
  SetText(Settings.OutputName, "HIDDEN.BMP");
  SetText(Settings.ColorMapName, "KOR1.MAP");
  Settings.OutputCreated = false;
  Settings.ZScale = 1.0;
  SetText(Settings.Symmetry, "SYMM");
  SetText(Settings.HideType, "NORMAL");
  ReadPatternHeader();
}

// A refusal leaves whatever action was running: graphics closed, files closed by
// their own unwinding, the reason on the text screen, one key, then the menu.
static void ShowRefusal(const Refusal& refusal);

ProgramEnd RunVeltor() {
  try {
    try {
      StartUp();
    } catch (const Refusal& refusal) {
      return {1, "veltor: " + refusal.Message};
    }
    QuitRequested = false;
    while (!QuitRequested) {
      try {
        MainMenu();
      } catch (const Refusal& refusal) {
        ShowRefusal(refusal);
      }
    }
    return {0, ""};
  } catch (const ProgramStop& stop) {
    if (Graphics.Open) CloseGraphics();
    return {stop.Code, stop.Message};
  }
}

static void ShowRefusal(const Refusal& refusal) {
  if (Graphics.Open) CloseGraphics();
  TsSetColor(15);
  TsClear();
  TsWrite("Not done: ");
  TsWrite(refusal.Message);
  TsWriteLn();
  TsWriteLn();
  TsWrite("Press any key to return to the Main Menu");
  ReadKey();
}
