#include "support/ProgramSupport.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

constexpr int HangSeconds = 30;

ProgramEnd RunScript(const std::string& script, std::function<void()> observer) {
  HeadlessStart(script, std::move(observer));
  return RunVeltor();
}

BinaryEnd RunBinary(const std::string& keys, const std::string& arguments) {
  BinaryOptions options;
  options.Arguments = arguments;
  return RunBinaryWith(keys, options);
}

[[noreturn]] static void StartBinary(int in[2], int out[2], int err[2], const BinaryOptions& options) {
  dup2(in[0], 0), dup2(out[1], 1), dup2(err[1], 2);
  signal(SIGPIPE, SIG_DFL);  // the test ignores it; the program must meet a closed output as a user's would
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
  rlimit size{options.FileSize, options.FileSize}, space{options.AddressSpace, options.AddressSpace};
  rlimit noCore{0, 0};  // a signal that dumps core would leave the core in the folder
  setrlimit(RLIMIT_FSIZE, &size);
  setrlimit(RLIMIT_AS, &space);
  setrlimit(RLIMIT_CORE, &noCore);
  std::vector<std::string> words{VELTOR_BINARY};
  std::istringstream split(options.Arguments);
  for (std::string word; split >> word;) words.push_back(word);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  execv(VELTOR_BINARY, argv.data());
  _exit(127);
}

// Whatever the pipes hold now, without waiting; false once both are at their end.
static bool Collect(int out, int err, BinaryEnd& end) {
  pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  // Waits up to 5 ms, which paces the caller's loop; a timeout counts as still open.
  if (poll(fds, 2, 5) <= 0) return true;
  bool open = false;
  for (pollfd& fd : fds) {
    if (fd.fd < 0) continue;
    char chunk[4096];
    // A pipe without events counts as 1, still open; a read of 0 means its writers are gone.
    ssize_t got = fd.revents ? read(fd.fd, chunk, sizeof chunk) : 1;
    if (got > 0 && fd.revents) (fd.fd == out ? end.Out : end.Err).append(chunk, static_cast<size_t>(got));
    open = open || got > 0;
  }
  return open;
}

BinaryEnd RunBinaryWith(const std::string& keys, const BinaryOptions& options) {
  BinaryEnd end{-1, "", ""};
  // A program that ends before it reads its keys (a missing PT1.BMP) closes the pipe; under load
  // that can happen before the keys are written, and the write must not kill the test.
  signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return end;
  const pid_t child = fork();
  if (child == 0) StartBinary(in, out, err, options);
  close(in[0]), close(out[1]), close(err[1]);
  (void)!write(in[1], keys.data(), keys.size());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(HangSeconds);
  auto late = [&] { return std::chrono::steady_clock::now() > deadline; };
  if (options.Signal) {
    // Standard input stays open, so the program waits for a key meanwhile.
    while (!options.SignalWhen(child) && !late()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(child, options.Signal);
  }
  close(in[1]);
  int status = 0;
  for (;;) {
    const bool open = Collect(out[0], err[0], end);
    if (!open && waitpid(child, &status, WNOHANG) == child) break;
    if (late()) {
      end.Hung = true;
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
  }
  close(out[0]), close(err[0]);
  end.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  end.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return end;
}

bool WritingInFolder(pid_t process) {
  const std::string folder = std::filesystem::current_path().string() + "/";
  std::error_code error;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/fd", error)) {
    const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
    if (error || target.rfind(folder, 0) != 0) continue;
    const std::string name = target.substr(folder.size());
    // A file without a name shows up as a link such as "#1234 (deleted)" in the folder; that
    // suffix is 10 characters long.
    const bool unnamed = name[0] == '#' && target.size() > 10 && target.compare(target.size() - 10, 10, " (deleted)") == 0;
    if (unnamed || (name[0] == '.' && name.find('/') == std::string::npos)) return true;
  }
  return false;
}
