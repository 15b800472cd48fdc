// veltor-depthmap with the shell around it: standard input and output, pipes and
// devices; names that would hurt pasted or shown; files far larger than their
// picture; and signals on a file system without unnamed temporary files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <csignal>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/TestSupport.h"

extern char** environ;

namespace {

struct Finished {
  int Code = -1, Signal = 0;
  std::string Output, Errors;
  long PeakKiB = 0;  // the largest the program grew
};

std::string FileText(const std::string& name) {
  const std::vector<uint8_t> bytes = ReadFileBytes(name);
  return std::string(bytes.begin(), bytes.end());
}

// The program with exactly these arguments, standard input from the file given,
// these variables added to its environment.
pid_t Start(const std::vector<std::string>& arguments, const std::string& input = "/dev/null",
            const std::vector<std::string>& variables = {}) {
  std::vector<char*> argv{const_cast<char*>(VELTOR_DEPTHMAP)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // A variable given replaces the one inherited: the first of a name is the one a program sees.
  std::vector<char*> env;
  for (const std::string& variable : variables) env.push_back(const_cast<char*>(variable.c_str()));
  for (char** variable = environ; *variable; ++variable) {
    const std::string_view inherited = *variable;
    const auto named = [&](const std::string& given) { return given.substr(0, given.find('=') + 1) == inherited.substr(0, inherited.find('=') + 1); };
    if (std::none_of(variables.begin(), variables.end(), named)) env.push_back(*variable);
  }
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "run-out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "run-err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, VELTOR_DEPTHMAP, &actions, nullptr, argv.data(), env.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

Finished Wait(pid_t pid) {
  Finished run;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) == pid) {
    run.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    run.PeakKiB = usage.ru_maxrss;
  }
  run.Output = FileText("run-out.txt"), run.Errors = FileText("run-err.txt");
  std::remove("run-out.txt");
  std::remove("run-err.txt");
  return run;
}

Finished RunDepthMap(const std::vector<std::string>& arguments, const std::string& input = "/dev/null") {
  return Wait(Start(arguments, input));
}

// A line of bash, pipes and all; its exit status, what it wrote to standard error.
int Bash(const std::string& line, std::string& errors) {
  const int status = std::system(("bash -c 'set -o pipefail; " + line + "' 2>bash-err.txt").c_str());
  errors = FileText("bash-err.txt");
  std::remove("bash-err.txt");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A binary PGM, a ramp.
void WritePgm(const std::string& name, int width, int height) {
  const std::string head = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  std::vector<uint8_t> bytes(head.begin(), head.end());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bytes.push_back(static_cast<uint8_t>((x + y) % 256));
  WriteFileBytes(name, bytes);
}

std::vector<std::string> HiddenEntries() {
  std::vector<std::string> hidden;
  for (const std::string& entry : FolderEntries())
    if (entry[0] == '.') hidden.push_back(entry);
  return hidden;
}

const std::string Program = VELTOR_DEPTHMAP;

}  // namespace

class DepthMapStreamsTest : public WorkFolderTest {};

TEST_F(DepthMapStreamsTest, StandardInputAndOutputPipesAndDevices) {
  // Its depth map is larger than a pipe holds, so a reader that stops early is found out.
  WritePgm("GREY.PGM", 2048, 600);
  std::string made_by;
  ASSERT_TRUE(RunCommand("convert GREY.PGM GREY.PNG 2>&1", made_by)) << made_by;
  ASSERT_EQ(RunDepthMap({"GREY.PNG", "FILE.BMP"}).Code, 0);
  const std::vector<uint8_t> made = ReadFileBytes("FILE.BMP");
  ASSERT_EQ(made.size(), 1078u + 2048 * 600);
  std::string errors;
  struct Case {
    const char* What;
    std::string Line;  // for bash, in the program's folder
    const char* Output;
    const char* Says;  // on standard error
  } cases[] = {
      {"the picture from a pipe", "cat GREY.PNG | " + Program + " - OUT.BMP >line.txt", "OUT.BMP", ""},
      {"the picture from a file given as standard input", Program + " - OUT.BMP <GREY.PNG >line.txt", "OUT.BMP", ""},
      {"the depth map to standard output", Program + " GREY.PNG - >OUT.BMP", "OUT.BMP",
       "standard output: depth map 2048 x 600\n"},
      {"the depth map to a pipe", Program + " GREY.PNG - | cat >OUT.BMP", "OUT.BMP", "standard output: depth map 2048 x 600\n"},
      {"/dev/stdout a pipe", Program + " GREY.PNG /dev/stdout | cat >OUT.BMP", "OUT.BMP", "/dev/stdout: depth map 2048 x 600\n"},
      {"/dev/stdout a file", Program + " GREY.PNG /dev/stdout >OUT.BMP", "OUT.BMP", "/dev/stdout: depth map 2048 x 600\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::remove("OUT.BMP");
    ASSERT_EQ(Bash(c.Line, errors), 0) << errors;
    EXPECT_EQ(errors, c.Says);
    EXPECT_TRUE(ReadFileBytes(c.Output) == made);
    if (!*c.Says) {
      EXPECT_EQ(FileText("line.txt"), "OUT.BMP: depth map 2048 x 600\n");
    }
  }
  // A device takes the whole BMP as a pipe does.
  EXPECT_EQ(Bash(Program + " GREY.PNG /dev/null", errors), 0) << errors;
  EXPECT_EQ(errors, "/dev/null: depth map 2048 x 600\n");
  // A reader that takes ten bytes, a device that takes none, a picture refused: exit 1, told.
  EXPECT_EQ(Bash(Program + " GREY.PNG - | head -c 10 >/dev/null", errors), 1);
  EXPECT_EQ(errors, "veltor-depthmap: standard output: Broken pipe; the depth map was not written whole\n");
  EXPECT_EQ(Bash(Program + " GREY.PNG - >/dev/full", errors), 1);
  EXPECT_EQ(errors, "veltor-depthmap: standard output: No space left on device; the depth map was not written\n");
  WriteFileBytes("NOTES.PNG", {'n', 'o', 't', 'e', 's'});
  EXPECT_EQ(Bash(Program + " NOTES.PNG - >OUT.BMP", errors), 1);
  EXPECT_NE(errors.find("NOTES.PNG is not a picture"), std::string::npos) << errors;
  EXPECT_TRUE(ReadFileBytes("OUT.BMP").empty());
  EXPECT_EQ(Bash("cat NOTES.PNG | " + Program + " - OUT.BMP", errors), 1);
  EXPECT_NE(errors.find("standard input is not a picture veltor-depthmap reads (PNG, JPEG, BMP, GIF, TGA or PNM): "
                        "save it as a PNG first, e.g. with ImageMagick: convert - depth.png"),
            std::string::npos)
      << errors;
  // A terminal takes no BMP, and gives no picture: both refused, nothing waited for (script gives a terminal).
  std::string said;
  EXPECT_FALSE(RunCommand("script -qec '" + Program + " GREY.PNG -' /dev/null </dev/null", said));  // its exit 1
  EXPECT_NE(said.find("standard output is a terminal: send the depth map into a file or a pipe"), std::string::npos) << said;
  EXPECT_FALSE(RunCommand("script -qec '" + Program + " - OUT.BMP' /dev/null </dev/null", said));
  EXPECT_NE(said.find("standard input is a terminal: send the picture into it"), std::string::npos) << said;
  // A named pipe as the picture is no file; standard input is the way for a pipe.
  ASSERT_EQ(mkfifo("PIPE.PNG", 0644), 0);
  const Finished piped = RunDepthMap({"PIPE.PNG", "OUT.BMP"});
  EXPECT_EQ(piped.Code, 1);
  EXPECT_NE(piped.Errors.find("PIPE.PNG is not a regular file (a pipe, a device or a socket): give a file, or - to read "
                              "standard input"),
            std::string::npos)
      << piped.Errors;
}

TEST_F(DepthMapStreamsTest, NamesThatWouldHurtArePastedAndShownSafely) {
  const std::vector<uint8_t> notPicture = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'};
  struct Case {
    const char* What;
    std::string Name;
    std::string Pasted;  // the file the suggested command names, "" for none
  } cases[] = {
      {"quotes and a command", "b';touch X;'.png", "./b';touch X;'.png"},
      {"a name like an option", "-x.png", "./-x.png"},
      {"a name like ImageMagick's format prefix", "msl:x.png", "./msl:x.png"},
      {"a name from the root", Folder + "/root's.png", Folder + "/root's.png"},
      {"escape sequences", "\x1b]0;TITLE\x07\x1b[2J\xc2\x9b" "1m\x9b.png", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    WriteFileBytes(c.Name, notPicture);
    const Finished run = RunDepthMap({"--", c.Name, "OUT.BMP"});
    EXPECT_EQ(run.Code, 1);
    // No control character reaches the terminal; each is shown as \xNN.
    for (char c : run.Errors) {
      const auto byte = static_cast<unsigned char>(c);
      EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte != 0x7F && byte != 0x9B)) << run.Errors;
    }
    const std::string advice = "e.g. with ImageMagick: ";
    const size_t at = run.Errors.find(advice);
    ASSERT_NE(at, std::string::npos) << run.Errors;
    const std::string command = run.Errors.substr(at + advice.size(), run.Errors.size() - at - advice.size() - 1);
    if (c.Pasted.empty()) {
      EXPECT_EQ(command, "convert PICTURE depth.png (PICTURE the name of this file)");
      EXPECT_NE(run.Errors.find("\\x1b]0;TITLE\\x07\\x1b[2J\\xc2\\x9b1m\\x9b.png is not a picture"), std::string::npos)
          << run.Errors;
      continue;
    }
    // Pasted into a shell (with a convert that only says what it was given), it names the file and runs nothing else.
    std::string named;
    WriteFileBytes("command.txt", std::vector<uint8_t>(command.begin(), command.end()));
    ASSERT_TRUE(RunCommand("sh -c 'convert() { printf %s \"$1\"; }; eval \"$(cat command.txt)\"'", named));
    EXPECT_EQ(named, c.Pasted);
    EXPECT_FALSE(std::ifstream("X").good());
    std::remove(c.Name.c_str());
  }
}

TEST_F(DepthMapStreamsTest, AFileIsReadNoFurtherThanItsPicture) {
  std::string output;
  ASSERT_TRUE(RunCommand("convert -size 320x240 gradient: -quality 90 SMALL.JPG 2>&1", output)) << output;
  // A small JPEG padded to 1 GiB, and 1 GiB of nothing after a first byte FF: neither is read whole.
  ASSERT_EQ(truncate("SMALL.JPG", 1 << 30), 0);
  WriteFileBytes("NOTHING.JPG", {0xFF});
  ASSERT_EQ(truncate("NOTHING.JPG", 1 << 30), 0);
  constexpr long LimitKiB = 64 * 1024;
  const Finished padded = RunDepthMap({"SMALL.JPG", "SMALL.BMP"});
  EXPECT_EQ(padded.Code, 0) << padded.Errors;
  EXPECT_LT(padded.PeakKiB, LimitKiB);
  const Finished nothing = RunDepthMap({"NOTHING.JPG", "NOTHING.BMP"});
  EXPECT_EQ(nothing.Code, 1);
  EXPECT_NE(nothing.Errors.find("NOTHING.JPG is a JPEG picture whose header veltor-depthmap cannot take (\"no SOI\"): it is "
                                "damaged"),
            std::string::npos)
      << nothing.Errors;
  EXPECT_EQ(nothing.Errors.find("scale it down"), std::string::npos);
  EXPECT_LT(nothing.PeakKiB, LimitKiB);
}

TEST_F(DepthMapStreamsTest, APaletteTooShortForItsPixelsIsRefusedAlikeEveryTime) {
  // Two greys in the palette, pixels of colour 7: memory past the palette was read as colours once.
  const std::vector<uint8_t> png = {
      0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 4, 0, 0, 0, 1, 8, 3, 0, 0, 0,
      0x8E, 0x0A, 0x25, 0x62, 0, 0, 0, 6, 'P', 'L', 'T', 'E', 10, 10, 10, 60, 60, 60, 0x2B, 0x65, 0x0E, 0x55, 0, 0, 0, 16,
      'I', 'D', 'A', 'T', 0x78, 0x01, 0x01, 0x05, 0x00, 0xFA, 0xFF, 0, 7, 7, 7, 7, 0x00, 0x6F, 0x00, 0x1D, 0, 0, 0, 0,
      0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  WriteFileBytes("SHORT.PNG", png);
  const Finished first = RunDepthMap({"SHORT.PNG", "SHORT.BMP"});
  EXPECT_EQ(first.Code, 1);
  EXPECT_NE(first.Errors.find("SHORT.PNG could not be decoded (a pixel whose colour lies past the end of its palette)"),
            std::string::npos)
      << first.Errors;
  for (int again = 0; again < 3; ++again) EXPECT_EQ(RunDepthMap({"SHORT.PNG", "SHORT.BMP"}).Errors, first.Errors);
}

TEST_F(DepthMapStreamsTest, ASignalLeavesNoHiddenFileAndTheOldOutput) {
  // 6000 x 4000: hundreds of reads, the program stopped at the twentieth, in the middle of the picture.
  WritePgm("BIG.PGM", 6000, 4000);
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  for (const bool unnamed : {false, true})
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(unnamed ? "with" : "without") + " unnamed files, signal " + std::to_string(signal));
      WriteFileBytes("OUT.BMP", old);
      std::remove("PAUSED");
      std::vector<std::string> variables = {"LD_PRELOAD=" VELTOR_NO_UNNAMED_FILES, "VELTOR_PAUSE_AT_READ=20",
                                            "VELTOR_PAUSED_FILE=PAUSED",
                                            // The preloaded library comes before the sanitizers' runtime.
                                            "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
      if (!unnamed) variables.push_back("VELTOR_NO_TMPFILE=1");
      const pid_t pid = Start({"BIG.PGM", "OUT.BMP"}, "/dev/null", variables);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!std::ifstream("PAUSED").good() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ASSERT_TRUE(std::ifstream("PAUSED").good()) << "the program never came to its twentieth read";
      // Without unnamed files the file being written has a hidden name: there until the signal.
      EXPECT_EQ(HiddenEntries().size(), unnamed ? 0u : 1u);
      kill(pid, signal);
      const Finished run = Wait(pid);
      EXPECT_EQ(run.Signal, signal);
      EXPECT_EQ(HiddenEntries(), std::vector<std::string>{});
      EXPECT_EQ(ReadFileBytes("OUT.BMP"), old);
    }
}
