// The terminal binary loads SDL (for the speaker) and libchafa (for what the
// terminal shows) only when it first needs them, so a run that needs neither
// never pays for loading them. Each case runs in a fresh process of its own.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "frontends/loader/LazyLibrary.h"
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

using TestCall = int (*)();

// A library is whole or absent: lacking one call, none of its calls is handed out.
TEST(LazyLibrary, ALibraryLackingACallIsAbsentAsAMissingOneIs) {
  struct Case {
    const char* Name;
    const char* Library;
    const char* Second;  // the second call asked for
    bool Loaded;
  } cases[] = {{"every call there", VELTOR_TEST_CALLS, "TestTwo", true},
               {"one call lacking", VELTOR_TEST_CALLS, "TestThree", false},
               {"no such library", "libveltor-none.so.0", "TestTwo", false}};
  for (const Case& c : cases) {
    LazyLibrary library = {c.Library};
    TestCall one = nullptr, second = nullptr;
    EXPECT_EQ(LoadLazyLibrary(library, LibraryCall{"TestOne", one}, LibraryCall{c.Second, second}), c.Loaded) << c.Name;
    EXPECT_EQ(library.State, c.Loaded ? LazyLibrary::Loaded : LazyLibrary::Absent) << c.Name;
    if (c.Loaded) {
      ASSERT_TRUE(one && second) << c.Name;
      EXPECT_EQ(one() * 10 + second(), 12) << c.Name;
    } else {
      EXPECT_EQ(one, nullptr) << c.Name << ": a call of a library taken as absent";
      EXPECT_EQ(second, nullptr) << c.Name;
    }
  }
}

}  // namespace
