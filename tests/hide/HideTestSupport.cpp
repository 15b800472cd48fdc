/*
 * Runs programs as child processes in the current folder and makes or reads back the pictures the
 * tests compare. RunProcess does the work: it builds the arguments and environment, forks, lets
 * Collect drain both output pipes and only then reaps the child. RunHide and KeysRoad go through
 * it, while DecodedRgb and Identify ask ImageMagick by a shell command. The last three functions
 * compute their heights and indexes by formula, so the same arguments give the same pixels.
 */
#include "hide/HideTestSupport.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace {

// The pointers borrow from the words, which must outlive them unchanged; the null at the end is
// how execve finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Whatever the pipes hold, until both end.
void Collect(int out, int err, ProcessEnd& end) {
  // Both pipes are watched at once: reading one to its end first could leave the child blocked on
  // the other, full one.
  pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (poll(fds, 2, -1) < 0) continue;
    for (pollfd& fd : fds) {
      // A hang-up is reported though only POLLIN was asked for, so a closed pipe also gets here
      // and its read returns 0.
      if (fd.fd < 0 || !fd.revents) continue;
      char chunk[65536];
      const ssize_t got = read(fd.fd, chunk, sizeof chunk);
      if (got > 0) {
        (fd.fd == out ? end.Out : end.Err).append(chunk, static_cast<size_t>(got));
      } else {
        close(fd.fd);
        // poll passes over a negative descriptor, and two of them end the loop.
        fd.fd = -1;
      }
    }
  }
}

}  // namespace

ProcessEnd RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment, const std::string& input) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // A variable given replaces the one of that name.
  std::vector<std::string> envp = environment;
  for (char** variable = environ; *variable; ++variable) {
    // The '=' stays in the name, so that giving PATH=x does not drop an inherited PATHS=y.
    const std::string name = std::string(*variable).substr(0, std::string(*variable).find('=') + 1);
    bool given = false;
    for (const std::string& own : environment) given = given || own.rfind(name, 0) == 0;
    if (!given) envp.emplace_back(*variable);
  }
  // The keys go in through a file, so a program that ends before it reads them loses nothing.
  char inputName[] = "/tmp/veltor-test-input-XXXXXX";
  const int inputFd = mkstemp(inputName);
  (void)!write(inputFd, input.data(), input.size());
  // The child shares this offset, which the write left at the end.
  lseek(inputFd, 0, SEEK_SET);
  // The open descriptor keeps the nameless file alive, and nothing is left to clean up.
  unlink(inputName);
  int out[2], err[2];
  ProcessEnd end;
  if (pipe(out) != 0 || pipe(err) != 0) return end;
  const pid_t child = fork();
  if (child == 0) {
    dup2(inputFd, 0), dup2(out[1], 1), dup2(err[1], 2);
    for (int fd : {inputFd, out[0], out[1], err[0], err[1]}) close(fd);
    // An ignored signal would stay ignored across execve.
    signal(SIGPIPE, SIG_DFL);
    execve(program.c_str(), Pointers(argv).data(), Pointers(envp).data());
    // Reached only when execve fails; _exit keeps the child from flushing the test's own buffers a
    // second time.
    _exit(127);
  }
  // While the parent held a write end, the pipes would never report their end and Collect would
  // not return.
  close(inputFd), close(out[1]), close(err[1]);
  Collect(out[0], err[0], end);
  int status = 0;
  waitpid(child, &status, 0);
  // A child that was killed keeps Code at -1, one that exited keeps Signal at 0.
  if (WIFEXITED(status)) end.Code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.Signal = WTERMSIG(status);
  return end;
}

ProcessEnd RunHide(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
  return RunProcess(VELTOR_HIDE, arguments, environment);
}

std::vector<uint8_t> KeysRoad(const std::string& keys, uint32_t seed) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The preloaded clock comes before the sanitizer's run-time, which it then need not check.
  const std::string asanOptions = std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0";
  const ProcessEnd end = RunProcess(VELTOR_BINARY, {},
                                    {std::string("LD_PRELOAD=") + VELTOR_FIXED_CLOCK,
                                     "VELTOR_TEST_CLOCK_NS=" + std::to_string(seed), asanOptions},
                                    keys);
  EXPECT_EQ(end.Code, 0) << end.Err;
  std::FILE* file = std::fopen("HIDDEN.BMP", "rb");
  if (!file) return {};
  std::fclose(file);
  std::vector<uint8_t> bytes = ReadFileBytes("HIDDEN.BMP");
  // Removed so that a later call cannot take this picture for its own.
  std::remove("HIDDEN.BMP");
  return bytes;
}

std::vector<uint8_t> DecodedRgb(const std::string& file, int frame) {
  // ImageMagick counts the frames in brackets from 0.
  const std::string source = frame < 0 ? file : file + "[" + std::to_string(frame) + "]";
  std::string rgb;
  if (!RunCommand("convert '" + source + "' -depth 8 rgb:- 2>/dev/null", rgb)) return {};
  return std::vector<uint8_t>(rgb.begin(), rgb.end());
}

std::string Identify(const std::string& file, const std::string& format) {
  std::string answer;
  RunCommand("identify -format '" + format + "' '" + file + "' 2>&1", answer);
  return answer;
}

std::vector<uint8_t> DepthMapBmp(const std::vector<std::vector<uint8_t>>& rows, bool rle8) {
  if (!rle8) return MakeBmp8(rows);
  BmpFixture fixture;
  fixture.Height = static_cast<int32_t>(rows.size());
  fixture.Width = static_cast<int32_t>(rows[0].size());
  fixture.Compression = 1;
  // A BMP stores its bottom row first. A run's length is one byte, so 300 equal heights become
  // runs of 255 and 45.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    for (size_t x = 0; x < row->size();) {
      size_t run = 1;
      while (x + run < row->size() && run < 255 && (*row)[x + run] == (*row)[x]) ++run;
      fixture.Pixels.push_back(static_cast<uint8_t>(run));
      fixture.Pixels.push_back((*row)[x]);
      x += run;
    }
    fixture.Pixels.push_back(0), fixture.Pixels.push_back(0);
  }
  fixture.Pixels.back() = 1;  // the last line's end is the end of the picture
  return MakeBmp(fixture);
}

std::vector<std::vector<uint8_t>> DiscHeights(int width, int height, int discX, int discY, int radius, int top) {
  std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(height), std::vector<uint8_t>(static_cast<size_t>(width)));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // With radius 9 and top 16 the centre is 16 and distance 8 gives 16 - 2 = 14; the floor
      // climbs from 0 to 3 across the width.
      const double distance = std::hypot(x - discX, y - discY);
      const int floor = 4 * x / width;
      rows[y][x] = static_cast<uint8_t>(distance < radius ? top - static_cast<int>(distance) / 3 : floor);
    }
  return rows;
}

std::vector<uint8_t> PatternBmp(int width, int height) {
  std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(height), std::vector<uint8_t>(static_cast<size_t>(width)));
  // The x * y term makes the step between neighbours differ by row: 37 in row 0, 38 in row 1.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) rows[y][x] = static_cast<uint8_t>((x * 37 + y * 101 + x * y) % 256);
  return MakeBmp8(rows);
}
