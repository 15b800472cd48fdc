// How often a long drawing is presented, written once for every front end. The
// drawing calls its frame point once per row, in microseconds, so the clock is
// read only every FramePointsPerClockCheck-th time; a frame is presented at most
// every Interval, and where one costs more, the next waits DrawingPerPresenting
// times as long as it took, so presenting never takes more than its share.
#pragma once
#include <chrono>

constexpr int FramePointsPerClockCheck = 16;

struct FramePacing {
  std::chrono::steady_clock::duration Interval;
  int DrawingPerPresenting;
  std::chrono::steady_clock::time_point NextDue;
  int Unchecked;  // frame points since the clock was last read
};

// A frame point: every FramePointsPerClockCheck-th call looks (at the front end's
// events; look may be null), then presents when a frame is due.
void PcPacedFrame(FramePacing& pacing, void (*look)(), void (*present)());
// A new screen is drawn: its first frame comes one interval from now.
void PcPaceFromNow(FramePacing& pacing);

// For tests: the clock the pacing reads (nullptr: the steady clock again).
void PcUsePacingClock(std::chrono::steady_clock::time_point (*now)());
