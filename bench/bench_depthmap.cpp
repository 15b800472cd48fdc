// What veltor-depthmap costs, each run a child process, against others doing the
// same with the same 16-megapixel pictures (4608 x 3456, made once: ImageMagick's
// plasma as 8-bit grey, 16-bit grey and 8-bit RGB PNGs, the RGB one as a JPEG of
// quality 90, and the grey one painted with Spectral by matplotlib).
//
// BM_DepthMap/0..2: the grey PNGs, and the RGB one with --colour, beside
//   ImageMagick reading the same file and writing its grey bytes
//   (convert X -colorspace Gray -depth 8 gray:/dev/null). Targets: cpu_ratio at
//   most 1.0, ours_MiB under the 255 MiB the shell script over ImageMagick took.
// BM_AgainstPillow/0..2: the RGB PNG and the JPEG with --colour, and the grey
//   PNG, beside Pillow doing the whole job (bench/pillow_depth_map.py: grey,
//   averaged to 2048 wide, heights 0..40, an 8-bit BMP). Target: cpu_ratio at
//   most 1.0 for the colour pictures; the grey PNG as fast as before.
// BM_ColourMap: the Spectral PNG beside the grey PNG it was painted from, both
//   ours: cpu_ratio is what reading a colour map costs over reading grey.
// BM_ColourRefused: the RGB PNG without --colour, refused from its first rows.
//   Target: ours_cpu_ms under 10.
// Counters: ours_cpu_s and theirs_cpu_s (user and system time of the child),
// cpu_ratio = ours / theirs, and peak resident sizes ours_MiB and theirs_MiB.
// Needs ImageMagick's convert, Debian's python3 with Pillow and matplotlib.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Cost {
  double CpuSeconds = 0, PeakMiB = 0;
  int Code = -1;
};

// A child's own CPU time and peak size, from wait4.
Cost RunChild(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Cost cost;
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    cost.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    cost.CpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    cost.PeakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  }
  posix_spawn_file_actions_destroy(&actions);
  return cost;
}

std::string Folder() {
  static const std::string folder = [] {
    std::string made = (std::filesystem::temp_directory_path() / ("veltor-bench-depthmap-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(made);
    return made;
  }();
  return folder;
}

// How each picture is made, from nothing or from the one before it.
struct Picture {
  const char* Name;
  const char* Command;  // %s the file, %f the folder
};
const Picture Pictures[] = {
    {"grey8.png", "convert -size 4608x3456 plasma:fractal -seed 7 -blur 0x3 -colorspace Gray -depth 8 -define png:color-type=0 %s"},
    {"grey16.png", "convert -size 4608x3456 plasma:fractal -seed 7 -blur 0x3 -colorspace Gray -depth 16 -define png:color-type=0 %s"},
    {"rgb8.png", "convert -size 4608x3456 plasma:fractal -seed 7 -depth 8 -define png:color-type=2 %s"},
    {"photo.jpg", "convert %f/rgb8.png -quality 90 %s"},
    {"spectral.png",
     "/usr/bin/python3 -c 'import sys, matplotlib, numpy; from PIL import Image; "
     "grey = numpy.asarray(Image.open(sys.argv[1])); "
     "Image.fromarray(matplotlib.colormaps[\"Spectral_r\"](grey, bytes=True)[:, :, :3]).save(sys.argv[2])' %f/grey8.png %s"},
};

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
  for (size_t at; (at = text.find(what)) != std::string::npos;) text.replace(at, what.size(), with);
  return text;
}

// The picture's file, made the first time it is asked for; "" when it cannot be made.
const std::string& PictureFile(const char* name) {
  static std::string files[std::size(Pictures)];
  const auto at = std::find_if(std::begin(Pictures), std::end(Pictures), [&](const Picture& p) { return std::string(p.Name) == name; });
  std::string& file = files[at - Pictures];
  if (file.empty()) {
    if (std::string(at->Command).find("%f/") != std::string::npos) {
      const std::string from = std::string(at->Command).substr(std::string(at->Command).find("%f/") + 3);
      PictureFile(from.substr(0, from.find(' ')).c_str());
    }
    file = Folder() + "/" + at->Name;
    const std::string command = Replaced(Replaced(at->Command, "%s", "'" + file + "'"), "%f", Folder()) + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) file = "";
  }
  return file;
}

std::vector<std::string> Ours(const std::string& file, bool colour) {
  std::vector<std::string> ours = {VELTOR_DEPTHMAP};
  if (colour) ours.push_back("--colour");
  ours.insert(ours.end(), {file, Folder() + "/DEPTH.BMP"});
  return ours;
}

// Both commands in turn, runs interleaved so that the machine's load falls on both alike.
void Compare(benchmark::State& state, const char* label, const std::vector<std::string>& ours,
             const std::vector<std::string>& theirs, int oursCode = 0) {
  Cost sumOurs, sumTheirs;
  for (auto _ : state) {
    const Cost a = RunChild(ours), b = theirs.empty() ? Cost{0, 0, 0} : RunChild(theirs);
    if (a.Code != oursCode || b.Code != 0) {
      state.SkipWithError(a.Code != oursCode ? "veltor-depthmap did not end as it should" : "the other command failed");
      return;
    }
    sumOurs.CpuSeconds += a.CpuSeconds, sumTheirs.CpuSeconds += b.CpuSeconds;
    sumOurs.PeakMiB = std::max(sumOurs.PeakMiB, a.PeakMiB), sumTheirs.PeakMiB = std::max(sumTheirs.PeakMiB, b.PeakMiB);
  }
  const double runs = static_cast<double>(state.iterations());
  state.SetLabel(label);
  state.counters["ours_cpu_s"] = sumOurs.CpuSeconds / runs;
  state.counters["ours_MiB"] = sumOurs.PeakMiB;
  if (theirs.empty()) {
    state.counters["ours_cpu_ms"] = 1000 * sumOurs.CpuSeconds / runs;
    return;
  }
  state.counters["theirs_cpu_s"] = sumTheirs.CpuSeconds / runs;
  state.counters["cpu_ratio"] = sumOurs.CpuSeconds / sumTheirs.CpuSeconds;
  state.counters["theirs_MiB"] = sumTheirs.PeakMiB;
}

bool Made(benchmark::State& state, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (PictureFile(name).empty()) {
      state.SkipWithError("the pictures could not be made (ImageMagick, python3-pil, python3-matplotlib)");
      return false;
    }
  return true;
}

void BM_DepthMap(benchmark::State& state) {
  const char* names[] = {"grey8.png", "grey16.png", "rgb8.png"};
  const char* name = names[state.range(0)];
  if (!Made(state, {name})) return;
  const std::string& file = PictureFile(name);
  Compare(state, name, Ours(file, state.range(0) == 2), {"convert", file, "-colorspace", "Gray", "-depth", "8", "gray:/dev/null"});
}
BENCHMARK(BM_DepthMap)->DenseRange(0, 2)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AgainstPillow(benchmark::State& state) {
  const char* names[] = {"rgb8.png", "photo.jpg", "grey8.png"};
  const char* name = names[state.range(0)];
  if (!Made(state, {name})) return;
  const std::string& file = PictureFile(name);
  Compare(state, name, Ours(file, state.range(0) < 2),
          {"/usr/bin/python3", VELTOR_SOURCE_DIR "/bench/pillow_depth_map.py", file, Folder() + "/PILLOW.BMP"});
}
BENCHMARK(BM_AgainstPillow)->DenseRange(0, 2)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ColourMap(benchmark::State& state) {
  if (!Made(state, {"spectral.png", "grey8.png"})) return;
  Compare(state, "spectral.png against grey8.png", Ours(PictureFile("spectral.png"), false), Ours(PictureFile("grey8.png"), false));
}
BENCHMARK(BM_ColourMap)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ColourRefused(benchmark::State& state) {
  if (!Made(state, {"rgb8.png"})) return;
  Compare(state, "rgb8.png refused", Ours(PictureFile("rgb8.png"), false), {}, 1);
}
BENCHMARK(BM_ColourRefused)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(Folder());
  return 0;
}
