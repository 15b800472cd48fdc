// veltor-depthmap: a picture made elsewhere into a depth map veltor reads, by the
// rule of depthmap/DepthMap.h. The output is written as veltor writes its files:
// whole or not at all, through a link, never over a read-only file or a folder;
// "-", a pipe or a device takes the whole BMP once it is made.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "depthmap/DepthMap.h"
#include "depthmap/Messages.h"
#include "depthmap/PictureSource.h"
#include "pc/ByteFile.h"
#include "pc/FileNames.h"
#include "pc/RunError.h"
#include "pc/Signals.h"

namespace {

constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
constexpr size_t DosNameLength = 12;

void PrintUsage(std::FILE* to) {
  std::fputs(
      "usage: veltor-depthmap [--depth N | --full] [--colour] [--reverse] [--] PICTURE DEPTHMAP.BMP\n"
      "       veltor-depthmap --help | --version\n"
      "  writes an 8-bit BMP depth map: the picture's darkest grey becomes height 0 (far),\n"
      "  its brightest height N (near), 40 unless --depth N (1..255) says otherwise;\n"
      "  --full takes the grey levels 0..255 themselves as heights.\n"
      "  A picture painted with a colour map depth tools use (Spectral, inferno, magma,\n"
      "  plasma, viridis, cividis, turbo) is read along the map, near at the end those\n"
      "  tools give near things; --reverse takes the other end as near, for any picture.\n"
      "  --colour takes any other colour picture's brightness, which is refused otherwise.\n"
      "  PICTURE is a PNG (8 or 16 bits), JPEG, BMP, GIF, TGA or PNM file; one wider than\n"
      "  2048 pixels is scaled down to 2048. - reads the picture from standard input, or\n"
      "  writes the depth map to standard output. Names beginning with - follow --.\n",
      to);
}

struct Arguments {
  DepthMapOptions Options;
  std::string Picture, Output;
};

struct UsageError {
  std::string Message;  // empty: the usage alone
};

// 1..255 in at most three digits, so "0040" or a long number is not a number here.
int HeightsArgument(std::string_view text) {
  const bool digits = !text.empty() && text.size() <= 3 && text.find_first_not_of("0123456789") == std::string_view::npos;
  const int value = digits ? std::stoi(std::string(text)) : 0;
  if (value < 1 || value > DepthMapMaxHeights)
    throw UsageError{"--depth takes a whole number from 1 to 255, not \"" + std::string(text) + "\""};
  return value;
}

Arguments ParseArguments(int argc, char** argv) {
  Arguments arguments;
  bool depthGiven = false;
  std::string names[2];
  int count = 0;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (options && argument == "--") {
      options = false;
    } else if (options && argument == "--full") {
      arguments.Options.Full = true;
    } else if (options && (argument == "--colour" || argument == "--color")) {
      arguments.Options.Colour = true;
    } else if (options && argument == "--reverse") {
      arguments.Options.Reverse = true;
    } else if (options && argument == "--depth") {
      if (i + 1 >= argc) throw UsageError{"--depth needs a number from 1 to 255"};
      arguments.Options.Heights = HeightsArgument(argv[++i]);
      depthGiven = true;
    } else if (options && argument.size() > 1 && argument[0] == '-') {
      throw UsageError{"unknown option \"" + std::string(argument) + "\" (a file name beginning with - goes after --)"};
    } else {
      if (count == 2) throw UsageError{"one picture and one depth map, not more names (\"" + std::string(argument) + "\")"};
      names[count++] = argument;
    }
  }
  if (arguments.Options.Full && depthGiven) throw UsageError{"--full and --depth exclude each other"};
  if (count < 2) throw UsageError{count == 0 ? "" : "the name of the depth map to write is missing"};
  arguments.Picture = names[0], arguments.Output = names[1];
  return arguments;
}

// --help or --version before any --: what it answers, or "" when neither is asked.
std::string_view Asked(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") break;
    if (argument == "-h" || argument == "--help" || argument == "--version") return argument;
  }
  return "";
}

// A run-time error's detail ("NAME: what") without its number, and what to do about it.
std::string FailureLine(const ProgramStop& stop) {
  std::string detail = stop.Message;
  const size_t colon = detail.find(": ");
  if (detail.rfind("Runtime error ", 0) == 0 && colon != std::string::npos) detail = detail.substr(colon + 2);
  if (stop.Code == ErrorFileNotFound) return detail + "; give the name of a picture file";
  if (stop.Code != ErrorDiskWrite) return detail;
  if (detail.ends_with("is a folder")) return detail + "; no depth map was written: give the name of a file to write";
  if (detail.find("read-only") != std::string::npos)
    return detail + "; no depth map was written and nothing was changed: name another file, or make it writable first";
  return detail + "; no depth map was written, and a file of that name was left as it was";
}

void Say(std::FILE* to, const std::string& line) { std::fprintf(to, "veltor-depthmap: %s\n", ShownText(line).c_str()); }

// Where the BMP goes when it is not a file of its own: standard output, a pipe, a device.
struct Stream {
  int Fd = -1;
  std::string Name;  // for the messages
};

bool IsStream(const std::string& name) {
  struct stat info;
  return name == "-" || (stat(name.c_str(), &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode) ||
                                                             S_ISSOCK(info.st_mode)));
}

Stream OpenStream(const std::string& name) {
  Stream stream{1, "standard output"};
  if (name != "-") {
    stream.Name = name;
    stream.Fd = open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (stream.Fd < 0) RunError(ErrorDiskWrite, name + ": " + std::strerror(errno));
  }
  // A BMP's bytes on a terminal would only garble it.
  if (isatty(stream.Fd))
    Refuse(stream.Name + " is a terminal: send the depth map into a file or a pipe (veltor-depthmap PICTURE - > DEPTH.BMP)");
  return stream;
}

// The whole BMP, or as much as the stream takes before it fails, which is told.
void WriteAll(const Stream& stream, const std::vector<uint8_t>& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t put = write(stream.Fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0)
      Refuse(stream.Name + ": " + (put < 0 ? std::strerror(errno) : "nothing more was taken") + "; the depth map was not " +
             (done ? "written whole" : "written"));
    done += static_cast<size_t>(put);
  }
  if (stream.Fd != 1 && close(stream.Fd) != 0) Refuse(stream.Name + ": " + std::strerror(errno) + "; the depth map may not be whole");
}

// True when the name is where standard output goes (/dev/stdout, or the file it was sent into).
bool IsStandardOutput(const std::string& name) {
  struct stat out, named;
  return name == "-" || (fstat(1, &out) == 0 && stat(name.c_str(), &named) == 0 && out.st_dev == named.st_dev &&
                         out.st_ino == named.st_ino);
}

int Run(const Arguments& arguments) {
  const bool fromInput = arguments.Picture == "-";
  const std::string picturePath = fromInput ? "-" : PicturePath(arguments.Picture);
  const bool toStream = IsStream(arguments.Output);
  const std::string outputName = toStream ? arguments.Output : ProgramFileName(arguments.Output).value_or("");
  if (outputName.empty())
    Refuse(arguments.Output + ": veltor's file names take only the characters of code page 437; "
           "give the depth map a name in those (veltor's prompt takes 8 letters and .BMP)");
  // Names are matched without regard to case, as veltor matches them: MINE.BMP may name mine.bmp.
  struct stat a, b;
  if (!fromInput && !toStream && stat(picturePath.c_str(), &a) == 0 && stat(ResolveName(outputName).c_str(), &b) == 0 &&
      a.st_dev == b.st_dev && a.st_ino == b.st_ino)
    Refuse(arguments.Output + " is the picture " + arguments.Picture +
           " itself, which writing the depth map would replace: give the depth map another name");
  if (fromInput && isatty(0))
    Refuse("standard input is a terminal: send the picture into it (veltor-depthmap - DEPTH.BMP < PICTURE)");
  // The output's name is checked before the picture is read; it takes its bytes only when whole.
  std::optional<ByteFile> output;
  if (!toStream) output.emplace(ByteFile::Create(outputName));
  const bool toStandardOutput = IsStandardOutput(arguments.Output);
  DepthMap map;
  if (fromInput) {
    StreamSource source(0);
    map = MakeDepthMap(source, "-", arguments.Options);
  } else {
    FileSource source(picturePath);
    map = MakeDepthMap(source, arguments.Picture, arguments.Options);
  }
  std::string told;
  if (toStream) {
    const Stream stream = OpenStream(arguments.Output);
    WriteAll(stream, map.Bytes);
    told = stream.Name;
  } else {
    output->Write(map.Bytes.data(), map.Bytes.size());
    output->Close();
    told = arguments.Output;
  }
  // The line goes where the depth map does not.
  std::FILE* line = toStandardOutput || toStream ? stderr : stdout;
  const size_t slash = arguments.Output.rfind('/');
  const std::string base = slash == std::string::npos ? arguments.Output : arguments.Output.substr(slash + 1);
  if (!toStream && base.size() > DosNameLength)
    std::fprintf(stderr, "veltor-depthmap: note: veltor's file-name prompt takes at most 12 characters (8.3), \"%s\" is longer\n",
                 ShownText(base).c_str());
  const std::string size = "depth map " + std::to_string(map.Width) + " x " + std::to_string(map.Height);
  if (map.Reading.empty())
    std::fprintf(line, "%s: %s\n", ShownText(told).c_str(), size.c_str());
  else
    std::fprintf(line, "%s: %s: %s\n", ShownText(PictureCalled(arguments.Picture)).c_str(), map.Reading.c_str(), size.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A stop leaves no half-written file, and a closed pipe is a failed write.
  EndOnFatalSignals();
  const std::string_view asked = Asked(argc, argv);
  if (asked == "--version") {
    std::printf("veltor-depthmap %s\n", VELTOR_VERSION);
    return 0;
  }
  if (!asked.empty()) {
    PrintUsage(stdout);
    return 0;
  }
  Arguments arguments;
  try {
    arguments = ParseArguments(argc, argv);
  } catch (const UsageError& error) {
    PrintUsage(stderr);
    if (!error.Message.empty()) Say(stderr, error.Message);
    return ExitUsage;
  }
  try {
    return Run(arguments);
  } catch (const Refusal& refusal) {
    Say(stderr, refusal.Message);
  } catch (const ProgramStop& stop) {
    Say(stderr, FailureLine(stop));
  } catch (const std::bad_alloc&) {
    Say(stderr, PictureCalled(arguments.Picture) + ": not enough memory to read the picture; scale it down first");
  }
  return ExitFailed;
}
