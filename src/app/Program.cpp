#include "app/Program.h"

#include <filesystem>

#include "app/MainMenu.h"
#include "app/StartUpFiles.h"
#include "bmp/BmpFile.h"
#include "bmp/PictureLimits.h"
#include "shared/Globals.h"
#include "graphics/Graphics.h"
#include "pc/ByteFile.h"
#include "pc/BesideScreen.h"
#include "pc/FileNames.h"
#include "pc/GraphicsKernel.h"
#include "pc/Random.h"
#include "pc/RunError.h"
#include "pc/TextScreen.h"
#include "shared/Console.h"

void ReadPatternHeader() { ReadPatternHeaderOf(Settings.PatternName); }

void ReadPatternHeaderOf(const char* name) {
  BitmapHeader header;
  {
    ByteFile file = ByteFile::OpenRead(name);
    ReadBitmapHeaders(file, header);
    file.Close();
  }
  int32_t width = header.Info.biWidth;
  if (width < INT16_MIN || width > INT16_MAX) {
    // A PNG's size fields put many a width here: such a file is named for what it is.
    CheckLimit(Limit::NoOtherFormat, header, name);
    Refuse(std::string(name) + ": a pattern " + std::to_string(width) +
           " pixels wide is beyond what the repeat scale can hold.");
  }
  PatternHeader = header;
  Settings.RepeatMax = static_cast<int16_t>(width);
  Settings.RepeatScale = Settings.RepeatMax;
}

void StartUp() {
  RegisterGraphicsDriver();
  RandomizeFromClock();
  SetText(Settings.InputName, StartUpDepthMap);
  SetText(Settings.PatternName, StartUpPattern);
  SetText(Settings.OutputName, "HIDDEN.BMP");
  SetText(Settings.ColorMapName, StartUpColorMap);
  Settings.OutputCreated = false;
  Settings.ZScale = 1.0;
  SetText(Settings.Symmetry, "SYMM");
  SetText(Settings.HideType, "NORMAL");
  ReadPatternHeader();
}

static bool HoldsStartUpFiles(const std::string& folder) {
  std::error_code error;
  return std::filesystem::is_regular_file(folder + "/" + StartUpPattern, error);
}

// The build folder's work/, beside the built program.
static std::string BuiltStartUpFilesFolder() {
  std::string program = ProgramFolder();
  return program.empty() ? "" : program + "/work";
}

std::string StartUpFilesFolder() {
  // Installed, share/veltor is found from the program's own folder first, so an
  // installation moved as a whole still finds its files.
  std::string program = ProgramFolder();
  if (!program.empty())
    for (std::string folder : {program + "/" VELTOR_SHARE_FROM_BIN, BuiltStartUpFilesFolder()})
      if (HoldsStartUpFiles(folder)) return std::filesystem::path(folder).lexically_normal().string();
  return VELTOR_SHARE_FOLDER;
}

// A new user's first mistake: starting the program where its files are not.
static std::string MissingStartUpFileHint() {
  std::string folder = StartUpFilesFolder();
  std::string hint = " (in " + CurrentFolder() +
                     "). veltor works on the files of the folder it starts in: the start-up files " +
                     StartUpPattern + ", " + StartUpDepthMap + " and " + StartUpColorMap + " are in " + folder +
                     "; copy them here";
  // Only a program that was built and not installed has a source tree to start it from.
  if (folder == BuiltStartUpFilesFolder())
    hint += ", or start veltor with scripts/run.sh from the source tree, which runs it in build/work";
  return hint + ".";
}

static ProgramEnd StartUpFailed(const ProgramStop& stop) {
  std::string message = stop.Message;
  if (stop.Code == ErrorFileNotFound) message += MissingStartUpFileHint();
  return {stop.Code, message, false};
}

// A refusal leaves whatever action was running: graphics closed, files closed by
// their own unwinding, the reason on the text screen, one key, then the menu.
static void ShowRefusal(const Refusal& refusal);

ProgramEnd RunVeltor() {
  try {
    try {
      StartUp();
    } catch (const Refusal& refusal) {
      return {1, "veltor: " + refusal.Message, false};
    } catch (const ProgramStop& stop) {
      if (Graphics.Open) CloseGraphics();
      return StartUpFailed(stop);
    }
    QuitRequested = false;
    PcForgetRefusals();
    while (!QuitRequested) {
      try {
        MainMenu();
      } catch (const Refusal& refusal) {
        ShowRefusal(refusal);
      }
    }
    // A script learns from the code that something it asked for was not done.
    return {PcAnyRefusal() ? 1 : 0, ""};
  } catch (const ProgramStop& stop) {
    if (Graphics.Open) CloseGraphics();
    return {stop.Code, stop.Message};
  }
}

static void ShowRefusal(const Refusal& refusal) {
  if (Graphics.Open) CloseGraphics();
  // Beside the screen too (standard error, a status line): a script never sees this screen.
  PcNoticeRefusal("Not done: " + refusal.Message);
  TsSetColor(15);
  TsClear();
  TsWrite("Not done: ");
  TsWrite(refusal.Message);
  TsWriteLn();
  TsWriteLn();
  TsWrite("Press any key to return to the Main Menu");
  ReadKey();
}
