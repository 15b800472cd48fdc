// The terminal binary loads SDL (for the speaker) and libchafa (for what the
// terminal shows) only when it first needs them, so a run that needs neither
// never pays for loading them. Each case runs in a fresh process of its own.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "frontends/speaker/Speaker.h"
#include "frontends/terminal/TerminalBuilders.h"

namespace {

bool Loaded(const char* library) { return dlopen(library, RTLD_NOW | RTLD_NOLOAD) != nullptr; }

// 0 when the library was absent before the call and present after it.
int LoadedOnlyBy(const char* library, bool (*call)()) {
  if (Loaded(library)) return 1;
  if (!call()) return 2;
  return Loaded(library) ? 0 : 3;
}

bool SoundATone() {
  setenv("SDL_AUDIODRIVER", "dummy", 1);  // a card that takes the tone wherever the test runs
  const bool sounded = SpeakerTone(550);
  SpeakerWait(10);
  SpeakerSilence();
  SpeakerClose();
  return sounded;
}

bool AskWhatTheTerminalShows() {
  char term[] = "TERM=xterm-kitty";
  char* environment[] = {term, nullptr};
  return OfferedPictureMode(environment) == PictureKitty;
}

class LazyLibraries : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }  // a fresh process, not a fork
};

TEST_F(LazyLibraries, SdlComesWithTheFirstTone) {
  EXPECT_EXIT(std::_Exit(LoadedOnlyBy("libSDL2-2.0.so.0", SoundATone)), ::testing::ExitedWithCode(0), "");
}

TEST_F(LazyLibraries, ChafaComesWithTheFirstLookAtTheTerminal) {
  EXPECT_EXIT(std::_Exit(LoadedOnlyBy("libchafa.so.0", AskWhatTheTerminalShows)), ::testing::ExitedWithCode(0), "");
}

}  // namespace
