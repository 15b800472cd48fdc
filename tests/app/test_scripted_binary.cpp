// The real binary with keys from standard input, as scripts and CI run it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/ProgramSupport.h"

class ScriptedBinaryTest : public WorkFolderTest {
 protected:
  using Result = BinaryEnd;
  static Result Run(const std::string& keys, const std::string& arguments = "") { return RunBinary(keys, arguments); }
};

static int CountLines(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

TEST_F(ScriptedBinaryTest, QuitPrintsTheMenuAndEndsWithZero) {
  WritePatternFile("PT1.BMP", 100);
  Result r = Run("q");
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(CountLines(r.Out), 25);
  EXPECT_NE(r.Out.find("\nPattern: PT1.BMP                  Repeat Scale: 100\n"), std::string::npos);
  EXPECT_EQ(r.Out.find(" \n"), std::string::npos);  // trailing blanks trimmed
  EXPECT_EQ(r.Err, "");
}

TEST_F(ScriptedBinaryTest, RunTimeErrorsAndInputRunningOut) {
  // No screen was ever drawn: only the error, naming the folder and where the start-up files are.
  Result missing = Run("q");
  EXPECT_EQ(missing.Code, 2);
  EXPECT_EQ(missing.Err.rfind("Runtime error 2", 0), 0u);
  EXPECT_NE(missing.Err.find("(in " + std::filesystem::current_path().string() + ")"), std::string::npos);
  std::string built = std::filesystem::path(VELTOR_BINARY).parent_path().string() + "/work";
  EXPECT_NE(missing.Err.find("the start-up files PT1.BMP, TORUS.BMP and KOR1.MAP are in " + built + "; copy them here"),
            std::string::npos) << missing.Err;
  EXPECT_NE(missing.Err.find("scripts/run.sh"), std::string::npos);
  EXPECT_EQ(CountLines(missing.Err), 1);
  EXPECT_EQ(missing.Out, "");

  WriteFileBytes("PT1.BMP", std::vector<uint8_t>(20, 'B'));
  EXPECT_EQ(Run("q").Code, 100);

  WritePatternFile("PT1.BMP", 100);
  Result notNumber = Run("Zabc\n");
  EXPECT_EQ(notNumber.Code, 106);
  EXPECT_EQ(notNumber.Err.rfind("Runtime error 106", 0), 0u);
  EXPECT_NE(notNumber.Out.find("Set Z-Scale (0..2): abc"), std::string::npos);

  Result ranOut = Run("z");
  EXPECT_EQ(ranOut.Code, 3);
  EXPECT_NE(ranOut.Err.find("a number was awaited"), std::string::npos) << ranOut.Err;
  EXPECT_NE(ranOut.Out.find("Set Z-Scale (0..2):"), std::string::npos);
}

TEST_F(ScriptedBinaryTest, HelpAndVersionAnswerAtOnceAnyOtherArgumentGivesTheUsage) {
  WritePatternFile("PT1.BMP", 100);
  struct Case {
    const char* Arguments;
    int Code;
    const char* Out;  // held by standard output
    const char* Err;  // held by standard error
  } cases[] = {{"--help", 0, "The manual: man veltor, and VELTOR.DOC", ""},
               {"--version", 0, "veltor 1.0\n", ""},
               {"--version --help", 0, "veltor 1.0\n", ""},
               {"somefile --help", 64, "", "veltor: unknown argument \"somefile\"\nusage: veltor [--help | --version]\n"},
               {"-x TORUS.BMP", 64, "", "veltor: unknown argument \"-x\"\n"}};
  for (const Case& c : cases) {
    Result r = Run("q", c.Arguments);
    EXPECT_EQ(r.Code, c.Code) << c.Arguments;
    EXPECT_NE(r.Out.find(c.Out), std::string::npos) << c.Arguments << ":\n" << r.Out;
    EXPECT_NE(r.Err.find(c.Err), std::string::npos) << c.Arguments << ":\n" << r.Err;
    if (c.Code != 0) {
      EXPECT_EQ(r.Out, "") << c.Arguments << ": the program started";
    }
  }
  // The help is one screen.
  EXPECT_LE(CountLines(Run("", "--help").Out), 24);
}

TEST_F(ScriptedBinaryTest, APictureOfAnotherFormatIsRefusedForWhatItIs) {
  WritePatternFile("PT1.BMP", 100);
  std::string made;
  ASSERT_TRUE(RunCommand("convert -size 40x20 gradient: MINE.PNG", made)) << "ImageMagick made no PNG";
  // No key follows the refusal, so the screen that waits for one is the one printed.
  Result r = Run("CIMINE.PNG\rH");
  EXPECT_EQ(r.Code, 3) << r.Err;
  EXPECT_NE(r.Out.find("Not done: MINE.PNG is a PNG picture, not a BMP: convert it with veltor-depthmap\n"),
            std::string::npos)
      << r.Out;
}

// A socket in the folder under that name, as a server would leave one.
static void MakeSocket(const std::string& name) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << name;
  close(fd);  // the name stays
}

static bool IsFifo(const std::string& name) {
  struct stat info {};
  return lstat(name.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// What a script learns of a road of keys: its exit code and standard error. A
// refusal is told there at once, the road goes on as at the keyboard (the
// refusal's screen takes one key), and the code at Q says something was refused.
TEST_F(ScriptedBinaryTest, ARefusalIsToldOnStandardErrorAndEndsTheRunWithOne) {
  std::vector<std::vector<uint8_t>> depth(40, std::vector<uint8_t>(64)), pattern(8, std::vector<uint8_t>(32));
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 64; ++x) depth[y][x] = static_cast<uint8_t>(x / 16);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 32; ++x) pattern[y][x] = static_cast<uint8_t>(x * 7 + y * 13);
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  const std::string road = "H0\rOx";  // mode 0, the pattern's palette, write
  struct Case {
    const char* Name;
    std::function<void()> Prepare;
    std::string Keys;
    int Code;
    const char* Told;  // on standard error; nullptr: nothing at all
    bool Written;      // a new HIDDEN.BMP
  } cases[] = {
      {"a good H", [] {}, road + "Q", 0, nullptr, true},
      {"a PNG named as the depth map",
       [] {
         std::string made;
         ASSERT_TRUE(RunCommand("convert -size 40x20 gradient: png:MINE.BMP", made)) << "ImageMagick made no PNG";
       },
       "CIMINE.BMP\r" + road + "Q", 1, "veltor: Not done: MINE.BMP is a PNG picture", false},
      {"a 24-bit BMP",
       [] { WriteFileBytes("MINE.BMP", MakeBmp({.BitCount = 24, .Width = 4, .Height = 2, .PaletteEntries = 0,
                                                 .Pixels = std::vector<uint8_t>(24, 9)})); },
       "CIMINE.BMP\r" + road + "Q", 1, "veltor: Not done: MINE.BMP", false},
      {"a socket as the input", [] { MakeSocket("SOCK.BMP"); }, "CISOCK.BMP\r" + road + "Q", 1,
       "veltor: Not done: SOCK.BMP is not a regular file", false},
      {"a named pipe as the output",
       [] {
         std::filesystem::remove("HIDDEN.BMP");
         ASSERT_EQ(mkfifo("HIDDEN.BMP", 0644), 0);
       },
       road + "Q", 1, "veltor: Not done: HIDDEN.BMP is not a regular file", false},
      {"a refusal, then a good H", [] { MakeSocket("SOCK.BMP"); },
       "CISOCK.BMP\rH" "x" "CITORUS.BMP\r" + road + "Q", 1, "veltor: Not done: SOCK.BMP", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const auto& entry : std::filesystem::directory_iterator(Folder)) std::filesystem::remove_all(entry);
    WriteFileBytes("TORUS.BMP", MakeBmp8(depth));
    WriteFileBytes("PT1.BMP", MakeBmp8(pattern));
    WriteFileBytes("HIDDEN.BMP", old);
    c.Prepare();
    Result r = Run(c.Keys);
    EXPECT_EQ(r.Code, c.Code) << r.Err;
    if (c.Told) {
      EXPECT_EQ(r.Err.rfind(c.Told, 0), 0u) << r.Err;
      EXPECT_EQ(CountLines(r.Err), 1) << r.Err;
    } else {
      EXPECT_EQ(r.Err, "");
    }
    if (std::string(c.Name) == "a named pipe as the output") {
      EXPECT_TRUE(IsFifo("HIDDEN.BMP")) << "the pipe was replaced";
    } else if (c.Written) {
      const std::vector<uint8_t> made = ReadFileBytes("HIDDEN.BMP");
      ASSERT_GE(made.size(), 54u);
      EXPECT_EQ(made.size(), 54u + 1024u + 64u * 40u);
    } else {
      EXPECT_EQ(ReadFileBytes("HIDDEN.BMP"), old) << "the old output was touched";
    }
    // The keys after the refusal's one went to the menu as at the keyboard: the run ended at Q.
    EXPECT_NE(r.Out.find("(Q)uit"), std::string::npos) << r.Out;
  }
}

// Typed Escape is a key of its own in piped keys: at a name prompt it is passed
// over, and the letter after it is kept.
TEST_F(ScriptedBinaryTest, EscapeThenALetterInPipedKeysKeepsTheLetter) {
  WritePatternFile("PT1.BMP", 100);
  Result r = Run("CIAB\x1bTORUS.BMP\rq");
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Out.find("Input: ABTORUS.BMP "), std::string::npos) << r.Out;
}

// Runs of the binary, one in each folder, released at the same moment: each
// child waits on a pipe that the parent closes once all of them are there.
static void RunTogether(const std::vector<std::string>& folders, const std::string& keysFile) {
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> children;
  for (const std::string& folder : folders) {
    const pid_t child = fork();
    if (child == 0) {
      close(gate[1]);
      const int keys = open(keysFile.c_str(), O_RDONLY), nowhere = open("/dev/null", O_WRONLY);
      if (keys < 0 || nowhere < 0 || chdir(folder.c_str()) != 0) _exit(126);
      dup2(keys, 0), dup2(nowhere, 1), dup2(nowhere, 2);
      char byte;
      (void)!read(gate[0], &byte, 1);  // returns at the end of the pipe, for every child at once
      execl(VELTOR_BINARY, VELTOR_BINARY, static_cast<char*>(nullptr));
      _exit(127);
    }
    children.push_back(child);
  }
  close(gate[0]);
  close(gate[1]);
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
}

TEST_F(ScriptedBinaryTest, RunsStartedTogetherMakeDifferentRandomFiles) {
  constexpr int Runs = 16;
  const std::string keys = "GP2\rq";
  WriteFileBytes("KEYS", std::vector<uint8_t>(keys.begin(), keys.end()));
  std::vector<std::string> folders;
  for (int i = 0; i < Runs; ++i) {
    folders.push_back(Folder + "/run" + std::to_string(i));
    std::filesystem::create_directory(folders.back());
    std::filesystem::current_path(folders.back());
    WritePatternFile("PT1.BMP", 100);
    std::filesystem::current_path(Folder);
  }
  RunTogether(folders, Folder + "/KEYS");
  std::set<std::vector<uint8_t>> patterns;
  for (const std::string& folder : folders) {
    const std::vector<uint8_t> made = ReadFileBytes(folder + "/PTVELTOR.BMP");
    EXPECT_EQ(made.size(), 11078u) << folder;
    patterns.insert(made);
  }
  EXPECT_EQ(patterns.size(), size_t{Runs});
}

// A scripted run has no speaker, no window and no terminal pictures: the loader's
// own log of the files it maps shows that their libraries never come in, through
// a whole H with its beeps included.
TEST_F(ScriptedBinaryTest, ARunLoadsNoLibraryOfTheSoundTheWindowOrTheTerminalPictures) {
  WritePatternFile("PT1.BMP", 100);
  WriteFileBytes("TORUS.BMP", MakeBmp8(std::vector<std::vector<uint8_t>>(40, std::vector<uint8_t>(120, 9))));
  setenv("LD_DEBUG", "files", 1);
  const Result quit = Run("q"), hide = Run("h0\rxq");
  unsetenv("LD_DEBUG");
  for (const Result& r : {quit, hide}) {
    EXPECT_EQ(r.Code, 0) << r.Err;
    EXPECT_NE(r.Err.find("file=libstdc++.so.6"), std::string::npos) << "no loader log:\n" << r.Err;
    for (const char* library : {"libSDL2", "libchafa", "libglib", "libpulse", "libX11", "libwayland"})
      EXPECT_EQ(r.Err.find(library), std::string::npos) << library << " was loaded:\n" << r.Err;
  }
  EXPECT_EQ(ReadFileBytes("HIDDEN.BMP").size(), 1078u + 120 * 40);
}
