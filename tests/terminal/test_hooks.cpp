// The terminal's device hooks on files and pipes in place of a terminal: what a
// present writes, how keys and signals come in.
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <cstdio>
#include <string>
#include <thread>

#include "frontends/terminal/TerminalDevice.h"
#include "pc/BesideScreen.h"
#include "pc/Device.h"
#include "pc/GraphicsKernel.h"
#include "pc/Keyboard.h"
#include "pc/RunError.h"
#include "support/TestSupport.h"
#include "pc/TextScreen.h"

// Presents go to a temporary file; Written() gives what came since the last call.
class TerminalHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    // The device, graphics and text screen are global to the process, so each test starts by
    // resetting them, before the output is pointed at the file.
    PcResetDevice();
    GkReset();
    TsReset();
    File = std::tmpfile();
    ASSERT_NE(File, nullptr);
    TerminalUseOutput(fileno(File), {80, 25, 0, 0}, PictureSymbols);
  }
  void TearDown() override {
    // A test may end with graphics still open, also when an assertion cut it short.
    if (Graphics.Open) GkCloseGraph();
    GkReset();
    ReleasePictureCanvas();
    // Output goes back to standard output before the file is closed, so the device is not left
    // with a closed descriptor.
    TerminalUseOutput(STDOUT_FILENO, {80, 25, 0, 0}, PictureSymbols);
    std::fclose(File);
  }
  std::string Written() {
    std::string bytes;
    char chunk[65536];
    ssize_t got;
    // pread leaves the file offset alone. The device writes through the same descriptor, and
    // moving the offset here would shift where its next bytes land.
    while ((got = pread(fileno(File), chunk, sizeof chunk, static_cast<off_t>(ReadSoFar))) > 0) {
      bytes.append(chunk, static_cast<size_t>(got));
      ReadSoFar += static_cast<size_t>(got);
    }
    return bytes;
  }
  static bool Has(const std::string& bytes, const std::string& part) { return bytes.find(part) != std::string::npos; }
  // rfind from position 0 can match only at the start, so the rest of the bytes are not searched.
  static bool StartsWith(const std::string& bytes, const std::string& part) { return bytes.rfind(part, 0) == 0; }
  static bool EndsWith(const std::string& bytes, const std::string& part) {
    return bytes.size() >= part.size() && bytes.compare(bytes.size() - part.size(), part.size(), part) == 0;
  }
  void OpenGraphicsMode0() {
    GkInstallUserDriver("SVGA256", [] { return int16_t{0}; });
    int16_t driver = GraphicsDetect, mode = 0;
    GkInitGraph(driver, mode);
    // The tests announce the switch to the terminal side themselves, here with true and after
    // GkCloseGraph with false.
    TerminalGraphicsChanged(true);
  }
  std::FILE* File = nullptr;
  // How far Written() has read; the next call goes on from here.
  size_t ReadSoFar = 0;
};

TEST_F(TerminalHooks, TheFirstPresentClearsThenOnlyChangesAreSent) {
  TsSetColor(15), TsWrite("(Q)uit");
  TerminalPresent();
  std::string first = Written();
  // The order matters: the update begins and the cursor is hidden before the colours are reset and
  // the screen is cleared.
  EXPECT_TRUE(StartsWith(first, "\x1b[?2026h\x1b[?25l\x1b[0m\x1b[H\x1b[2J")) << first;
  EXPECT_TRUE(Has(first, "\x1b[97m(Q)uit")) << first;
  TerminalPresent();
  EXPECT_EQ(Written(), "") << "nothing changed, nothing sent";
  // Rewrites the Q of "(Q)uit" in place, so a single cell differs and "uit" must not be sent
  // again.
  TsGotoXY(2, 1), TsWrite("q");
  EXPECT_EQ(Written(), "") << "nothing is sent before a present";
  TerminalPresent();
  std::string change = Written();
  EXPECT_FALSE(Has(change, "\x1b[2J")) << "no clear for a change";
  EXPECT_TRUE(Has(change, "q")) << change;
  EXPECT_FALSE(Has(change, "uit")) << change;
}

TEST_F(TerminalHooks, ASmallTerminalGetsTheNoteOnceAndTheScreenWhenLargeEnough) {
  TerminalUseOutput(fileno(File), {79, 30, 0, 0}, PictureSymbols);
  TsWrite("menu");
  TerminalPresent();
  std::string note = Written();
  EXPECT_TRUE(Has(note, "80 x 24")) << note;
  EXPECT_FALSE(Has(note, "menu"));
  TsWrite(" more");
  TerminalPresent();
  EXPECT_EQ(Written(), "");
  OpenGraphicsMode0();
  TerminalPresent();
  EXPECT_FALSE(Has(Written(), "80 x 24")) << "the picture fits any terminal";
  GkCloseGraph();
  TerminalGraphicsChanged(false);
  TerminalPresent();
  EXPECT_TRUE(Has(Written(), "80 x 24")) << "the note again after the picture";
  TerminalUseOutput(fileno(File), {80, 25, 0, 0}, PictureSymbols);
  TerminalPresent();
  std::string screen = Written();
  EXPECT_TRUE(Has(screen, "\x1b[2J")) << "drawn anew after a clear";
  EXPECT_TRUE(Has(screen, "menu") && Has(screen, "more")) << screen;
}

TEST_F(TerminalHooks, GraphicsIsDrawnAfterAClearAndTheTextScreenAgainAfterIt) {
  TsWrite("Mode?");
  TerminalPresent();
  // Drops the bytes of the text screen, so that the next call returns the picture alone.
  Written();
  OpenGraphicsMode0();
  // Colour 15 fills the area from (0, 0) to (319, 199), which must come out as 255;255;255.
  GkSetFillStyleSolid(15), GkBar(0, 0, 319, 199);
  TerminalPresent();
  std::string picture = Written();
  EXPECT_TRUE(StartsWith(picture, "\x1b[?2026h\x1b[?25l\x1b[0m\x1b[H\x1b[2J")) << "cursor hidden, cleared";
  EXPECT_TRUE(Has(picture, "38;2;255;255;255")) << "white through the default palette";
  TerminalPresent();
  EXPECT_EQ(Written(), "") << "an unchanged picture is not sent again";
  GkCloseGraph();
  TerminalGraphicsChanged(false);
  TerminalPresent();
  std::string text = Written();
  EXPECT_TRUE(StartsWith(text, "\x1b[?2026h\x1b[?25l\x1b[0m\x1b[H\x1b[2J")) << text.substr(0, 40);
  EXPECT_TRUE(EndsWith(text, "\x1b[?25h\x1b[?2026l")) << "the cursor back once the text is drawn";
  EXPECT_TRUE(Has(text, "Mode?")) << "the whole text screen again";
}

// Terminals that know synchronized updates show each present whole, never a cleared
// screen or half a picture; and the cursor never runs through the cells being written.
TEST_F(TerminalHooks, EachPresentIsOneUpdateWithTheCursorHiddenWhileDrawing) {
  const std::string begin = "\x1b[?2026h", end = "\x1b[?2026l", hide = "\x1b[?25l", show = "\x1b[?25h";
  // The steps run in order on one screen, each building on the state the previous one left. Text
  // says whether the text screen is showing after the change, and with it whether the cursor has
  // to come back.
  struct Step {
    const char* Name;
    std::function<void()> Change;
    bool Text;
  };
  const Step steps[] = {
      {"the first text screen", [] { TsWrite("Main menu"); }, true},
      {"one changed cell", [] { TsGotoXY(1, 1), TsWrite("X"); }, true},
      {"the cursor alone", [] { TsGotoXY(5, 5); }, true},
      {"graphics opened", [this] { OpenGraphicsMode0(); }, false},
      {"a drawing", [] { GkSetFillStyleSolid(15), GkBar(0, 0, 9, 9); }, false},
      {"graphics closed", [] { GkCloseGraph(), TerminalGraphicsChanged(false); }, true},
  };
  for (const Step& step : steps) {
    step.Change();
    TerminalPresent();
    std::string bytes = Written();
    // A text step must hide the cursor right after the update begins. For a picture only the
    // beginning of the update is fixed, as the cursor may be hidden already.
    ASSERT_TRUE(StartsWith(bytes, step.Text ? begin + hide : begin)) << step.Name << ": " << bytes.substr(0, 40);
    EXPECT_TRUE(EndsWith(bytes, end)) << step.Name;
    // The search starts at 1 to pass over the beginning already checked, so a hit would be a
    // second update. In the next check the first end found must also be the last bytes, which
    // leaves room for one end only.
    EXPECT_EQ(bytes.find(begin, 1), std::string::npos) << step.Name;
    EXPECT_EQ(bytes.find(end), bytes.size() - end.size()) << step.Name;
    size_t shown = bytes.find(show);
    // The first place where the cursor is shown must lie directly before the end of the update, so
    // it cannot appear earlier among the cells.
    if (step.Text)
      EXPECT_EQ(shown, bytes.size() - show.size() - end.size()) << step.Name << ": the cursor is shown only at the end";
    else
      EXPECT_EQ(shown, std::string::npos) << step.Name << ": no cursor over the picture";
  }
}

// A terminal holds back only so much of a synchronized update: kitty's image data
// goes ahead of the update, which then only shows it; a large sixel frame goes
// without one; every update begun is ended.
TEST_F(TerminalHooks, PixelFramesKeepTheUpdateWithinWhatTheTerminalBuffers) {
  const std::string begin = "\x1b[?2026h", end = "\x1b[?2026l";
  GkInstallUserDriver("SVGA256", [] { return int16_t{2}; });
  int16_t driver = GraphicsDetect, mode = 2;
  GkInitGraph(driver, mode);
  // The cast keeps the low 8 bits, so neighbouring pixels differ: (0, 20) gives 260, stored as 4.
  // The varied picture makes the frame large, which the size check below depends on.
  for (int y = 0; y < Graphics.Height; ++y)
    for (int x = 0; x < Graphics.Width; ++x) GkPutPixel(x, y, static_cast<uint8_t>(x * 7 + y * 13));
  for (PictureMode offered : {PictureKitty, PictureSixels}) {
    TerminalUseOutput(fileno(File), {100, 40, 1000, 800}, offered);
    TerminalGraphicsChanged(true);
    TerminalPresent();
    std::string bytes = Written();
    // Guards the test itself: with a small frame the checks below would say nothing about large
    // ones.
    ASSERT_GT(bytes.size(), 500000u) << offered;
    size_t opened = bytes.find(begin);
    if (offered == PictureKitty) {
      // A clear frees kitty's images not yet placed: the first frame clears before its image data.
      size_t cleared = bytes.find("\x1b[2J"), data = bytes.find("\x1b_Ga=t,");
      // If a sequence were missing, find would give npos, the largest value. The chain of
      // comparisons up to the check of opened thus also proves that the clear and the data are
      // there.
      EXPECT_LT(cleared, data) << "the clear before the image data";
      EXPECT_LT(data, opened) << "the image data before the update";
      EXPECT_EQ(bytes.find("\x1b[2J", data), std::string::npos) << "no clear after the image data";
      ASSERT_NE(opened, std::string::npos);
      EXPECT_TRUE(EndsWith(bytes, end));
      // Counts from the beginning of the update to the end of the output, so image data slipping
      // into it would go far past 1024 bytes.
      EXPECT_LT(bytes.size() - opened, 1024u) << "the update only places the image";
    } else {
      EXPECT_EQ(opened, std::string::npos) << "too large a sixel frame for an update";
      EXPECT_EQ(bytes.find(end), std::string::npos) << "no update ended that was not begun";
    }
  }
}

// The program's hint shows beside the PC's screen when the terminal has room, and
// a change of it alone is presented; the PC's cells stay as they are.
TEST_F(TerminalHooks, TheHintIsPresentedOutsideTheScreenWhenThereIsRoom) {
  TsWrite("menu");
  // 100 x 30 leaves rows below the 25 of the screen; the hint is expected on row 26, the first of
  // them.
  TerminalUseOutput(fileno(File), {100, 30, 0, 0}, PictureSymbols);
  PcSetHint("HIDDEN.BMP 640x480 written, palette: file palette");
  TerminalPresent();
  std::string first = Written();
  EXPECT_TRUE(Has(first, "\x1b[26;1H\x1b[0;2mHIDDEN.BMP 640x480 written, palette: file palette")) << first;
  PcSetHint("");
  TerminalPresent();
  std::string cleared = Written();
  // With an empty hint the style is followed at once by a reset and an erase to the end of the
  // line, which removes the old text.
  EXPECT_TRUE(Has(cleared, "\x1b[26;1H\x1b[0;2m\x1b[0m\x1b[K")) << "the row erased: " << cleared;
  EXPECT_FALSE(Has(cleared, "menu")) << "the screen's cells are not sent again";
  // At exactly 80 x 25 there is no row 26, so the title is the only place left for the hint.
  TerminalUseOutput(fileno(File), {80, 25, 0, 0}, PictureSymbols);
  PcSetHint("0-8 random palette");
  TerminalPresent();
  std::string small = Written();
  EXPECT_FALSE(Has(small, "\x1b[0;2m0-8")) << "no status line at exactly 80 x 25: " << small;
  EXPECT_TRUE(Has(small, "\x1b]2;veltor - 0-8 random palette\x1b\\")) << "the title says it there too: " << small;
}

// The title follows the hint from the first present on, and the terminal's own
// title is kept to be given back: pushed once, before the first title is set.
TEST_F(TerminalHooks, TheTitleSaysWhatTheHintSays) {
  const std::string push = "\x1b[22;0t";
  TerminalPresent();
  std::string first = Written();
  EXPECT_TRUE(Has(first, push + "\x1b]2;veltor\x1b\\")) << "pushed, then the name alone: " << first;
  // Names are in code page 437: the title takes them in UTF-8 (a lone 0x82 is no UTF-8).
  const char* hints[] = {"HIDDEN.BMP 640x480 written, palette: random palette 3", "a\x1b[2Jb", "\x82T\x82.BMP written",
                         ""};
  const char* titles[] = {"veltor - HIDDEN.BMP 640x480 written, palette: random palette 3", "veltor - a [2Jb",
                          "veltor - \xc3\xa9T\xc3\xa9.BMP written", "veltor"};
  for (int i = 0; i < 4; ++i) {
    PcSetHint(hints[i]);
    TerminalPresent();
    std::string bytes = Written();
    EXPECT_TRUE(Has(bytes, std::string("\x1b]2;") + titles[i] + "\x1b\\")) << i << ": " << bytes;
    EXPECT_FALSE(Has(bytes, push)) << "pushed only once";
  }
  TerminalPresent();
  EXPECT_FALSE(Has(Written(), "\x1b]2;")) << "an unchanged hint sends no title";
}

// Under a picture the rows kept for the keys say the hint, and, only while a key
// is awaited for a question that names none, that any key will do.
TEST_F(TerminalHooks, ThePictureKeysSayAnyKeyOnlyWhileAKeyIsAwaited) {
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  const int savedInput = dup(STDIN_FILENO);
  dup2(keys[0], STDIN_FILENO);
  OpenGraphicsMode0();
  PcSetHint("VELTOR.BMP 320x200 written");
  TerminalPresent();
  const std::string drawn = Written();
  EXPECT_TRUE(Has(drawn, "VELTOR.BMP 320x200 written")) << "the hint under the picture: " << drawn;
  const struct {
    const char* Name;
    const char* QuestionKeys;
    bool AnyKey;
  } waits[] = {{"a wait that names no keys", "", true}, {"a question with keys", "T Torus", false}};
  for (const auto& wait : waits) {
    PcSetKeys(wait.QuestionKeys);
    ASSERT_EQ(write(keys[1], "x", 1), 1);
    ASSERT_TRUE(TerminalWaitForKeys()) << wait.Name;
    KbClear();
    EXPECT_EQ(Has(Written(), "written  press any key"), wait.AnyKey) << wait.Name;
    TerminalPresent();  // after the key, drawing on: the hint alone again
    const std::string after = Written();
    EXPECT_FALSE(Has(after, "press any key")) << wait.Name << ": " << after;
    EXPECT_EQ(Has(after, "VELTOR.BMP 320x200 written"), wait.AnyKey) << wait.Name << ": " << after;
  }
  PcSetKeys("");
  dup2(savedInput, STDIN_FILENO);
  close(savedInput), close(keys[0]), close(keys[1]);
}

TEST_F(TerminalHooks, KittyImagesAreDeletedWhenTheScreenIsCleared) {
  // The delete must follow the clear directly, as the clear is expected to go with a command that
  // removes kitty's images.
  TerminalUseOutput(fileno(File), {80, 25, 0, 0}, PictureKitty);
  TerminalPresent();
  EXPECT_TRUE(Has(Written(), "\x1b[2J\x1b_Ga=d\x1b\\"));
}

TEST_F(TerminalHooks, AStoppingSignalEndsTheDrawingAtItsNextFramePoint) {
  // The codes are 128 plus the signal number: 128 + 15 = 143, 128 + 1 = 129 and 128 + 2 = 130.
  const std::pair<int, int> cases[] = {{SIGTERM, 143}, {SIGHUP, 129}, {SIGINT, 130}};
  // The threadsafe style runs the statement in a freshly started test process, so the signal
  // handling set up there does not reach the other tests. A frame point that does not stop leads
  // to exit code 0, which fails the case.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const auto& [signal, code] : cases) {
    EXPECT_EXIT(
        {
          StartSignalWatch();
          TerminalFramePoint();  // nothing recorded yet: drawing goes on
          std::raise(signal);
          try {
            TerminalFramePoint();
          } catch (const ProgramStop& stop) {
            _exit(stop.Code);
          }
          _exit(0);
        },
        ::testing::ExitedWithCode(code), "")
        << signal;
  }
}

// Keys through a pipe in place of the terminal.
class TerminalKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    KbClear();
    ASSERT_EQ(pipe(Pipe), 0);
    // The real standard input is kept under another descriptor, because dup2 closes 0 before
    // putting the pipe there.
    SavedInput = dup(STDIN_FILENO);
    dup2(Pipe[0], STDIN_FILENO);
  }
  void TearDown() override {
    // Restoring standard input also closes the copy of the pipe's read end; Pipe[0] is closed
    // separately below.
    dup2(SavedInput, STDIN_FILENO);
    close(SavedInput);
    close(Pipe[0]);
    if (Pipe[1] >= 0) close(Pipe[1]);
    KbClear();
  }
  // Nobody reads during the write, so the bytes must fit into the pipe's own buffer; the longest
  // burst here is 379 bytes.
  void Type(const std::string& bytes) { ASSERT_EQ(write(Pipe[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // The -1 keeps TearDown from closing the descriptor a second time. Input ends for the reader
  // because no other write end is open.
  void EndInput() { close(Pipe[1]), Pipe[1] = -1; }
  // Empties the key queue as it reads, so a second call gives only keys that came in since.
  std::vector<int> Queued() {
    std::vector<int> keys;
    while (!KbEmpty()) keys.push_back(KbPop());
    return keys;
  }
  int Pipe[2] = {-1, -1};
  int SavedInput = -1;
};

TEST_F(TerminalKeys, ASequenceIsOneKeyAndTheKeysAfterItFollow) {
  // Four bytes make two keys: the three of the arrow sequence count as one without a character,
  // and q stays a key of its own.
  Type("\x1b[Aq");
  ASSERT_TRUE(TerminalWaitForKeys());
  EXPECT_EQ(Queued(), (std::vector<int>{KeyNoCharacter, 'q'}));
}

TEST_F(TerminalKeys, ALoneEscapeIsEscapeOnceNothingFollows) {
  // The write end stays open, so no end of input helps: the wait itself has to decide that no more
  // bytes belong to the escape.
  Type("\x1b");
  ASSERT_TRUE(TerminalWaitForKeys());
  EXPECT_EQ(Queued(), (std::vector<int>{KeyEscape}));
}

TEST_F(TerminalKeys, CtrlCStopsTheProgramWithTheInterruptCode) {
  Type("a\x03");
  ProgramStop stop = StopOf([&] { TerminalWaitForKeys(); });
  EXPECT_EQ(stop.Code, 130);
}

TEST_F(TerminalKeys, TheEndOfInputAfterTheLastKeysIsAHangUp) {
  Type("x");
  EndInput();
  ASSERT_TRUE(TerminalWaitForKeys());
  EXPECT_EQ(Queued(), (std::vector<int>{'x'}));
  // The first wait hands over x as usual; only the next one, with nothing left to read, reports
  // the hang-up, 128 + 1 = 129.
  ProgramStop stop = StopOf([&] { TerminalWaitForKeys(); });
  EXPECT_EQ(stop.Code, 128 + SIGHUP);
}

// More sequences at once than the input buffer holds: none is cut in two.
TEST_F(TerminalKeys, ABurstOfSequencesLongerThanTheBufferStaysWholeKeys) {
  // The burst has 2 + 85 * 3 + 40 * 3 + 2 = 379 bytes but only 2 + 85 + 40 + 2 = 129 keys. A
  // sequence cut in two would show up as extra or different keys.
  std::string burst = "xx";
  for (int i = 0; i < 85; ++i) burst += "\x1b[A";
  for (int i = 0; i < 40; ++i) burst += "\x1bOP";
  burst += "yz";
  Type(burst);
  std::vector<int> keys;
  // One wait need not bring in the whole burst, so waits go on until 129 keys are there, with the
  // queue emptied after each.
  while (keys.size() < 2 + 85 + 40 + 2) {
    ASSERT_TRUE(TerminalWaitForKeys());
    for (int key : Queued()) keys.push_back(key);
  }
  std::vector<int> expected = {'x', 'x'};
  // The 85 arrows and 40 "\x1bOP" sequences all come in as the same key without a character, hence
  // 125 of them in a row.
  expected.insert(expected.end(), 125, KeyNoCharacter);
  expected.insert(expected.end(), {'y', 'z'});
  EXPECT_EQ(keys, expected);
}

TEST_F(TerminalKeys, ASignalWakesTheWaitAndStopsIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        alarm(10);  // a wait that never wakes dies of the alarm, not of the expected code
        StartSignalWatch();
        std::thread later([] {
          // The 20 ms give the main thread time to enter the wait, so that the signal has to wake
          // it and is not simply found there beforehand.
          usleep(20000);
          kill(getpid(), SIGTERM);
        });
        later.detach();
        try {
          TerminalWaitForKeys();
        } catch (const ProgramStop& stop) {
          // _exit ends the process without waiting for the detached thread. The expected 143 is
          // 128 + 15; a wait that returns normally would end with 0.
          _exit(stop.Code);
        }
        _exit(0);
      },
      ::testing::ExitedWithCode(143), "");
}

// A stop (Ctrl-Z, SIGTSTP) and a continue are only recorded, each answered once
// at the next wait or frame point; other signals still stop the program.
TEST(TerminalSignals, StopAndContinueWaitForTheNextWait) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Without the watch the raised SIGTSTP would suspend this process. Exit codes 1 to 3 name the
  // step that failed, and the third call proves that a recorded change is handed out once and then
  // gone.
  EXPECT_EXIT(
      {
        StartSignalWatch();
        std::raise(SIGTSTP);
        if (TakeTerminalChange() != WaitSuspended) _exit(1);
        std::raise(SIGCONT);
        if (TakeTerminalChange() != WaitContinued) _exit(2);
        if (TakeTerminalChange() != WaitDone) _exit(3);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Raw keys on a pseudo-terminal: no echo and no line editing, Ctrl-C a byte, and
// the suspend key still the terminal's own, as the modes found had it.
TEST(TerminalSignals, RawKeysLeaveOnlyTheSuspendKeyToTheTerminal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Each exit code names the check that failed. ISIG must stay on for the suspend key to work, so
  // the interrupt and quit keys are switched off one by one; NOFLSH keeps typed keys from being
  // thrown away when a signal key is pressed. After RunUndoSteps the local flags and the interrupt
  // key must be as they were found.
  EXPECT_EXIT(
      {
        int master = -1;
        int slave = -1;
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) _exit(10);
        dup2(slave, STDIN_FILENO);
        termios before{};
        tcgetattr(STDIN_FILENO, &before);
        if (!StartRawKeyboard()) _exit(11);
        termios raw{};
        tcgetattr(STDIN_FILENO, &raw);
        if (raw.c_lflag & (ECHO | ICANON)) _exit(1);
        if (!(raw.c_lflag & ISIG) || !(raw.c_lflag & NOFLSH)) _exit(2);
        if (raw.c_cc[VINTR] != _POSIX_VDISABLE || raw.c_cc[VQUIT] != _POSIX_VDISABLE) _exit(3);
        if (raw.c_cc[VSUSP] != before.c_cc[VSUSP]) _exit(4);
        RunUndoSteps();
        termios after{};
        tcgetattr(STDIN_FILENO, &after);
        _exit(after.c_lflag == before.c_lflag && after.c_cc[VINTR] == before.c_cc[VINTR] ? 0 : 5);
      },
      ::testing::ExitedWithCode(0), "");
}

// Every frame pushes the undo of its attributes: however many frames there were,
// each undo is kept once, so the one of the kitty images still finds room.
TEST_F(TerminalHooks, EachUndoIsKeptOnceHoweverOftenItsModeIsSet) {
  TerminalUseOutput(fileno(File), {80, 25, 800, 500}, PictureKitty);
  for (int frame = 0; frame < 12; ++frame) {
    TsWrite("x");
    TerminalPresent();
  }
  OpenGraphicsMode0();
  GkSetFillStyleSolid(15), GkBar(0, 0, 319, 199);
  TerminalPresent();
  ASSERT_TRUE(Has(Written(), "\x1b_G")) << "the picture went out as a kitty image";
  RunUndoSteps();
  const std::string undone = Written();
  auto count = [&](const std::string& part) {
    int n = 0;
    for (size_t at = undone.find(part); at != std::string::npos; at = undone.find(part, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("\x1b_Ga=d\x1b\\"), 1) << "the kitty images are deleted once: " << undone;
  EXPECT_EQ(count("\x1b[0m\x1b[?25h"), 1) << "the attributes are reset once: " << undone;
}
