#include "frontends/hide/HideRun.h"

#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "app/Program.h"
#include "app/Prompts.h"
#include "bmp/BmpFile.h"
#include "depthmap/PictureSource.h"
#include "engine/HideImage.h"
#include "graphics/Graphics.h"
#include "frontends/hide/IndexedPicture.h"
#include "palette/ColorMapFile.h"
#include "palette/Palette.h"
#include "pc/ByteFile.h"
#include "pc/CodePage.h"
#include "pc/Device.h"
#include "pc/FileNames.h"
#include "pc/KeyIntake.h"
#include "pc/Keyboard.h"
#include "pc/PartialFiles.h"
#include "pc/Random.h"
#include "pc/RunError.h"
#include "pc/Signals.h"
#include "pc/WriteChecks.h"
#include "shared/Globals.h"

namespace {

// The engine's smallest screen: the picture is drawn on it as H draws it, and the
// less of it there is, the less drawing there is to do.
constexpr const char* VideoModeAnswer = "0\r";
constexpr char LeaveKey = '\r';

// --- Standard error ---

bool ProgressShown = false;

void ClearProgress() {
  if (ProgressShown) std::fputs("\r\033[K", stderr);
  ProgressShown = false;
}

void ShowProgress(int k, int count) {
  if (count < 2 || !isatty(STDERR_FILENO)) return;
  std::fprintf(stderr, "\rveltor-hide: frame %d of %d", k, count);
  std::fflush(stderr);
  ProgressShown = true;
}

// --- Signals ---

volatile sig_atomic_t StopSignal;

void OnStopSignal(int signal) {
  if (!StopSignal) {
    StopSignal = signal;
    return;
  }
  // A second one while the first waits for the next row: at once.
  RemovePartialFiles();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void TakeStop() {
  if (StopSignal) throw ProgramStop{128 + StopSignal, ""};
}

// --- Names ---

// What the engine is given and what the user wrote, for every message.
std::vector<std::pair<std::string, std::string>> NamesShown;

// The engine opens every file by its code page 437 name: one the code page cannot
// spell is refused rather than turned into another name.
std::string EngineName(const std::string& given) {
  const std::optional<std::string> name = ProgramFileName(given);
  if (!name) Refuse(given + ": the name holds characters veltor's files cannot be named with; rename it");
  if (*name != given) NamesShown.emplace_back(*name, given);
  return *name;
}

std::string ShownMessage(std::string message) {
  for (const auto& [inside, shown] : NamesShown)
    for (size_t at = message.find(inside); at != std::string::npos; at = message.find(inside, at + shown.size()))
      message.replace(at, inside.size(), shown);
  return message;
}

// --- The device ---

std::string Keys;
size_t NextKey;
std::set<std::string> NoticesTold;
bool BlackAsked;  // --palette black: the engine's word against an all-black palette is not wanted

bool FeedKey() {
  if (NextKey >= Keys.size()) return false;
  KbTakeKey(static_cast<uint8_t>(Keys[NextKey++]));
  return true;
}

void AtFramePoint() { TakeStop(); }

// The engine speaks to the menu's user; here the setting is a flag.
void TellNotice(const char* text) {
  std::string notice = ShownMessage(text);
  const std::string press = "press Z for ";
  if (size_t at = notice.find(press); at != std::string::npos) notice.replace(at, press.size(), "give --z-scale ");
  if (BlackAsked && notice.find("written with an all-black palette") != std::string::npos) return;
  if (NoticesTold.insert(notice).second) Tell("note: " + notice);
}

void InstallDevice() {
  PcInstallDevice({.WaitForKeys = FeedKey, .FramePoint = AtFramePoint, .Notice = TellNotice});
}

// --- Files ---

bool Exists(const std::string& name) {
  std::string path;
  struct stat info;
  return ResolvedFile(name, path, info);
}

// PT1.BMP where the command runs, as veltor starts; else the one installed with veltor.
std::string DefaultPattern() {
  if (Exists("PT1.BMP")) return "PT1.BMP";
  const std::string folder = StartUpFilesFolder();
  const std::string installed = folder + "/PT1.BMP";
  if (Exists(Utf8TextToCp437(installed))) return EngineName(installed);
  Refuse("no pattern: PT1.BMP is neither here (" + CurrentFolder() + ") nor in " + folder +
         ", where veltor's start-up files are installed; give --pattern FILE");
}

std::vector<uint8_t> ReadWhole(const std::string& name) {
  ByteFile file = ByteFile::OpenRead(name);
  std::vector<uint8_t> bytes(static_cast<size_t>(file.Size()));
  file.Read(bytes.data(), bytes.size());
  file.Close();
  return bytes;
}

// A private folder for the engine's BMPs on their way to another format,
// removed with what is left in it.
class WorkFolder {
 public:
  WorkFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string folder = std::string(base && *base ? base : "/tmp") + "/veltor-hide.XXXXXX";
    if (Cp437TextToUtf8(Utf8TextToCp437(folder)) != folder) folder = "/tmp/veltor-hide.XXXXXX";
    if (!mkdtemp(folder.data())) RunError(ErrorDiskWrite, folder + ": " + std::strerror(errno));
    Path = folder;
  }
  ~WorkFolder() {
    RemoveFrame();
    rmdir(Path.c_str());
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  // The frame's name as the engine is given names.
  std::string Frame() const { return Utf8TextToCp437(Path + "/frame.bmp"); }
  void RemoveFrame() const { unlink((Path + "/frame.bmp").c_str()); }

 private:
  std::string Path;
};

// --- Depth maps ---

// An 8-bit BMP goes to the engine as H takes it, with H's refusals; any other
// picture through veltor-depthmap's routine first.
bool TakenAsItIs(const std::string& name) {
  ByteFile file = ByteFile::OpenRead(name);
  if (file.Size() < BitmapHeadersSize) return true;  // H's own error: the file ends too early
  uint8_t bytes[BitmapHeadersSize];
  file.Read(bytes, sizeof bytes);
  file.Close();
  BitmapHeader header;
  DecodeBitmapHeaders(bytes, header);
  if (header.File.bfType != BitmapSignature || header.Info.biBitCount != 8) return false;
  // H ends quietly at the first row of such a file, as if all were done: here that would be a
  // failure reported as success, so it is refused.
  const int16_t compression = CompressionOf(header.Info);
  if (compression != CompressionNone && compression != CompressionRle8)
    Refuse(name + ": compression " + std::to_string(header.Info.biCompression) +
           " is neither none (0) nor RLE8 (1); depth maps must be one of the two");
  return true;
}

// The routine's BMP in a file of memory, which the engine reads by its /proc name
// and which leaves nothing behind however the run ends.
struct DepthInput {
  std::string Name;
  int Fd = -1;
  ~DepthInput() {
    if (Fd >= 0) close(Fd);
  }
};

void PrepareDepth(const std::string& name, const DepthMapOptions& options, DepthInput& input) {
  if (TakenAsItIs(name)) {
    input.Name = name;
    return;
  }
  // The routine opens the picture by its name on disk, not by the engine's.
  FileSource source(ResolveName(name));
  const DepthMap map = MakeDepthMap(source, name, options);
  if (!map.Reading.empty())
    Tell(ShownMessage(name + ": " + map.Reading + ": depth map " + std::to_string(map.Width) + " x " +
                      std::to_string(map.Height)));
  const std::vector<uint8_t>& bmp = map.Bytes;
  input.Fd = memfd_create("veltor-hide depth map", MFD_CLOEXEC);
  if (input.Fd < 0) RunError(ErrorDiskWrite, name + ": no room for its depth map: " + std::strerror(errno));
  for (size_t done = 0; done < bmp.size();) {
    const ssize_t put = write(input.Fd, bmp.data() + done, bmp.size() - done);
    if (put <= 0 && errno != EINTR) RunError(ErrorDiskWrite, name + ": no room for its depth map: " + std::strerror(errno));
    if (put > 0) done += static_cast<size_t>(put);
  }
  input.Name = "/proc/self/fd/" + std::to_string(input.Fd);
  NamesShown.emplace_back(input.Name, Cp437TextToUtf8(name));
}

// --- The settings ---

struct Inputs {
  std::vector<std::string> Depths;  // as the engine is given them
  std::string Pattern, ColourMap;
  RgbEntry MapEntries[256];
  bool MapRead[256];
};

// The menu's settings, as StartUp and the prompts leave them.
void SetUp(const HideArguments& arguments, Inputs& inputs) {
  Settings.ZScale = arguments.ZScale;
  SetText(Settings.Symmetry, arguments.Symmetry);
  SetText(Settings.HideType, arguments.HideType);
  ReadPatternHeaderOf(inputs.Pattern.c_str());
  CheckPictureHeader(PatternHeader, PictureUse::Pattern, inputs.Pattern);
  if (arguments.Repeat) {
    int16_t stored;
    RepeatScaleFor(*arguments.Repeat, Settings.RepeatMax, stored);
    if (stored != *arguments.Repeat)
      Tell("note: --repeat " + std::to_string(*arguments.Repeat) + " is outside 32.." +
           std::to_string(Settings.RepeatMax) + " (the pattern's width), as R takes it: " + std::to_string(stored) +
           " is used");
    Settings.RepeatScale = stored;
  }
  if (arguments.Palette != PaletteKind::Map) return;
  if (const auto failure = ReadColorMapFile(inputs.MapEntries, inputs.MapRead, inputs.ColourMap.c_str()))
    StopWith(*failure);
}

// What a fresh run of veltor holds when H is pressed with these settings: the
// shared records zero but the settings, and for M the colour map already in
// the working palette (entries it does not give stay black, as after start-up).
void FreshRecords(const HideArguments& arguments, const Inputs& inputs) {
  const SettingsRecord kept = Settings;
  ResetGlobals();
  Settings = kept;
  if (arguments.Palette != PaletteKind::Map) return;
  for (int k = 0; k < 256; ++k)
    if (inputs.MapRead[k]) SetPaletteEntry(k, inputs.MapEntries[k].Red, inputs.MapEntries[k].Green, inputs.MapEntries[k].Blue);
  NameWorkingPalette(("colour map " + inputs.ColourMap).c_str());
}

std::string PaletteKeys(const HideArguments& arguments) {
  switch (arguments.Palette) {
    case PaletteKind::Pattern: return "O";
    case PaletteKind::Random: return std::string(1, static_cast<char>('0' + arguments.RandomKey));
    case PaletteKind::Black:
    case PaletteKind::Map: break;
  }
  return "";
}

// Nothing of a run may replace what it reads.
void CheckNotAnInput(const std::string& output, const Inputs& inputs) {
  const auto refuse = [&](const std::string& what) {
    Refuse(output + " is " + what + ", which writing the stereogram would replace: give the output another name");
  };
  const auto same = [&](const std::string& input, const char* what) {
    if (SameFile(output, input)) refuse(std::string(what) + (input == output ? " itself" : " " + input));
  };
  for (const std::string& depth : inputs.Depths) same(depth, "the depth map");
  same(inputs.Pattern, "the pattern");
  if (!inputs.ColourMap.empty()) same(inputs.ColourMap, "the colour map");
}

// --- Output ---

int Written;

class Output {
 public:
  Output(const HideArguments& arguments, const Inputs& inputs) : Arguments(arguments) {
    const int count = static_cast<int>(inputs.Depths.size());
    if (!arguments.ToStandardOutput) {
      const std::string output = EngineName(arguments.Output);
      if (arguments.Format == PictureFormat::Gif) {
        Targets.push_back(output);
      } else {
        for (int k = 1; k <= count; ++k) Targets.push_back(EngineName(FrameName(arguments.Output, k, count)));
      }
      // Every name is checked before the first frame is made, so a file that may not be
      // written costs no work and leaves the others as they were.
      for (const std::string& target : Targets) {
        CheckNotAnInput(target, inputs);
        CheckWritable(WriteTarget(ResolveName(target)));
      }
    }
    if (arguments.Format != PictureFormat::Bmp || arguments.ToStandardOutput) Work.emplace();
    if (arguments.Format == PictureFormat::Gif) {
      if (!arguments.ToStandardOutput) GifFile.emplace(ByteFile::Create(Targets[0]));
      Gif.emplace(Sink(), count > 1, DelayCentiseconds(arguments.DelayMilliseconds));
    }
  }

  // Where the engine writes frame k's BMP: the output itself when that is a BMP file.
  std::string EngineTarget(int k) const { return Work ? Work->Frame() : Targets[static_cast<size_t>(k - 1)]; }

  void TakeFrame(int k, const std::string& depthName) {
    if (!Work) {
      ++Written;
      return;
    }
    std::vector<uint8_t> bmp = ReadWhole(Work->Frame());
    Work->RemoveFrame();
    if (Arguments.Format == PictureFormat::Bmp) {
      Buffer = std::move(bmp);
      return;
    }
    const IndexedPicture picture = PictureOfBmp(bmp, depthName.c_str());
    const char* format = Arguments.Format == PictureFormat::Png ? "PNG" : "GIF";
    if (picture.Width == 0 || picture.Height == 0)
      Refuse(depthName + ": a stereogram of " + std::to_string(picture.Width) + " x " + std::to_string(picture.Height) +
             " pixels cannot be a " + format + "; only a BMP holds it");
    if (Gif) {
      if (!Gif->SameSize(picture))
        Refuse(depthName + " is " + std::to_string(picture.Width) + " x " + std::to_string(picture.Height) +
               ", the frames before it " + std::to_string(FirstWidth) + " x " + std::to_string(FirstHeight) +
               ": an animated GIF's depth maps must all be one size");
      if (k == 1) FirstWidth = picture.Width, FirstHeight = picture.Height;
      Gif->AddFrame(picture);
    } else if (Arguments.ToStandardOutput) {
      WritePng(picture, Sink());
    } else {
      ByteFile file = ByteFile::Create(Targets[static_cast<size_t>(k - 1)]);
      WritePng(picture, [&](const uint8_t* bytes, size_t count) { file.Write(bytes, count); });
      file.Close();
      ++Written;
    }
  }

  void Finish() {
    if (Gif) Gif->Finish();
    if (GifFile) GifFile->Close();
    if (Arguments.ToStandardOutput) WriteStandardOutput();
  }

 private:
  ByteSink Sink() {
    return [this](const uint8_t* bytes, size_t count) {
      if (GifFile)
        GifFile->Write(bytes, count);
      else
        Buffer.insert(Buffer.end(), bytes, bytes + count);
    };
  }

  // All of it or, after a failure before this, nothing. A reader that stops
  // reading must not hold a stop signal off: the stop signals are blocked but
  // while waiting for room, and each write fits the room a pipe says it has.
  void WriteStandardOutput() {
    sigset_t stops, before;
    sigemptyset(&stops);
    for (int signal : StopSignals) sigaddset(&stops, signal);
    pthread_sigmask(SIG_BLOCK, &stops, &before);
    struct stat info;
    const bool file = fstat(STDOUT_FILENO, &info) == 0 && S_ISREG(info.st_mode);
    int error = 0;
    for (size_t done = 0; done < Buffer.size() && !error && !StopSignal;) {
      pollfd room{STDOUT_FILENO, POLLOUT, 0};
      if (!file && ppoll(&room, 1, nullptr, &before) < 0) {
        if (errno != EINTR) error = errno;
        continue;
      }
      const size_t chunk = file ? Buffer.size() - done : std::min(Buffer.size() - done, size_t{PIPE_BUF});
      const ssize_t put = write(STDOUT_FILENO, Buffer.data() + done, chunk);
      if (put > 0)
        done += static_cast<size_t>(put);
      else if (put < 0 && errno != EINTR)
        error = errno;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    TakeStop();
    if (error) RunError(ErrorDiskWrite, std::string("standard output: ") + std::strerror(error));
  }

  const HideArguments& Arguments;
  std::vector<std::string> Targets;  // the files to write, as the engine names them
  std::optional<WorkFolder> Work;
  std::optional<ByteFile> GifFile;   // declared before the writer, which may still write into it
  std::optional<GifWriter> Gif;
  std::vector<uint8_t> Buffer;       // standard output's bytes, written once all are made
  int FirstWidth = 0, FirstHeight = 0;
};

uint32_t ClockSeed() {
  return static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

// The picture flags given, as a BMP taken as it is leaves them.
std::string FlagsUnused(const HideArguments& arguments) {
  const std::vector<std::string>& flags = arguments.PictureFlags;
  std::string named;
  for (size_t k = 0; k < flags.size(); ++k) named += (k == 0 ? "" : k + 1 == flags.size() ? " and " : ", ") + flags[k];
  const bool reverse = std::find(flags.begin(), flags.end(), "--reverse") != flags.end();
  return named + (flags.size() == 1 ? " is" : " are") + " for other pictures" +
         (reverse ? " (--type invert brings its far parts near)" : "");
}

// What can be known of every depth map without making it is checked before the
// first frame: a missing file or a BMP H refuses costs no frame of a series.
void CheckDepthMaps(const HideArguments& arguments, const Inputs& inputs) {
  bool told = arguments.PictureFlags.empty();
  for (const std::string& name : inputs.Depths) {
    if (!TakenAsItIs(name)) continue;
    // A picture's flags would change nothing here, and the user would not know.
    if (!told) Tell(ShownMessage("note: " + name + " is an 8-bit BMP, taken as H takes it: " + FlagsUnused(arguments)));
    told = true;
    BitmapHeader header;
    ByteFile file = ByteFile::OpenRead(name);
    ReadBitmapHeaders(file, header);
    file.Close();
    CheckPictureHeader(header, PictureUse::DepthMap, name);
  }
}

void RunFrames(const HideArguments& arguments, Inputs& inputs) {
  SetUp(arguments, inputs);
  CheckDepthMaps(arguments, inputs);
  const uint32_t seed = arguments.Seed ? *arguments.Seed : ClockSeed();
  if (arguments.Palette == PaletteKind::Random && !arguments.Seed)
    Tell("note: the random palette's seed is " + std::to_string(seed) + " (--seed " + std::to_string(seed) +
         " gives it again)");
  Output output(arguments, inputs);
  const int count = static_cast<int>(inputs.Depths.size());
  for (int k = 1; k <= count; ++k) {
    ShowProgress(k, count);
    TakeStop();
    const std::string& name = inputs.Depths[static_cast<size_t>(k - 1)];
    DepthInput depth;
    PrepareDepth(name, arguments.Depth, depth);
    TakeStop();
    FreshRecords(arguments, inputs);
    // Every frame starts from the seed, as a run of veltor started with it would: one palette for all.
    SetRandomSeed(seed);
    Keys = std::string(VideoModeAnswer) + PaletteKeys(arguments) + LeaveKey;
    NextKey = 0;
    KbClear();
    HideImage(depth.Name.c_str(), inputs.Pattern.c_str(), output.EngineTarget(k).c_str());
    output.TakeFrame(k, name);
  }
  TakeStop();
  output.Finish();
  ClearProgress();
}

}  // namespace

void SetUpHideSignals() {
  EndOnFatalSignals();
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a write to a full pipe comes back to look at the signal.
  for (int signal : StopSignals) sigaction(signal, &action, nullptr);
}

int StopSignalTaken() { return StopSignal; }

int FramesWritten() { return Written; }

void Tell(const std::string& line) {
  ClearProgress();
  std::string shown;
  for (unsigned char c : "veltor-hide: " + line) {
    if (c < ' ' || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      shown += escaped;
    } else {
      shown += static_cast<char>(c);
    }
  }
  std::fprintf(stderr, "%s\n", shown.c_str());
}

void RunHide(const HideArguments& arguments) {
  InstallDevice();
  BlackAsked = arguments.Palette == PaletteKind::Black;
  try {
    Inputs inputs;
    for (const std::string& depth : arguments.Depths) inputs.Depths.push_back(EngineName(depth));
    inputs.Pattern = arguments.Pattern.empty() ? DefaultPattern() : EngineName(arguments.Pattern);
    if (arguments.Palette == PaletteKind::Map) inputs.ColourMap = EngineName(arguments.ColourMap);
    RunFrames(arguments, inputs);
  } catch (Refusal& refusal) {
    refusal.Message = ShownMessage(refusal.Message);
    throw;
  } catch (ProgramStop& stop) {
    stop.Message = ShownMessage(stop.Message);
    throw;
  }
}
