// veltor-hide: the stereogram H makes, from the command line. Flags for the
// menu's settings, depth maps of any kind veltor-depthmap reads, and the output
// as the BMP H writes or as a PNG or (animated) GIF of the same pixels and palette.
#include <csignal>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>

#include "frontends/hide/HideArguments.h"
#include "frontends/hide/HideRun.h"
#include "pc/RunError.h"

namespace {

constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// A run-time error's detail ("NAME: what") without its number.
std::string Detail(const ProgramStop& stop) {
  const std::string& message = stop.Message;
  const size_t colon = message.find(": ");
  if (message.rfind("Runtime error ", 0) == 0 && colon != std::string::npos) return message.substr(colon + 2);
  return message.empty() ? "stopped before the stereogram was made; nothing was written" : message;
}

// What a user needs to know of the files after a failure part way through a series.
std::string WhatStays(const HideArguments& arguments) {
  const int written = FramesWritten();
  const bool series = arguments.Depths.size() > 1 && arguments.Format != PictureFormat::Gif && !arguments.ToStandardOutput;
  if (!series || written == 0) return "";
  const int count = static_cast<int>(arguments.Depths.size());
  const std::string first = FrameName(arguments.Output, 1, count);
  if (written == 1) return "; frame 1 was written, " + first;
  return "; frames 1 to " + std::to_string(written) + " were written, " + first + " to " +
         FrameName(arguments.Output, written, count);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view asked = HelpOrVersionAsked(argc, argv);
  if (asked == "--version") {
    std::printf("veltor-hide %s\n", VELTOR_VERSION);
    return 0;
  }
  if (!asked.empty()) {
    PrintHideUsage(stdout);
    return 0;
  }
  HideArguments arguments;
  try {
    arguments = ParseHideArguments(argc, argv);
  } catch (const UsageError& error) {
    if (error.Message.empty())
      PrintHideUsage(stderr);
    else
      Tell(error.Message + " (veltor-hide --help tells the rest)");
    return ExitUsage;
  }
  SetUpHideSignals();
  for (const std::string& note : arguments.Notes) Tell("note: " + note);
  try {
    RunHide(arguments);
    return 0;
  } catch (const Refusal& refusal) {
    Tell(refusal.Message + WhatStays(arguments));
  } catch (const ProgramStop& stop) {
    if (const int signal = StopSignalTaken()) {
      // Everything is undone: end as the signal would have ended it.
      std::signal(signal, SIG_DFL);
      std::raise(signal);
    }
    Tell(Detail(stop) + WhatStays(arguments));
  } catch (const std::bad_alloc&) {
    Tell("not enough memory for the stereogram" + WhatStays(arguments));
  }
  return ExitFailed;
}
