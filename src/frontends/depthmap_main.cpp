// veltor-depthmap: a picture made elsewhere into a depth map veltor reads, by the
// rule of depthmap/DepthMap.h. The output is written as veltor writes its files:
// whole or not at all, through a link, never over a read-only file or a folder.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "depthmap/DepthMap.h"
#include "pc/ByteFile.h"
#include "pc/FileNames.h"
#include "pc/RunError.h"

namespace {

constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
constexpr size_t DosNameLength = 12;

void PrintUsage(std::FILE* to) {
  std::fputs(
      "usage: veltor-depthmap [--depth N | --full] [--colour] [--] PICTURE DEPTHMAP.BMP\n"
      "       veltor-depthmap --help | --version\n"
      "  writes an 8-bit BMP depth map: the picture's darkest grey becomes height 0 (far),\n"
      "  its brightest height N (near), 40 unless --depth N (1..255) says otherwise;\n"
      "  --full takes the grey levels 0..255 themselves as heights;\n"
      "  --colour takes a colour picture's brightness, which is refused otherwise.\n"
      "  PICTURE is a PNG (8 or 16 bits), JPEG, BMP, GIF, TGA or PNM file; one wider than\n"
      "  2048 pixels is scaled down to 2048. Names beginning with - follow --.\n",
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

int Run(const Arguments& arguments) {
  // Names are matched without regard to case, as veltor matches them: MINE.BMP may name mine.bmp.
  if (SameFile(arguments.Picture, arguments.Output))
    Refuse(arguments.Output + " is the picture " + arguments.Picture +
           " itself, which writing the depth map would replace: give the depth map another name");
  // The output's name is checked before the picture is read; it takes its bytes only when whole.
  ByteFile output = ByteFile::Create(arguments.Output);
  const std::vector<uint8_t> bytes = DepthMapOfFile(arguments.Picture, arguments.Options);
  output.Write(bytes.data(), bytes.size());
  output.Close();
  const size_t slash = arguments.Output.rfind('/');
  const std::string base = slash == std::string::npos ? arguments.Output : arguments.Output.substr(slash + 1);
  if (base.size() > DosNameLength)
    std::fprintf(stderr,
                 "veltor-depthmap: note: veltor's file-name prompt takes at most 12 characters (8.3), \"%s\" is longer\n",
                 base.c_str());
  const auto field = [&](size_t at) {
    return static_cast<int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24);
  };
  std::printf("%s: depth map %d x %d\n", arguments.Output.c_str(), field(18), field(22));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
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
    if (!error.Message.empty()) std::fprintf(stderr, "veltor-depthmap: %s\n", error.Message.c_str());
    return ExitUsage;
  }
  try {
    return Run(arguments);
  } catch (const Refusal& refusal) {
    std::fprintf(stderr, "veltor-depthmap: %s\n", refusal.Message.c_str());
  } catch (const ProgramStop& stop) {
    std::fprintf(stderr, "veltor-depthmap: %s\n", FailureLine(stop).c_str());
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "veltor-depthmap: %s: not enough memory to read the picture; scale it down first\n",
                 arguments.Picture.c_str());
  }
  return ExitFailed;
}
