// What veltor-hide says when it cannot do what it is asked: one line beginning
// "veltor-hide:", exit 1 (2 for a command line that means nothing), and no file
// left or changed. Names of any length, in folders, with blanks, are names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "hide/HideTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Every file under the folder with its mode, size and a hash of its bytes, to see that nothing changed.
std::string FolderState(const std::string& folder = ".") {
  std::vector<std::string> lines;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    std::string line = entry.path().string() + " " + std::to_string(static_cast<int>(entry.status().permissions()));
    if (entry.is_regular_file()) {
      uint64_t hash = 14695981039346656037ull;
      const std::vector<uint8_t> bytes = ReadFileBytes(entry.path().string());
      for (uint8_t byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
      line += " " + std::to_string(bytes.size()) + " " + std::to_string(hash);
    }
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  std::string state;
  for (const std::string& line : lines) state += line + "\n";
  return state;
}

int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

class HideFailuresTest : public WorkFolderTest {
 protected:
  void SetUp() override {
    WorkFolderTest::SetUp();
    WriteFileBytes("PT1.BMP", PatternBmp(64, 9));
    WriteFileBytes("DEPTH.BMP", DepthMapBmp(DiscHeights(70, 30, 30, 15, 9, 16)));
    WriteFileBytes("SMALL.BMP", DepthMapBmp(DiscHeights(50, 30, 30, 15, 9, 16)));
    fs::create_directory("tmp");
  }

  // The run's temporary files go to tmp/, which must be empty again afterwards.
  static ProcessEnd Run(const std::vector<std::string>& arguments) { return RunHide(arguments, {"TMPDIR=" + (fs::current_path() / "tmp").string()}); }
};

TEST_F(HideFailuresTest, EachFailureIsOneLineAndLeavesEveryFileAsItWas) {
  const std::vector<std::vector<uint8_t>> wide(2, std::vector<uint8_t>(2049, 3));
  struct Case {
    const char* Name;
    std::function<void()> Prepare;
    std::vector<std::string> Arguments;
    const char* Says;  // what the line holds after "veltor-hide: "
  } cases[] = {
      {"missing pattern", [] {}, {"--pattern", "NOPE.BMP", "DEPTH.BMP", "OUT.png"}, "NOPE.BMP: No such file or directory"},
      {"missing map among several", [] {}, {"DEPTH.BMP", "NOPE.BMP", "out#.bmp"}, "NOPE.BMP: No such file or directory"},
      {"map wider than 2048", [&] { WriteFileBytes("WIDE.BMP", MakeBmp8(wide)); }, {"DEPTH.BMP", "WIDE.BMP", "out#.png"},
       "WIDE.BMP is 2049 pixels wide; rows of 0 to 2048 pixels can be used."},
      {"pattern of 24 bits",
       [] {
         BmpFixture f{.BitCount = 24, .Width = 4, .Height = 1, .PaletteEntries = 0, .Pixels = std::vector<uint8_t>(12, 9)};
         WriteFileBytes("PT24.BMP", MakeBmp(f));
       },
       {"--pattern", "PT24.BMP", "DEPTH.BMP", "OUT.bmp"}, "PT24.BMP has 24 bits per pixel; depth maps and patterns must have 8."},
      {"pattern too wide to repeat", [] { WriteFileBytes("PT600.BMP", PatternBmp(600, 2)); },
       {"--pattern", "PT600.BMP", "DEPTH.BMP", "OUT.gif"}, "a Repeat Scale of 600 is outside 1..511."},
      {"read-only output",
       [] {
         WriteFileBytes("KEEP.png", {1, 2, 3});
         chmod("KEEP.png", 0444);
       },
       {"DEPTH.BMP", "KEEP.png"}, "KEEP.png: the file is read-only"},
      {"read-only folder",
       [] {
         fs::create_directory("shut");
         chmod("shut", 0555);
       },
       {"DEPTH.BMP", "shut/OUT.bmp"}, "shut/OUT.bmp: the folder shut is read-only"},
      {"read-only frame among several",
       [] {
         WriteFileBytes("f2.png", {1, 2, 3});
         chmod("f2.png", 0444);
       },
       {"DEPTH.BMP", "DEPTH.BMP", "f#.png"}, "f2.png: the file is read-only"},
      {"no such folder", [] {}, {"DEPTH.BMP", "nowhere/OUT.png"}, "nowhere/OUT.png: No such file or directory"},
      {"output is the map", [] {}, {"DEPTH.BMP", "depth.bmp"},
       "depth.bmp is the depth map DEPTH.BMP, which writing the stereogram would replace"},
      {"output is the pattern", [] {}, {"DEPTH.BMP", "PT1.BMP"}, "PT1.BMP is the pattern itself"},
      {"output is the colour map", [] { WriteFileBytes("MAP.gif", {'1', ' ', '2', ' ', '3'}); },
       {"--palette", "map:MAP.gif", "DEPTH.BMP", "MAP.gif"}, "MAP.gif is the colour map itself"},
      {"missing colour map", [] {}, {"--palette", "map:NO.MAP", "DEPTH.BMP", "OUT.bmp"}, "NO.MAP: No such file or directory"},
      {"colour map with a word", [] { WriteFileBytes("BAD.MAP", {'1', ' ', '2', ' ', '3', '\n', 'x', 'y'}); },
       {"--palette", "map:BAD.MAP", "DEPTH.BMP", "OUT.bmp"}, "BAD.MAP: line 2: invalid numeric format: \"xy\""},
      {"colour map beyond 255", [] { WriteFileBytes("BIG.MAP", {'1', ' ', '2', ' ', '3', '0', '0'}); },
       {"--palette", "map:BIG.MAP", "DEPTH.BMP", "OUT.bmp"}, "BIG.MAP, line 1: 300 is not a colour value 0..255"},
      {"animation of two sizes", [] {}, {"DEPTH.BMP", "SMALL.BMP", "OUT.gif"},
       "SMALL.BMP is 50 x 30, the frames before it 70 x 30: an animated GIF's depth maps must all be one size"},
      {"no pixels for a PNG", [] { WriteFileBytes("EMPTY.BMP", MakeBmp8({})); }, {"EMPTY.BMP", "OUT.png"},
       "EMPTY.BMP: a stereogram of 0 x 0 pixels cannot be a PNG; only a BMP holds it"},
      {"no pixels across for a GIF", [] { WriteFileBytes("NARROW.BMP", MakeBmp(BmpFixture{.Width = 0, .Height = 3, .Pixels = {}})); },
       {"NARROW.BMP", "OUT.gif"}, "NARROW.BMP: a stereogram of 0 x 3 pixels cannot be a GIF; only a BMP holds it"},
      // Named in the message as the user named it, not as veltor's code page holds it.
      {"accented name", [&] { WriteFileBytes("wide \u00e9t\u00e9.bmp", MakeBmp8(wide)); }, {"wide \u00e9t\u00e9.bmp", "OUT.png"},
       "wide \u00e9t\u00e9.bmp is 2049 pixels wide; rows of 0 to 2048 pixels can be used."},
      // H would end at the first row as if all were done.
      {"unknown compression",
       [] {
         BmpFixture f{.Width = 4, .Height = 1, .Compression = 2, .Pixels = {0, 0, 0, 1}};
         WriteFileBytes("RLE4.BMP", MakeBmp(f));
       },
       {"RLE4.BMP", "OUT.bmp"}, "RLE4.BMP: compression 2 is neither none (0) nor RLE8 (1); depth maps must be one of the two"},
      {"colour picture", [] { std::string ignored; RunCommand("convert -size 8x8 gradient:red-blue RED.PNG", ignored); },
       {"RED.PNG", "OUT.bmp"}, "RED.PNG"},
      // Without a word, the name would reach the disk as another.
      {"name outside the code page", [] {}, {"DEPTH.BMP", "\u65e5\u672c.bmp"}, "\u65e5\u672c.bmp: the name holds characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Prepare();
    const std::string before = FolderState();
    const ProcessEnd end = Run(c.Arguments);
    EXPECT_EQ(end.Code, 1);
    EXPECT_EQ(end.Err.rfind(std::string("veltor-hide: ") + c.Says, 0), 0u) << end.Err;
    EXPECT_EQ(Lines(end.Err), 1) << end.Err;
    EXPECT_EQ(end.Out, "");
    EXPECT_EQ(FolderState(), before);
  }
}

// A picture is only decoded at its turn: the frames of a series before one that
// fails stay, each whole, and the line says which they are.
TEST_F(HideFailuresTest, ASeriesThatFailsPartWayKeepsTheFramesBeforeIt) {
  std::string ignored;
  ASSERT_TRUE(RunCommand("convert -size 70x30 gradient:red-blue RED.PNG", ignored));
  ASSERT_EQ(Run({"DEPTH.BMP", "ALONE.png"}).Code, 0);
  struct Case {
    std::vector<std::string> Arguments;
    std::string Stays;  // the end of the line; "" when no frame stays
    std::vector<std::string> Written;
  } cases[] = {
      {{"RED.PNG", "DEPTH.BMP", "a#.png"}, "", {}},
      {{"DEPTH.BMP", "RED.PNG", "b#.png"}, "; frame 1 was written, b1.png\n", {"b1.png"}},
      {{"DEPTH.BMP", "DEPTH.BMP", "DEPTH.BMP", "RED.PNG", "c#.png"}, "; frames 1 to 3 were written, c1.png to c3.png\n",
       {"c1.png", "c2.png", "c3.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Arguments.back());
    const ProcessEnd end = Run(c.Arguments);
    EXPECT_EQ(end.Code, 1);
    EXPECT_EQ(end.Err.rfind("veltor-hide: RED.PNG is in colour", 0), 0u) << end.Err;
    if (c.Stays.empty())
      EXPECT_EQ(end.Err.find("written"), std::string::npos) << end.Err;
    else
      EXPECT_TRUE(end.Err.ends_with(c.Stays)) << end.Err;
    EXPECT_EQ(Lines(end.Err), 1);
    for (const std::string& name : c.Written) EXPECT_TRUE(ReadFileBytes(name) == ReadFileBytes("ALONE.png")) << name;
  }
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(".")) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"ALONE.png", "DEPTH.BMP", "PT1.BMP", "RED.PNG", "SMALL.BMP", "b1.png", "c1.png",
                                            "c2.png", "c3.png", "tmp"}));
}

TEST_F(HideFailuresTest, ACommandLineThatMeansNothingIsAUsageError) {
  const std::vector<std::vector<std::string>> cases = {
      {"DEPTH.BMP"},
      {"DEPTH.BMP", "OUT.jpg"},
      {"DEPTH.BMP", "-"},
      {"--format", "png", "DEPTH.BMP", "OUT.png"},
      {"DEPTH.BMP", "DEPTH.BMP", "OUT.png"},
      {"--format", "png", "DEPTH.BMP", "DEPTH.BMP", "-"},
      {"--delay", "50", "DEPTH.BMP", "OUT.png"},
      {"--z-scale", "abc", "DEPTH.BMP", "OUT.png"},
      {"--z-scale", "1e40", "DEPTH.BMP", "OUT.png"},
      {"--repeat", "40000", "DEPTH.BMP", "OUT.png"},
      {"--repeat", "4.5", "DEPTH.BMP", "OUT.png"},
      {"--symmetry", "up", "DEPTH.BMP", "OUT.png"},
      {"--type", "inverted", "DEPTH.BMP", "OUT.png"},
      {"--palette", "random:9", "DEPTH.BMP", "OUT.png"},
      {"--palette", "map:", "DEPTH.BMP", "OUT.png"},
      {"--seed", "4294967296", "DEPTH.BMP", "OUT.png"},
      {"--seed", "-1", "DEPTH.BMP", "OUT.png"},
      {"--delay", "655360", "DEPTH.BMP", "DEPTH.BMP", "OUT.gif"},
      {"--depth", "0", "DEPTH.BMP", "OUT.png"},
      {"--full", "--depth", "20", "DEPTH.BMP", "OUT.png"},
      {"--full=yes", "DEPTH.BMP", "OUT.png"},
      {"--reverse=yes", "DEPTH.BMP", "OUT.png"},
      {"--pattern"},
      {"-x", "DEPTH.BMP", "OUT.png"},
  };
  for (const auto& arguments : cases) {
    std::string shown;
    for (const std::string& argument : arguments) shown += argument + " ";
    SCOPED_TRACE(shown);
    const std::string before = FolderState();
    const ProcessEnd end = Run(arguments);
    EXPECT_EQ(end.Code, 2);
    EXPECT_EQ(end.Err.rfind("veltor-hide: ", 0), 0u) << end.Err;
    EXPECT_EQ(Lines(end.Err), 1) << end.Err;
    EXPECT_EQ(FolderState(), before);
  }
  const ProcessEnd bare = Run({});
  EXPECT_EQ(bare.Code, 2);
  EXPECT_EQ(bare.Err.rfind("usage: veltor-hide", 0), 0u) << bare.Err;
}

// A disk that takes no more (here a limit on a file's size, above one frame's
// BMP and below the animation) fails the write in the encoder part way: told,
// and nothing of the file is left.
TEST_F(HideFailuresTest, AWriteThatFailsPartWayLeavesNoFile) {
  const std::string before = FolderState();
  std::vector<std::string> arguments = {"-c", "ulimit -f 8; exec \"$0\" \"$@\"", VELTOR_HIDE};
  for (int k = 0; k < 8; ++k) arguments.push_back("DEPTH.BMP");
  arguments.push_back("OUT.gif");
  const ProcessEnd end = RunProcess("/bin/bash", arguments, {"TMPDIR=" + (fs::current_path() / "tmp").string()});
  EXPECT_EQ(end.Code, 1);
  EXPECT_EQ(end.Err, "veltor-hide: OUT.gif: File too large\n");
  EXPECT_EQ(FolderState(), before);
}

// What Z and R do with an answer beyond their limits, the flags do: brought to the
// nearest limit with a note, or refused where the menu's field cannot hold it.
TEST_F(HideFailuresTest, ValuesBeyondTheLimitsAreBroughtWithinThemAsTheMenuBringsThem) {
  struct Case {
    std::vector<std::string> Flags;
    int Code;
    const char* Says;  // standard error, whole
  } cases[] = {
      {{"--repeat", "32767"}, 0, "veltor-hide: note: --repeat 32767 is outside 32..64 (the pattern's width), as R takes it: 64 is used\n"},
      {{"--repeat", "-32768"}, 0, "veltor-hide: note: --repeat -32768 is outside 32..64 (the pattern's width), as R takes it: 32 is used\n"},
      {{"--repeat", "32"}, 0, ""},
      {{"--repeat", "64"}, 0, ""},
      {{"--repeat", "32768"}, 2, "veltor-hide: --repeat takes a whole number of pixels, 32 up to the pattern's width, not \"32768\" (veltor-hide --help tells the rest)\n"},
      {{"--repeat", "-32769"}, 2, "veltor-hide: --repeat takes a whole number of pixels, 32 up to the pattern's width, not \"-32769\" (veltor-hide --help tells the rest)\n"},
      {{"--z-scale", "-0.5"}, 0, "veltor-hide: note: --z-scale -0.5 is outside 0..2, as Z takes it: 0 is used\n"},
      {{"--z-scale", "2"}, 0, ""},
      {{"--z-scale", "0"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Flags[0] + " " + c.Flags[1]);
    std::vector<std::string> arguments = c.Flags;
    arguments.insert(arguments.end(), {"--palette", "black", "SMALL.BMP", "OUT.bmp"});
    const ProcessEnd end = Run(arguments);
    EXPECT_EQ(end.Code, c.Code);
    EXPECT_EQ(end.Err, c.Says);
  }
}

// An 8-bit BMP is taken as H takes it: the picture's flags change nothing there,
// which is said once, of the first such map, and the stereogram is as without them.
TEST_F(HideFailuresTest, ThePictureFlagsOnAnEightBitBmpAreNoted) {
  std::string ignored;
  ASSERT_TRUE(RunCommand("convert -size 70x30 gradient:black-white grey.png", ignored)) << ignored;
  ASSERT_EQ(Run({"DEPTH.BMP", "DEPTH.BMP", "plain.gif"}).Code, 0);
  const std::string says = "veltor-hide: note: DEPTH.BMP is an 8-bit BMP, taken as H takes it: ";
  struct Case {
    std::vector<std::string> Flags;
    std::string Says;  // after the start of the note
  } cases[] = {
      {{"--depth", "9"}, "--depth is for other pictures\n"},
      {{"--colour"}, "--colour is for other pictures\n"},
      {{"--color", "--full"}, "--color and --full are for other pictures\n"},
      {{"--reverse"}, "--reverse is for other pictures (--type invert brings its far parts near)\n"},
      {{"--reverse", "--colour", "--depth", "7", "--reverse"},
       "--reverse, --colour and --depth are for other pictures (--type invert brings its far parts near)\n"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& flag : c.Flags) shown += flag + " ";
    SCOPED_TRACE(shown);
    std::vector<std::string> arguments = c.Flags;
    arguments.insert(arguments.end(), {"DEPTH.BMP", "DEPTH.BMP", "OUT.gif"});
    const ProcessEnd end = Run(arguments);
    EXPECT_EQ(end.Code, 0);
    EXPECT_EQ(end.Err, says + c.Says);
    EXPECT_TRUE(ReadFileBytes("OUT.gif") == ReadFileBytes("plain.gif"));
  }
  // A picture the flags do change is no reason for the note.
  EXPECT_EQ(Run({"--depth", "9", "grey.png", "OUT.png"}).Err, "");
  EXPECT_EQ(Run({"DEPTH.BMP", "OUT.png"}).Err, "");
}

TEST_F(HideFailuresTest, HelpAndVersionAnswerAtOnce) {
  const ProcessEnd help = Run({"DEPTH.BMP", "--help", "OUT.png"});
  EXPECT_EQ(help.Code, 0);
  EXPECT_EQ(help.Out.rfind("usage: veltor-hide", 0), 0u);
  const ProcessEnd version = Run({"--version"});
  EXPECT_EQ(version.Code, 0);
  EXPECT_EQ(version.Out, "veltor-hide " VELTOR_VERSION "\n");
  // After --, a name.
  EXPECT_EQ(Run({"--", "--help", "OUT.png"}).Err, "veltor-hide: --help: No such file or directory\n");
  EXPECT_FALSE(fs::exists("OUT.png"));
}

TEST_F(HideFailuresTest, LongNamesBlanksAndFoldersAreNames) {
  fs::create_directories("out/my stereograms");
  fs::copy_file("DEPTH.BMP", "out/a depth map with a long name.bmp");
  fs::copy_file("PT1.BMP", "out/the pattern tile of this picture.bmp");
  const ProcessEnd end = Run({"--pattern", "out/the pattern tile of this picture.bmp", "out/a depth map with a long name.bmp",
                              "out/my stereograms/my stereogram.png"});
  ASSERT_EQ(end.Code, 0) << end.Err;
  ASSERT_EQ(Run({"DEPTH.BMP", "short.png"}).Code, 0);
  EXPECT_TRUE(ReadFileBytes("out/my stereograms/my stereogram.png") == ReadFileBytes("short.png"));
  // A name in another code page's letters is the same file, not another one.
  ASSERT_EQ(Run({"DEPTH.BMP", "d\u00e9j\u00e0 vu.png"}).Code, 0);
  EXPECT_TRUE(ReadFileBytes("d\u00e9j\u00e0 vu.png") == ReadFileBytes("short.png"));
  // And so is a picture's, which veltor-depthmap's routine reads for the engine.
  std::string ignored;
  ASSERT_TRUE(RunCommand("convert -size 70x30 gradient:black-white 'grey.png'", ignored)) << ignored;
  fs::copy_file("grey.png", "\u00e9t\u00e9.png");
  ASSERT_EQ(Run({"grey.png", "grey.bmp"}).Code, 0);
  const ProcessEnd accented = Run({"\u00e9t\u00e9.png", "\u00e9t\u00e9 3D.bmp"});
  ASSERT_EQ(accented.Code, 0) << accented.Err;
  EXPECT_TRUE(ReadFileBytes("\u00e9t\u00e9 3D.bmp") == ReadFileBytes("grey.bmp"));
  EXPECT_TRUE(fs::is_empty("tmp"));
}

// A reader that goes away is told as a failure; a stop while the output waits
// for a reader ends the run as the signal would, leaving no temporary file.
TEST_F(HideFailuresTest, StandardOutputThatStopsReadingAndAStopWhileWaiting) {
  WriteFileBytes("TALL.BMP", DepthMapBmp(DiscHeights(600, 500, 300, 250, 60, 30)));  // a BMP far beyond a pipe's room
  std::string answer;
  RunCommand("bash -c \"'" VELTOR_HIDE "' --format bmp TALL.BMP - 2>err.txt | head -c 1 >/dev/null; echo \\${PIPESTATUS[0]}\"",
             answer);
  EXPECT_EQ(answer, "1\n");
  const std::vector<uint8_t> err = ReadFileBytes("err.txt");
  EXPECT_EQ(std::string(err.begin(), err.end()), "veltor-hide: standard output: Broken pipe\n");
  fs::remove("err.txt");

  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const std::string tmp = "TMPDIR=" + (fs::current_path() / "tmp").string();
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    close(out[0]), close(out[1]);
    putenv(const_cast<char*>(tmp.c_str()));
    execl(VELTOR_HIDE, VELTOR_HIDE, "--format", "bmp", "TALL.BMP", "-", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  // Nothing is read: once the pipe is full, the program waits on it for as long as it takes.
  const int room = fcntl(out[0], F_GETPIPE_SZ);
  int status = 0;
  bool ended = false;
  for (int held = 0; held < room && !ended;) {
    ioctl(out[0], FIONREAD, &held);
    if (held < room) usleep(1000);
    ended = waitpid(child, &status, WNOHANG) == child;
  }
  ASSERT_FALSE(ended) << "the program ended with its output unread: " << status;
  kill(child, SIGTERM);
  waitpid(child, &status, 0);
  close(out[0]);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_TRUE(fs::is_empty("tmp"));
}

// On a terminal, several frames tell which is being made, on one line that the
// next overwrites and that is gone at the end; a failure's line stands alone.
TEST_F(HideFailuresTest, AProgressLineOnATerminal) {
  const auto onTerminal = [](const std::vector<const char*>& arguments, int& code) {
    int master, slave;
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const pid_t child = fork();
    if (child == 0) {
      dup2(slave, 2);
      close(master), close(slave);
      std::vector<const char*> argv{VELTOR_HIDE};
      argv.insert(argv.end(), arguments.begin(), arguments.end());
      argv.push_back(nullptr);
      execv(VELTOR_HIDE, const_cast<char**>(argv.data()));
      _exit(127);
    }
    close(slave);
    std::string seen;
    char chunk[4096];
    for (ssize_t got; (got = read(master, chunk, sizeof chunk)) > 0;) seen.append(chunk, static_cast<size_t>(got));
    close(master);
    int status = 0;
    waitpid(child, &status, 0);
    code = WEXITSTATUS(status);
    return seen;
  };
  int code;
  EXPECT_EQ(onTerminal({"DEPTH.BMP", "DEPTH.BMP", "DEPTH.BMP", "OUT.gif"}, code),
            "\rveltor-hide: frame 1 of 3\rveltor-hide: frame 2 of 3\rveltor-hide: frame 3 of 3\r\033[K");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(onTerminal({"DEPTH.BMP", "SMALL.BMP", "OUT.gif"}, code),
            "\rveltor-hide: frame 1 of 2\rveltor-hide: frame 2 of 2\r\033[Kveltor-hide: SMALL.BMP is 50 x 30, the frames "
            "before it 70 x 30: an animated GIF's depth maps must all be one size\r\n");
  EXPECT_EQ(code, 1);
  EXPECT_EQ(onTerminal({"DEPTH.BMP", "OUT.gif"}, code), "");  // one frame: nothing to count
}

}  // namespace
