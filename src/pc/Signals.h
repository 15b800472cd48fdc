// The signals that end the program, sorted by how a front end meets them.
//
// Stop signals come from outside (a key, kill, a timer, a limit): they are recorded
// and acted on at the next wait or frame point, so the program unwinds as after a
// run-time error. Crash signals come from the program itself and cannot wait: their
// handler undoes what it must at once and dies of the signal. A file size limit and
// a closed pipe are ignored, so the write fails and becomes run-time error 101.
#pragma once
#include <csignal>

constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2,
                               SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF};
constexpr int CrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
constexpr int IgnoredSignals[] = {SIGPIPE, SIGXFSZ};

// For a front end with no device to give back (a script, a window): every stop and
// crash signal ends the program at once, dying of the signal, only without leaving
// a half-written file; the ignored ones are ignored.
void EndOnFatalSignals();
