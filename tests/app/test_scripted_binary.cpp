// The real binary with keys from standard input, as scripts and CI run it.
#include <fcntl.h>
#include <gtest/gtest.h>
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

TEST_F(ScriptedBinaryTest, HelpAndVersionAnswerAtOnceOtherArgumentsAreIgnored) {
  WritePatternFile("PT1.BMP", 100);
  struct Case {
    const char* Arguments;
    const char* Shows;  // on standard output
  } cases[] = {{"--help", "The manual: man veltor, and VELTOR.DOC"},
               {"--version", "veltor 1.0\n"},
               {"somefile --help", "Keys at the main menu"},
               {"-x TORUS.BMP", "See the file VELTOR.DOC for more information"}};  // the menu, as without
  for (const Case& c : cases) {
    Result r = Run("q", c.Arguments);
    EXPECT_EQ(r.Code, 0) << c.Arguments;
    EXPECT_NE(r.Out.find(c.Shows), std::string::npos) << c.Arguments << ":\n" << r.Out;
    EXPECT_EQ(r.Err, "") << c.Arguments;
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
