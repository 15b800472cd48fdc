// veltor-hide's run: each depth map through the engine as H takes it, on a device
// of its own that answers the video-mode question and the palette key, and the
// output written as veltor writes its files, whole or not at all.
#pragma once
#include <string>

#include "frontends/hide/HideArguments.h"

// Stop signals are taken at the engine's next row (or the next step outside
// it), so that the run unwinds and leaves nothing behind; crash signals remove
// the files being written, as in every front end.
void SetUpHideSignals();
int StopSignalTaken();  // the stop signal that ended the run, 0 when none came

// Throws ProgramStop or Refusal, with every name in it as the user gave it. The
// frames of a series written before a failure stay, each whole.
void RunHide(const HideArguments& arguments);
int FramesWritten();  // files of a series written so far

// A line on standard error, "veltor-hide: " first, over the progress line if
// one is shown; control characters are shown escaped.
void Tell(const std::string& line);
