// What veltor-depthmap costs against the plainest read of the same picture.
//
// BM_DepthMap/0, /1 and /2: veltor-depthmap on a 16-megapixel PNG (4608 x 3456:
// 8-bit grey, 16-bit grey, 8-bit RGB with --colour), each run a child process,
// beside ImageMagick reading the same file and writing its grey bytes
// (convert X -colorspace Gray -depth 8 gray:/dev/null). Counters: ours_cpu_s and
// im_cpu_s (user and system time), cpu_ratio = ours / ImageMagick's, and each
// child's peak resident size, ours_MiB and im_MiB. The targets: cpu_ratio at most
// 1.0, and ours_MiB under the 255 MiB the shell script over ImageMagick took.
// Needs ImageMagick's convert (a test dependency); the pictures are made once.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Cost {
  double CpuSeconds = 0, PeakMiB = 0;
  bool Ok = false;
};

// A child's own CPU time and peak size, from wait4.
Cost RunChild(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  Cost cost;
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    cost.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    cost.CpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    cost.PeakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  }
  posix_spawn_file_actions_destroy(&actions);
  return cost;
}

struct Picture {
  const char* Name;
  const char* Options;  // how ImageMagick writes the plasma
  bool Colour;
};
const Picture Pictures[] = {
    {"grey8.png", "-blur 0x3 -colorspace Gray -depth 8 -define png:color-type=0", false},
    {"grey16.png", "-blur 0x3 -colorspace Gray -depth 16 -define png:color-type=0", false},
    {"rgb8.png", "-depth 8 -define png:color-type=2", true},
};

std::string Folder() {
  static const std::string folder = [] {
    std::string made = (std::filesystem::temp_directory_path() / ("veltor-bench-depthmap-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(made);
    return made;
  }();
  return folder;
}

const std::string& PictureFile(const Picture& picture) {
  static std::string files[std::size(Pictures)];
  std::string& file = files[&picture - Pictures];
  if (file.empty()) {
    file = Folder() + "/" + picture.Name;
    const std::string command =
        "convert -size 4608x3456 plasma:fractal -seed 7 " + std::string(picture.Options) + " '" + file + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) file = "";
  }
  return file;
}

void BM_DepthMap(benchmark::State& state) {
  const Picture& picture = Pictures[state.range(0)];
  const std::string& file = PictureFile(picture);
  if (file.empty()) {
    state.SkipWithError("ImageMagick's convert could not make the picture");
    return;
  }
  std::vector<std::string> ours = {VELTOR_DEPTHMAP};
  if (picture.Colour) ours.push_back("--colour");
  ours.insert(ours.end(), {file, Folder() + "/DEPTH.BMP"});
  const std::vector<std::string> theirs = {"convert", file, "-colorspace", "Gray", "-depth", "8", "gray:/dev/null"};
  Cost sumOurs, sumTheirs;
  for (auto _ : state) {
    const Cost a = RunChild(ours), b = RunChild(theirs);
    if (!a.Ok || !b.Ok) {
      state.SkipWithError(a.Ok ? "convert failed" : "veltor-depthmap failed");
      return;
    }
    sumOurs.CpuSeconds += a.CpuSeconds, sumTheirs.CpuSeconds += b.CpuSeconds;
    sumOurs.PeakMiB = std::max(sumOurs.PeakMiB, a.PeakMiB), sumTheirs.PeakMiB = std::max(sumTheirs.PeakMiB, b.PeakMiB);
  }
  const double runs = static_cast<double>(state.iterations());
  state.SetLabel(picture.Name);
  state.counters["ours_cpu_s"] = sumOurs.CpuSeconds / runs;
  state.counters["im_cpu_s"] = sumTheirs.CpuSeconds / runs;
  state.counters["cpu_ratio"] = sumOurs.CpuSeconds / sumTheirs.CpuSeconds;
  state.counters["ours_MiB"] = sumOurs.PeakMiB;
  state.counters["im_MiB"] = sumTheirs.PeakMiB;
}
BENCHMARK(BM_DepthMap)->DenseRange(0, 2)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(Folder());
  return 0;
}
