/*
 * Gives stop and crash signals a handler that unlinks unfinished files and then raises the signal
 * again under its default action, so the parent process sees which signal ended the program.
 */
#include "pc/Signals.h"

#include "pc/PartialFiles.h"

static void OnFatalSignal(int signal) {
  RemovePartialFiles();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void EndOnFatalSignals() {
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal : StopSignals) sigaction(signal, &action, nullptr);
  for (int signal : CrashSignals) sigaction(signal, &action, nullptr);
  for (int signal : IgnoredSignals) std::signal(signal, SIG_IGN);
}
