// Keys from the terminal in raw mode, and the signals the front end answers.
// Signal handlers only record the signal and wake the wait through a pipe; the
// wait (and the drawing's frame points) then act on it in the normal flow.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include "frontends/terminal/TerminalDevice.h"
#include "pc/KeyIntake.h"
#include "pc/RunError.h"
#include "pc/Signals.h"

using Clock = std::chrono::steady_clock;

constexpr int PendingCapacity = 256;  // longer than any key's sequence
constexpr int ExitOnSignal = 128;     // the shell's convention: 128 + the signal's number
static_assert(ExitOnInterrupt == ExitOnSignal + SIGINT);

static termios SavedModes;  // as the program found them, given back at every stop and end
static bool ModesSaved;

static volatile sig_atomic_t StopSignal;    // the first stopping signal, 0 while none came
static volatile sig_atomic_t ResizeSignal;  // a SIGWINCH came
static volatile sig_atomic_t SuspendSignal;  // a SIGTSTP came (Ctrl-Z, or from outside)
static volatile sig_atomic_t ContinueSignal;  // a SIGCONT came
static int SignalPipe[2] = {-1, -1};        // read end wakes the wait

// Bytes read but not yet a whole key, and when the last of them came.
static uint8_t Pending[PendingCapacity];
static size_t PendingCount;
static Clock::time_point LastArrival;

static void RestoreKeyboard() { tcsetattr(STDIN_FILENO, TCSANOW, &SavedModes); }

bool StartRawKeyboard() {
  // Taken back after a stop, the modes are made from those found first: the shell
  // may have changed them meanwhile.
  if (!ModesSaved && tcgetattr(STDIN_FILENO, &SavedModes) != 0) return false;
  ModesSaved = true;
  termios raw = SavedModes;
  // No echo, no line editing, and Ctrl-C and Ctrl-S arrive as bytes: the console
  // reads them itself. Only the suspend key stays a signal (it stops, as in any
  // program of the shell's), and stopping flushes nothing half written.
  raw.c_lflag &= ~(ECHO | ICANON | IEXTEN);
  raw.c_lflag |= ISIG | NOFLSH;
  raw.c_cc[VINTR] = raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return false;
  PushUndo(RestoreKeyboard);
  return true;
}

static void RecordSignal(int signal) {
  int savedErrno = errno;
  if (signal == SIGWINCH)
    ResizeSignal = 1;
  else if (signal == SIGTSTP)
    SuspendSignal = 1;
  else if (signal == SIGCONT)
    ContinueSignal = 1;
  else if (StopSignal == 0)
    StopSignal = signal;
  if (SignalPipe[1] >= 0) {
    ssize_t ignored = write(SignalPipe[1], "s", 1);  // a full pipe already wakes the wait
    (void)ignored;
  }
  errno = savedErrno;
}

void StartSignalWatch() {
  if (SignalPipe[0] < 0 && pipe2(SignalPipe, O_NONBLOCK | O_CLOEXEC) != 0) SignalPipe[0] = SignalPipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = RecordSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal : StopSignals) sigaction(signal, &action, nullptr);
  for (int signal : {SIGWINCH, SIGTSTP, SIGCONT}) sigaction(signal, &action, nullptr);
  for (int signal : IgnoredSignals) std::signal(signal, SIG_IGN);
}

static bool Take(volatile sig_atomic_t& recorded) {
  if (!recorded) return false;
  recorded = 0;
  return true;
}

WaitEnd TakeTerminalChange() {
  if (Take(SuspendSignal)) return WaitSuspended;
  if (Take(ContinueSignal)) return WaitContinued;
  if (Take(ResizeSignal)) return WaitResized;
  return WaitDone;
}

void StopProcess() {
  struct sigaction standard {}, recording {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(SIGTSTP, &standard, &recording);
  raise(SIGTSTP);  // returns once continued
  sigaction(SIGTSTP, &recording, nullptr);
  Take(ContinueSignal);  // this continue is answered by the caller
}

void StopOnSignal() {
  if (StopSignal) throw ProgramStop{ExitOnSignal + StopSignal, ""};
}

static void DrainSignalPipe() {
  char bytes[64];
  while (SignalPipe[0] >= 0 && read(SignalPipe[0], bytes, sizeof bytes) > 0) {
  }
}

// Every whole key of the pending bytes into the queue; true when one went in.
static bool QueueKeys(bool moreMayCome) {
  TakenKeys taken;
  try {
    taken = KbTakeBytes(Pending, PendingCount, moreMayCome);
  } catch (const ProgramStop&) {
    PendingCount = 0;  // the bytes up to the Ctrl-C are taken; none is met again
    throw;
  }
  std::memmove(Pending, Pending + taken.Consumed, PendingCount - taken.Consumed);
  PendingCount -= taken.Consumed;
  return taken.Keys > 0;
}

// Waiting for the rest of a key ends EscapeWaitMilliseconds after its last byte.
static int MillisecondsLeftForKey() {
  auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - LastArrival).count();
  return waited >= EscapeWaitMilliseconds ? 0 : EscapeWaitMilliseconds - static_cast<int>(waited);
}

// Reads what the terminal has; false when its input has ended (hung up, closed).
static bool ReadTerminal() {
  ssize_t got = read(STDIN_FILENO, Pending + PendingCount, PendingCapacity - PendingCount);
  if (got > 0) {
    PendingCount += static_cast<size_t>(got);
    LastArrival = Clock::now();
    return true;
  }
  return got < 0 && (errno == EINTR || errno == EAGAIN);
}

WaitEnd WaitForKeys() {
  for (;;) {
    StopOnSignal();
    if (WaitEnd change = TakeTerminalChange(); change != WaitDone) return change;
    bool moreMayCome = PendingCount > 0 && MillisecondsLeftForKey() > 0;
    if (QueueKeys(moreMayCome)) return WaitDone;
    // Only a buffer full of one unfinished sequence cannot wait for the rest of it.
    if (PendingCount == PendingCapacity && QueueKeys(false)) return WaitDone;
    pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {SignalPipe[0], POLLIN, 0}};
    int timeout = SoundRestWithin(PendingCount > 0 ? MillisecondsLeftForKey() : -1);
    if (poll(watched, SignalPipe[0] >= 0 ? 2 : 1, timeout) < 0) {
      if (errno == EINTR) continue;
      return WaitFailed;
    }
    if (watched[1].revents) DrainSignalPipe();
    if (watched[0].revents && !ReadTerminal()) {
      // The terminal has gone (its window closed): the same end as a hang-up.
      if (QueueKeys(false)) return WaitDone;
      throw ProgramStop{ExitOnSignal + SIGHUP, ""};
    }
  }
}

void TakeTypedKeys() {
  pollfd watched = {STDIN_FILENO, POLLIN, 0};
  if (PendingCount == PendingCapacity || poll(&watched, 1, 0) <= 0 || !(watched.revents & POLLIN)) return;
  if (ReadTerminal()) QueueKeys(true);  // a hang-up is met at the next wait
}

AnswerRead ReadTerminalWithin(uint8_t* into, size_t room, int milliseconds) {
  Clock::time_point start = Clock::now();
  pollfd watched = {STDIN_FILENO, POLLIN, 0};
  ssize_t got = 0;
  if (poll(&watched, 1, milliseconds) > 0) got = read(STDIN_FILENO, into, room);
  auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  return {got > 0 ? static_cast<size_t>(got) : 0, static_cast<int>(waited)};
}

void KeepTypedBytes(const uint8_t* bytes, size_t count) {
  if (count > PendingCapacity - PendingCount) count = PendingCapacity - PendingCount;
  std::memcpy(Pending + PendingCount, bytes, count);
  PendingCount += count;
  LastArrival = Clock::now();
}

WaitEnd WaitUntil(Clock::time_point deadline) {
  for (;;) {
    StopOnSignal();
    if (WaitEnd change = TakeTerminalChange(); change != WaitDone) return change;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return WaitDone;
    pollfd watched = {SignalPipe[0], POLLIN, 0};
    if (poll(&watched, SignalPipe[0] >= 0 ? 1 : 0, static_cast<int>(left)) > 0) DrainSignalPipe();
  }
}
