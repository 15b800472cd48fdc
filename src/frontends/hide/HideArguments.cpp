/*
 * Turns veltor-hide's command line into one HideArguments value, or throws UsageError with the
 * text for the user. ParseHideArguments walks argv once, hands a flag's text to a small converter
 * that checks it, and gathers the other arguments as names. Rules that join several arguments,
 * such as the output's format against the number of depth maps, wait until the walk is over, so
 * they hold in whatever order the flags came. FrameName and DelayCentiseconds are also used later,
 * when the frames are written.
 */
#include "frontends/hide/HideArguments.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/Prompts.h"
#include "shared/Console.h"

namespace {

// The largest value still fits after rounding: (655350 + 5) / 10 is 65535.
constexpr int MaxDelayMilliseconds = 655350;  // a GIF's delay is 16 bits of hundredths
constexpr int HighestRandomKey = 8;

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Decimal digits only, at most 'digits' of them, up to 'highest'.
std::optional<uint64_t> Whole(std::string_view text, size_t digits, uint64_t highest) {
  // The digit test refuses signs and blanks, which strtoull would take. The length limit keeps the
  // conversion from overflowing: even ten nines fit in 64 bits and are then refused by 'highest'.
  // Leading zeros count as digits, so with a limit of three "007" passes and "0007" does not.
  if (text.empty() || text.size() > digits || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  // A string_view need not end in a null, which strtoull needs, hence the copy.
  const uint64_t value = std::strtoull(std::string(text).c_str(), nullptr, 10);
  if (value > highest) return std::nullopt;
  return value;
}

// Text that is no number is an error, but a number outside the limits is accepted with a note. The
// stored value is returned, not the one typed, and it also tells the note which limit was used:
// above 1 it can only be the upper one.
double ZScaleArgument(std::string_view text, std::vector<std::string>& notes) {
  double answer, stored;
  if (!ParseReal(text, answer)) throw UsageError{"--z-scale takes a number from 0 to 2, not " + Quoted(text)};
  if (!ZScaleFor(answer, stored)) throw UsageError{"--z-scale " + std::string(text) + " is too large to hold"};
  if (answer < 0.0 || answer > 2.0)
    notes.push_back("--z-scale " + std::string(text) + " is outside 0..2, as Z takes it: " +
                    (stored > 1.0 ? "2" : "0") + " is used");
  return stored;
}

// The pattern's width is not known before its header is read, so INT16_MAX takes its place as the
// upper limit and the stored result is dropped. The number is returned as typed; SetUp calls
// RepeatScaleFor again with the real width and tells the user if the value changes.
int32_t RepeatArgument(std::string_view text) {
  int32_t answer;
  int16_t stored;
  if (!ParseInteger(text, answer) || !RepeatScaleFor(answer, INT16_MAX, stored))
    throw UsageError{"--repeat takes a whole number of pixels, 32 up to the pattern's width, not " + Quoted(text)};
  return answer;
}

// A bare "map:" names no file and ends in the error. The random key is a single digit: random:8
// passes, random:9 is above the limit and random:08 is too long.
void PaletteArgument(std::string_view text, HideArguments& arguments) {
  if (text == "pattern") {
    arguments.Palette = PaletteKind::Pattern;
  } else if (text == "black") {
    arguments.Palette = PaletteKind::Black;
  } else if (text.starts_with("map:") && text.size() > 4) {
    arguments.Palette = PaletteKind::Map;
    arguments.ColourMap = text.substr(4);
  } else if (auto key = Whole(text.starts_with("random:") ? text.substr(7) : "", 1, HighestRandomKey)) {
    arguments.Palette = PaletteKind::Random;
    arguments.RandomKey = static_cast<int>(*key);
  } else {
    throw UsageError{"--palette takes pattern, black, map:FILE or random:N (N from 0 to 8), not " + Quoted(text)};
  }
}

// As veltor-depthmap takes it: 1..255 in at most three digits.
int HeightsArgument(std::string_view text) {
  auto value = Whole(text, 3, DepthMapMaxHeights);
  // Whole has no lower limit, so 0 is refused here.
  if (!value || *value < 1) throw UsageError{"--depth takes a whole number from 1 to 255, not " + Quoted(text)};
  return static_cast<int>(*value);
}

// Keeps a flag once, in the order first given and as it was spelled, since FlagsUnused names these
// flags back to the user.
void PictureFlag(HideArguments& arguments, std::string_view flag) {
  std::vector<std::string>& flags = arguments.PictureFlags;
  if (std::find(flags.begin(), flags.end(), flag) == flags.end()) flags.emplace_back(flag);
}

// Returns the setting paired with the word that matches. Words passed over are joined on the way,
// so a failure can list them all, as in left|symmetric|right. The callers pass string literals,
// which is why HideArguments can keep the bare pointer.
const char* Choice(std::string_view text, const char* flag, std::initializer_list<std::pair<const char*, const char*>> words) {
  std::string offered;
  for (const auto& [word, setting] : words) {
    if (text == word) return setting;
    offered += (offered.empty() ? "" : "|") + std::string(word);
  }
  throw UsageError{std::string(flag) + " takes " + offered + ", not " + Quoted(text)};
}

std::optional<PictureFormat> FormatOf(std::string_view text) {
  if (text == "bmp") return PictureFormat::Bmp;
  if (text == "png") return PictureFormat::Png;
  if (text == "gif") return PictureFormat::Gif;
  return std::nullopt;
}

// The ending of a name, in lower case (".PNG" is a PNG too).
std::optional<PictureFormat> FormatOfName(std::string_view name) {
  const size_t dot = name.rfind('.');
  // A slash after the last dot means the dot belongs to a folder: "out.d/picture" has no ending.
  if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos) return std::nullopt;
  std::string ending(name.substr(dot + 1));
  for (char& c : ending) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return FormatOf(ending);
}

// Looks only behind the last slash, as FrameName does: "run#1/out.png" has no mark, and its frames
// would all get the same name.
bool HasFrameMark(const std::string& name) {
  const size_t slash = name.rfind('/');
  return name.find('#', slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
}

// What OUTPUT, --format and --delay say together, and what several frames need.
void CheckOutput(HideArguments& arguments, std::optional<PictureFormat> format, bool delayGiven) {
  if (arguments.Output == "-") {
    if (!format) throw UsageError{"standard output (-) needs --format bmp, png or gif"};
    arguments.ToStandardOutput = true;
    arguments.Format = *format;
  } else {
    if (format) throw UsageError{"--format is for standard output (-); a file's ending names its format"};
    auto named = FormatOfName(arguments.Output);
    if (!named) throw UsageError{"the output " + Quoted(arguments.Output) + " must end in .bmp, .png or .gif, or be -"};
    arguments.Format = *named;
  }
  // Needs the format settled above, whichever way it was named.
  if (delayGiven && arguments.Format != PictureFormat::Gif) throw UsageError{"--delay is for a GIF's frames"};
  // One depth map, or several in a GIF, make a single output; what follows concerns several BMP or
  // PNG files.
  if (arguments.Depths.size() < 2 || arguments.Format == PictureFormat::Gif) return;
  if (arguments.ToStandardOutput) throw UsageError{"several depth maps go to standard output only as --format gif"};
  if (!HasFrameMark(arguments.Output))
    throw UsageError{"several depth maps make several files: put a # in " + Quoted(arguments.Output) +
                     " for the frame's number, or write a .gif"};
}

}  // namespace

// A flag given twice keeps its last value, though a note made for the first one stays in Notes.
HideArguments ParseHideArguments(int argc, char** argv) {
  HideArguments arguments;
  std::optional<PictureFormat> format;
  bool delayGiven = false, depthGiven = false, options = true;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    // A lone - is a name, the one for standard output. After -- everything is a name, even a
    // second --.
    if (!options || argument == "-" || !argument.starts_with("-")) {
      names.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      options = false;
      continue;
    }
    // --flag=value or --flag value.
    std::string_view flag = argument, value;
    bool inline_value = false;
    // The split is at the first equals sign, so --pattern=a=b.bmp gives the file a=b.bmp.
    if (const size_t equals = argument.find('='); argument.starts_with("--") && equals != std::string_view::npos) {
      flag = argument.substr(0, equals), value = argument.substr(equals + 1), inline_value = true;
    }
    // Moves i past the value it takes, so a branch may call it only once; those that need the text
    // again for their message keep it in a variable. The next argument is taken whatever it looks
    // like, even if it begins with --.
    const auto next = [&]() -> std::string_view {
      if (inline_value) return value;
      if (i + 1 >= argc) throw UsageError{std::string(flag) + " needs a value"};
      return argv[++i];
    };
    // Refuses a value on a plain switch, as in --full=1.
    const auto alone = [&] {
      if (inline_value) throw UsageError{std::string(flag) + " takes no value"};
    };
    if (flag == "--pattern") {
      arguments.Pattern = next();
      // An empty Pattern later means the default one, so --pattern= must not get through.
      if (arguments.Pattern.empty()) throw UsageError{"--pattern needs the name of a file"};
    } else if (flag == "--z-scale") {
      arguments.ZScale = ZScaleArgument(next(), arguments.Notes);
    } else if (flag == "--repeat") {
      arguments.Repeat = RepeatArgument(next());
    } else if (flag == "--symmetry") {
      arguments.Symmetry = Choice(next(), "--symmetry", {{"left", "LTR"}, {"symmetric", "SYMM"}, {"right", "RTL"}});
    } else if (flag == "--type") {
      arguments.HideType = Choice(next(), "--type", {{"normal", "NORMAL"}, {"invert", "INVERT"}});
    } else if (flag == "--palette") {
      PaletteArgument(next(), arguments);
    } else if (flag == "--seed") {
      const std::string_view text = next();
      // 4294967295 has ten digits; larger numbers of that length fail on the limit, so the cast
      // below loses nothing.
      auto seed = Whole(text, 10, UINT32_MAX);
      if (!seed) throw UsageError{"--seed takes a whole number from 0 to 4294967295, not " + Quoted(text)};
      arguments.Seed = static_cast<uint32_t>(*seed);
    } else if (flag == "--delay") {
      const std::string_view text = next();
      auto delay = Whole(text, 6, MaxDelayMilliseconds);
      if (!delay) throw UsageError{"--delay takes milliseconds from 0 to 655350, not " + Quoted(text)};
      arguments.DelayMilliseconds = static_cast<int>(*delay);
      // A --delay of 100 looks the same as the default, so CheckOutput needs to be told that the
      // flag was there.
      delayGiven = true;
    } else if (flag == "--format") {
      const std::string_view text = next();
      format = FormatOf(text);
      if (!format) throw UsageError{"--format takes bmp, png or gif, not " + Quoted(text)};
    } else if (flag == "--depth") {
      arguments.Depth.Heights = HeightsArgument(next());
      depthGiven = true;
      PictureFlag(arguments, flag);
    } else if (flag == "--full") {
      alone();
      arguments.Depth.Full = true;
      PictureFlag(arguments, flag);
    } else if (flag == "--colour" || flag == "--color") {
      alone();
      arguments.Depth.Colour = true;
      PictureFlag(arguments, flag);
    } else if (flag == "--reverse") {
      alone();
      arguments.Depth.Reverse = true;
      PictureFlag(arguments, flag);
    } else {
      throw UsageError{"unknown option " + Quoted(argument) + " (a file name beginning with - goes after --)"};
    }
  }
  // Tested after the walk, so the pair is caught in either order.
  if (arguments.Depth.Full && depthGiven) throw UsageError{"--full and --depth exclude each other"};
  if (names.size() < 2) throw UsageError{names.empty() ? "" : "a depth map and the output to write are both needed"};
  // The last name is the output and must leave the list before the rest become the depth maps:
  // "a.bmp b.bmp out.gif" gives two depth maps. CheckOutput reads both fields, so it comes after.
  arguments.Output = names.back();
  names.pop_back();
  arguments.Depths = std::move(names);
  CheckOutput(arguments, format, delayGiven);
  // The default is a multiple of 10, so a remainder means --delay was given, and CheckOutput has
  // by now made sure of a GIF. For example, 125 is written as 130 and 124 as 120.
  if (arguments.DelayMilliseconds % 10 != 0 && arguments.Depths.size() > 1)
    arguments.Notes.push_back("a GIF's delays are in hundredths of a second: --delay " +
                              std::to_string(arguments.DelayMilliseconds) + " is written as " +
                              std::to_string(10 * DelayCentiseconds(arguments.DelayMilliseconds)));
  return arguments;
}

// Scans argv without parsing it, so errors elsewhere on the line do not matter. It does not know
// which arguments are values: in "--pattern --help" the help is still found. The view returned
// points into argv.
std::string_view HelpOrVersionAsked(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") break;
    if (argument == "-h" || argument == "--help" || argument == "--version") return argument;
  }
  return "";
}

// The figures are typed out here, so a change to DefaultDelayMilliseconds or HighestRandomKey has
// to be repeated in this text.
void PrintHideUsage(std::FILE* to) {
  std::fputs(
      "usage: veltor-hide [--pattern FILE] [--z-scale X] [--repeat N] [--symmetry left|symmetric|right]\n"
      "                   [--type normal|invert] [--palette pattern|black|map:FILE|random:N] [--seed S]\n"
      "                   [--delay MS] [--format bmp|png|gif] [--depth N | --full] [--colour]\n"
      "                   [--reverse] [--] DEPTH... OUTPUT\n"
      "       veltor-hide --help | --version\n"
      "  makes the stereogram veltor's H makes of each depth map DEPTH with the pattern tile\n"
      "  (default PT1.BMP here, else the one installed with veltor), and writes OUTPUT:\n"
      "  .bmp the 8-bit BMP H writes, .png or .gif the same pixels and palette; - standard\n"
      "  output in the --format given. Several DEPTH make one animated GIF (--delay MS\n"
      "  between frames, 100 unless given), or files whose name has a # for the frame's number.\n"
      "  --z-scale 0..2 (1), --repeat 32..the pattern's width (its width), --symmetry (symmetric)\n"
      "  and --type (normal) are the menu's Z, R, S and T; --palette is the key at the beep:\n"
      "  pattern (O, the default), black (none), map:FILE (M), random:N (the key N, 0..8) drawn\n"
      "  from --seed S, the same palette for the same seed.\n"
      "  A DEPTH that is no 8-bit BMP (PNG, JPEG, GIF, TGA, PNM, another BMP) becomes a depth map\n"
      "  as veltor-depthmap makes it, with its --depth N, --full, --colour and --reverse (the\n"
      "  other end near); a colour map it reads along is named on standard error.\n",
      to);
}

// Frame 3 of 12 turns "out#.png" into "out03.png"; of 9 frames it would be "out3.png". Only the
// last # is replaced, and a name without one in its file part comes back unchanged, which
// CheckOutput allows for a single depth map.
std::string FrameName(const std::string& output, int k, int count) {
  const size_t slash = output.rfind('/');
  const size_t mark = output.rfind('#');
  if (mark == std::string::npos || (slash != std::string::npos && mark < slash)) return output;
  std::string number = std::to_string(k);
  const size_t width = std::to_string(count).size();
  if (number.size() < width) number.insert(0, width - number.size(), '0');
  return output.substr(0, mark) + number + output.substr(mark + 1);
}

// Adding 5 before the division rounds correctly only from 0 up, which --delay's digits-only check
// ensures: 14 gives 1 and 15 gives 2.
int DelayCentiseconds(int milliseconds) { return (milliseconds + 5) / 10; }
