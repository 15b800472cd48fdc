/*
 * Rations a long drawing's look and present callbacks, keeping the count and the next due time in
 * the caller's FramePacing and reading time through one replaceable clock pointer.
 */
#include "pc/FramePacing.h"

using Clock = std::chrono::steady_clock;

static Clock::time_point (*Now)() = Clock::now;

void PcUsePacingClock(Clock::time_point (*now)()) { Now = now ? now : Clock::now; }

void PcPacedFrame(FramePacing& pacing, void (*look)(), void (*present)()) {
  if (++pacing.Unchecked < FramePointsPerClockCheck) return;
  pacing.Unchecked = 0;
  if (look) look();
  const Clock::time_point start = Now();
  if (start < pacing.NextDue) return;  // a redraw asked for meanwhile waits for its frame too
  present();
  const Clock::time_point end = Now();
  // With DrawingPerPresenting 4, a 10 ms present asks for 40 ms; a longer Interval still wins.
  const Clock::duration wait = (end - start) * pacing.DrawingPerPresenting;
  pacing.NextDue = end + (wait > pacing.Interval ? wait : pacing.Interval);
}

void PcPaceFromNow(FramePacing& pacing) { pacing.NextDue = Now() + pacing.Interval; }
