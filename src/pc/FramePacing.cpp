/*
 * Most frame points only count; every sixteenth reads the clock, and presents once NextDue has
 * passed.
 */
#include "pc/FramePacing.h"

using Clock = std::chrono::steady_clock;

void PcPacedFrame(FramePacing& pacing, void (*look)(), void (*present)()) {
  if (++pacing.Unchecked < FramePointsPerClockCheck) return;
  pacing.Unchecked = 0;
  if (look) look();
  const Clock::time_point start = Clock::now();
  if (start < pacing.NextDue) return;  // a redraw asked for meanwhile waits for its frame too
  present();
  const Clock::time_point end = Clock::now();
  // With DrawingPerPresenting at 4, a 30 ms present delays the next by 120 ms, unless Interval is
  // longer.
  const Clock::duration wait = (end - start) * pacing.DrawingPerPresenting;
  pacing.NextDue = end + (wait > pacing.Interval ? wait : pacing.Interval);
}

void PcPaceFromNow(FramePacing& pacing) { pacing.NextDue = Clock::now() + pacing.Interval; }
