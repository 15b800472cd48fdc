// The real binary on a pseudo-terminal that never answers: start-up sends the
// queries, gives up on them, and falls back to what the terminal database says of
// TERM; keys typed meanwhile are not lost.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

#include "frontends/terminal/TerminalBuilders.h"

using Clock = std::chrono::steady_clock;

class SilentTerminal : public ::testing::Test {
 protected:
  // Starts the binary in the start-up files' folder with the given TERM on a
  // 100 x 40 terminal of 10 x 20 pixel cells.
  void Start(const char* term) {
    winsize size = {40, 100, 1000, 800};
    Child = forkpty(&Master, nullptr, nullptr, &size);
    ASSERT_GE(Child, 0);
    if (Child == 0) {
      std::filesystem::current_path(std::filesystem::path(VELTOR_BINARY).parent_path() / "work");
      setenv("TERM", term, 1);
      execl(VELTOR_BINARY, VELTOR_BINARY, nullptr);
      _exit(127);
    }
  }
  void TearDown() override {
    if (Child > 0) kill(Child, SIGKILL), waitpid(Child, nullptr, 0);
    if (Master >= 0) close(Master);
  }
  // Reads the output until it holds the text; false when the output ends first
  // (or after a generous while: the test never judges how long anything takes).
  bool ReadUntil(const std::string& text) {
    Clock::time_point giveUp = Clock::now() + std::chrono::seconds(20);
    while (Output.find(text) == std::string::npos) {
      if (Clock::now() > giveUp) return false;
      pollfd watched = {Master, POLLIN, 0};
      if (poll(&watched, 1, 100) <= 0) continue;
      char chunk[65536];
      ssize_t got = read(Master, chunk, sizeof chunk);
      if (got <= 0) return false;
      Output.append(chunk, static_cast<size_t>(got));
    }
    return true;
  }
  void Type(const std::string& keys) { ASSERT_EQ(write(Master, keys.data(), keys.size()), ssize_t(keys.size())); }
  int ExitCode() {
    int status = 0;
    waitpid(Child, &status, 0);
    Child = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  pid_t Child = -1;
  int Master = -1;
  std::string Output;
};

TEST_F(SilentTerminal, StartUpFallsBackToTheDatabaseAndKeepsTheKeysTypedMeanwhile) {
  const std::pair<const char*, PictureMode> cases[] = {{"foot", PictureSixels}, {"xterm", PictureSymbols}};
  for (const auto& [term, expected] : cases) {
    Output.clear();
    Start(term);
    ASSERT_TRUE(ReadUntil(TerminalQueries)) << term << ": no queries";
    // Only the title is kept before them: tmux takes the kitty query for a title.
    EXPECT_EQ(Output.rfind(std::string(PushTitle) + TerminalQueries, 0), 0u)
        << term << ": the title kept, then the queries, before anything else";
    Type("di2\r");  // typed while start-up still waits for answers
    Clock::time_point asked = Clock::now();
    ASSERT_TRUE(ReadUntil("\x1b[?2026h")) << term << ": no menu";
    std::printf("TERM=%s: the menu came %lld ms after the queries\n", term,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count()));
    if (expected == PictureSixels)
      EXPECT_TRUE(ReadUntil("\x1bP0;1q\"1;1;640;480")) << term << ": no sixel picture";
    else
      EXPECT_TRUE(ReadUntil("\xe2\x96")) << term << ": no block symbols";  // U+2580..U+259F
    if (expected == PictureSymbols) {
      EXPECT_EQ(Output.find("\x1bP"), std::string::npos) << term << ": sixels";
    }
    Type("xq");
    ReadUntil("the output's end");  // read on until the binary has gone
    EXPECT_EQ(ExitCode(), 0) << term;
    close(Master), Master = -1;
  }
}
