// The real binary on hostile files and stops, with an earlier HIDDEN.BMP in the
// folder each time: afterwards that file is as it was or a whole new one that
// ImageMagick reads, no input has changed, nothing half-written is left, and
// the exit is the one the rules give. None of the runs may hang.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/ProgramSupport.h"

namespace {

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v), b[at + 1] = static_cast<uint8_t>(v >> 8);
}
int32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
}

void Patch32(const char* name, size_t at, uint32_t value) {
  std::vector<uint8_t> bytes = ReadFileBytes(name);
  Put32(bytes, at, value);
  WriteFileBytes(name, bytes);
}

void Cut(const char* name, size_t size) {
  std::vector<uint8_t> bytes = ReadFileBytes(name);
  bytes.resize(size);
  WriteFileBytes(name, bytes);
}

void MakePipe(const char* name) {
  std::filesystem::remove(name);
  ASSERT_EQ(mkfifo(name, 0644), 0);
}

// A socket's entry stays in the folder after the socket is closed.
void MakeSocket(const char* name) {
  std::filesystem::remove(name);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, name, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(fd);
}

// The earlier output moved into a folder, and HIDDEN.BMP a link to it.
void LinkOutputTo(const char* target) {
  std::filesystem::create_directory("real");
  std::filesystem::rename("HIDDEN.BMP", "real/OLD.BMP");
  ASSERT_EQ(symlink(target, "HIDDEN.BMP"), 0);
}

void ExpectOutputStillLinkedTo(const char* target) {
  std::error_code error;
  EXPECT_EQ(std::filesystem::read_symlink("HIDDEN.BMP", error).string(), target);
}

// A picture whose pixel x, y is f(x, y), rows padded; rows[0] is the top row.
std::vector<uint8_t> Picture(int width, int height, uint8_t (*f)(int, int)) {
  std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) rows[size_t(y)].push_back(f(x, y));
  return MakeBmp8(rows);
}

std::string MapText(int lines) {
  std::string text;
  for (int k = 0; k < lines; ++k)
    text += std::to_string(k) + " " + std::to_string((2 * k + 1) & 255) + " " + std::to_string(255 - k) + "\r\n";
  return text;
}

std::vector<uint8_t> OldOutput() { return Picture(30, 20, [](int x, int y) { return uint8_t(x * y); }); }

// The start-up files and an earlier output.
void WriteStartFiles() {
  WriteFileBytes("PT1.BMP", Picture(8, 4, [](int x, int y) { return uint8_t(16 * y + x); }));
  WriteFileBytes("TORUS.BMP", Picture(16, 8, [](int x, int y) { return uint8_t(x > 4 && x < 12 && y > 2 ? 3 : 0); }));
  const std::string map = MapText(256);
  WriteFileBytes("KOR1.MAP", std::vector<uint8_t>(map.begin(), map.end()));
  WriteFileBytes("HIDDEN.BMP", OldOutput());
}

// The process holds the colour map open: it is reading it.
bool ReadingColourMap(pid_t process) {
  const std::string map = std::filesystem::current_path().string() + "/KOR1.MAP";
  std::error_code error;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/fd", error))
    if (std::filesystem::read_symlink(fd.path(), error) == map) return true;
  return false;
}

bool PartialFilePresent() {
  for (const std::string& name : FolderEntries())
    if (name.rfind(".HIDDEN.BMP.", 0) == 0) return true;
  return false;
}

bool UnderAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

// Every regular file of the folder but the output, as it stands.
std::map<std::string, std::vector<uint8_t>> Inputs() {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const std::string& name : FolderEntries()) {
    struct stat info;
    if (name == "HIDDEN.BMP" || stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (info.st_size > (1 << 20)) continue;  // the sparse colour map is compared by its size alone
    files[name] = ReadFileBytes(name);
  }
  return files;
}

// A whole BMP: as long as its header says, and ImageMagick reads it.
void ExpectCompleteOutput() {
  const std::vector<uint8_t> out = ReadFileBytes("HIDDEN.BMP");
  ASSERT_GE(out.size(), 54u);
  EXPECT_EQ(Get32(out, 2), static_cast<int32_t>(out.size()));
  EXPECT_EQ(std::system("identify HIDDEN.BMP >/dev/null 2>&1"), 0) << "ImageMagick refuses the output";
}

enum class Output { Old, New, Pipe, Entry };  // Entry: not a file, and left as it was

struct Case {
  const char* Name;
  std::function<void()> Arrange;
  const char* Keys;
  int Code;            // the exit code, or with Signal the signal it dies of
  const char* Said;    // part of what standard output or standard error says; "" for nothing
  Output Expected;
  int Signal = 0;
  rlim_t FileSize = RLIM_INFINITY, AddressSpace = RLIM_INFINITY;
  void (*Check)() = nullptr;  // more to see in a new output
  bool (*SignalWhen)(pid_t) = WritingInFolder;  // by default: while the output is being written
};

// The colour map's entries k, 2k + 1, 255 - k in the palette block.
void ExpectMapPalette() {
  const std::vector<uint8_t> out = ReadFileBytes("HIDDEN.BMP");
  ASSERT_GE(out.size(), 1078u);
  for (int k = 0; k < 256; ++k) {
    const std::vector<uint8_t> entry(out.begin() + 54 + 4 * k, out.begin() + 58 + 4 * k);
    EXPECT_EQ(entry, (std::vector<uint8_t>{uint8_t(255 - k), uint8_t(2 * k + 1), uint8_t(k), 0})) << k;
  }
}

const Case Cases[] = {
    // 1: files that are not regular files are refused, never waited on.
    // A refusal's keys end while it is shown, so that the screen printed holds it.
    {"1 depth map is a pipe", [] { MakePipe("TORUS.BMP"); }, "H", 3, "TORUS.BMP is not a regular file", Output::Old},
    {"1 pattern is a pipe", [] { MakePipe("PT1.BMP"); }, "q", 1, "PT1.BMP is not a regular file", Output::Old},
    {"1 colour map is a pipe", [] { MakePipe("KOR1.MAP"); }, "H2\rMxq", 1, "KOR1.MAP is not a regular file",
     Output::New},
    {"1 output is a pipe", [] { MakePipe("HIDDEN.BMP"); }, "H2\r", 3, "HIDDEN.BMP is not a regular file",
     Output::Pipe},
    // 2: a pattern of another compression is refused before the output exists.
    {"2 pattern compression 2", [] { Patch32("PT1.BMP", 30, 2); }, "H2\r", 3, "compression 2 is neither",
     Output::Old},
    // 3: inputs too short are found before the output exists.
    {"3 pattern short of its palette", [] { Cut("PT1.BMP", 54 + 600); }, "H2\r", 100, "Runtime error 100",
     Output::Old},
    {"3 pattern cut inside its rows", [] { Cut("PT1.BMP", 1078 + 8 + 3); }, "H2\r", 100, "Runtime error 100",
     Output::Old},
    {"3 depth map data past its end", [] { Patch32("TORUS.BMP", 10, 100000); }, "H2\r", 100, "Runtime error 100",
     Output::Old},
    {"3 depth map short of its rows", [] { Patch32("TORUS.BMP", 22, 9); }, "H2\r", 100, "Runtime error 100",
     Output::Old},
    // 4: stops while the output is being written.
    {"4 SIGINT", [] {}, "H2\rO", SIGINT, "", Output::Old, SIGINT},
    {"4 SIGTERM", [] {}, "H2\rO", SIGTERM, "", Output::Old, SIGTERM},
    {"4 SIGHUP", [] {}, "H2\rO", SIGHUP, "", Output::Old, SIGHUP},
    {"4 the input ends", [] {}, "H2\r", 3, "the input ended", Output::Old},
    // 5: odd headers give outputs that say what they hold.
    {"5 info header of 108 bytes", [] { Patch32("TORUS.BMP", 14, 108); }, "H2\rxq", 0, "", Output::New},
    {"5 info header of 124 bytes", [] { Patch32("TORUS.BMP", 14, 124); }, "H2\rxq", 0, "", Output::New},
    {"5 OS/2 header of 12 bytes", [] { Patch32("TORUS.BMP", 14, 12); }, "H2\rxq", 0, "", Output::New},
    {"5 OS/2 header of 64 bytes", [] { Patch32("TORUS.BMP", 14, 64); }, "H2\rxq", 0, "", Output::New},
    {"5 type other than BM",
     [] {
       std::vector<uint8_t> bytes = ReadFileBytes("TORUS.BMP");
       Put16(bytes, 0, 0x5858);
       WriteFileBytes("TORUS.BMP", bytes);
     },
     "H2\rxq", 0, "", Output::New},
    {"5 no planes",
     [] {
       std::vector<uint8_t> bytes = ReadFileBytes("TORUS.BMP");
       Put16(bytes, 26, 0);
       WriteFileBytes("TORUS.BMP", bytes);
     },
     "H2\rxq", 0, "", Output::New},
    // 6: the output may not be the colour map.
    {"6 output named as the colour map", [] {}, "COkor1.map\rH", 3, "is the colour map KOR1.MAP", Output::Old},
    // 7: a file size limit fails the write; other signals end the run without a trace.
    {"7 file size limit", [] {}, "H2\rxq", 101, "Runtime error 101", Output::Old, 0, 1100},
    {"7 SIGQUIT", [] {}, "H2\rO", SIGQUIT, "", Output::Old, SIGQUIT},
    {"7 SIGUSR1", [] {}, "H2\rO", SIGUSR1, "", Output::Old, SIGUSR1},
    {"7 SIGALRM", [] {}, "H2\rO", SIGALRM, "", Output::Old, SIGALRM},
    {"7 SIGXCPU", [] {}, "H2\rO", SIGXCPU, "", Output::Old, SIGXCPU},
    {"7 SIGPIPE is passed over", [] {}, "H2\rO", 3, "the input ended", Output::Old, SIGPIPE},
    // 8: a huge colour map is read only as far as its entries go.
    {"8 colour map of 4 GB", [] { std::filesystem::resize_file("KOR1.MAP", 4ULL << 30); }, "H2\rMxq", 0, "",
     Output::New, 0, RLIM_INFINITY, 1000000ULL * 1024, ExpectMapPalette},
    // 9: RLE8 data said to start far past the end of its file.
    {"9 RLE8 depth map data past its end",
     [] {
       BmpFixture f;
       f.Width = 16, f.Height = 8, f.Compression = 1;
       for (int row = 0; row < 8; ++row) f.Pixels.insert(f.Pixels.end(), {16, 2, 0, 0});
       f.Pixels.insert(f.Pixels.end(), {0, 1});
       std::vector<uint8_t> bytes = MakeBmp(f);
       Put32(bytes, 10, 2000000000);
       WriteFileBytes("TORUS.BMP", bytes);
     },
     "H2\r", 3, "would start at offset 2000000000", Output::Old},
    // 10: bytes after the last row that make no whole row.
    {"10 partial row after the picture, H",
     [] {
       std::vector<uint8_t> bytes = ReadFileBytes("TORUS.BMP");
       bytes.insert(bytes.end(), 7, 1);
       WriteFileBytes("TORUS.BMP", bytes);
     },
     "H2\rxq", 0, "", Output::New},
    {"10 partial row after the picture, D",
     [] {
       std::vector<uint8_t> bytes = ReadFileBytes("TORUS.BMP");
       bytes.insert(bytes.end(), 15, 1);
       WriteFileBytes("TORUS.BMP", bytes);
     },
     "DI2\rxq", 0, "", Output::Old},
    // 11: an output that may not be written is named as the cause before anything is made.
    {"11 output read-only", [] { chmod("HIDDEN.BMP", 0444); }, "H2\r", 101,
     "Runtime error 101: HIDDEN.BMP: the file is read-only", Output::Old},
    {"11 folder read-only", [] { chmod(".", 0555); }, "H2\r", 101,
     "Runtime error 101: HIDDEN.BMP: the folder . is read-only", Output::Old},
    // 12: symbolic links named as the output.
    {"12 output is a working link", [] { LinkOutputTo("real/OLD.BMP"); }, "H2\rxq", 0, "", Output::New, 0,
     RLIM_INFINITY, RLIM_INFINITY, [] { ExpectOutputStillLinkedTo("real/OLD.BMP"); }},
    {"12 output is a dangling link", [] { LinkOutputTo("real/NEW.BMP"); }, "H2\rxq", 0, "", Output::New, 0,
     RLIM_INFINITY, RLIM_INFINITY,
     [] {
       ExpectOutputStillLinkedTo("real/NEW.BMP");
       EXPECT_EQ(ReadFileBytes("real/OLD.BMP"), OldOutput()) << "the earlier output was touched";
     }},
    {"12 output is a loop of links",
     [] {
       std::filesystem::remove("HIDDEN.BMP");
       ASSERT_EQ(symlink("HIDDEN.BMP", "HIDDEN.BMP"), 0);
     },
     "H2\r", 3, "HIDDEN.BMP is a loop of symbolic links", Output::Entry},
    // 13: sockets and terminals are refused as pipes are, before they are opened.
    {"13 depth map is a socket", [] { MakeSocket("TORUS.BMP"); }, "H", 3, "TORUS.BMP is not a regular file",
     Output::Old},
    {"13 colour map is a socket", [] { MakeSocket("KOR1.MAP"); }, "DC2\r", 3, "KOR1.MAP is not a regular file",
     Output::Old},
    {"13 depth map is the terminal", [] {}, "CI/dev/tty\rH", 3, "/dev/tty is not a regular file", Output::Old},
    {"13 output is a socket", [] { MakeSocket("HIDDEN.BMP"); }, "H2\r", 3, "HIDDEN.BMP is not a regular file",
     Output::Entry},
    // 14: a stop while a colour map of 10 GB, all of it blanks, is being read.
    {"14 SIGINT reading a huge colour map",
     [] {
       std::filesystem::remove("KOR1.MAP");
       WriteFileBytes("KOR1.MAP", {});
       std::filesystem::resize_file("KOR1.MAP", 10ULL << 30);
     },
     "DC2\rx", SIGINT, "", Output::Old, SIGINT, RLIM_INFINITY, RLIM_INFINITY, nullptr, ReadingColourMap},
};

class NothingLostTest : public WorkFolderTest {};

TEST_F(NothingLostTest, EveryFaultLeavesTheOldOutputOrAWholeNewOne) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Name);
    chmod(".", 0700);  // a case may have made the folder read-only
    for (const auto& entry : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(entry);
    WriteStartFiles();
    const std::vector<uint8_t> old = ReadFileBytes("HIDDEN.BMP");
    c.Arrange();
    if (c.AddressSpace != RLIM_INFINITY && UnderAddressSanitizer()) continue;  // its shadow needs more
    const auto inputs = Inputs();
    const auto names = FolderEntries();
    struct stat entry {};
    lstat("HIDDEN.BMP", &entry);
    const mode_t entryType = entry.st_mode & S_IFMT;
    BinaryOptions options;
    options.FileSize = c.FileSize, options.AddressSpace = c.AddressSpace;
    options.Signal = c.Signal, options.SignalWhen = c.SignalWhen;
    BinaryEnd end = RunBinaryWith(c.Keys, options);
    ASSERT_FALSE(end.Hung) << "the program did not end";
    if (c.Signal && c.Signal != SIGPIPE)
      EXPECT_EQ(end.Signal, c.Code) << "exit " << end.Code << ": " << end.Err;
    else
      EXPECT_EQ(end.Code, c.Code) << end.Err;
    EXPECT_NE((end.Out + end.Err).find(c.Said), std::string::npos) << end.Out << end.Err;
    EXPECT_FALSE(PartialFilePresent());
    EXPECT_EQ(Inputs(), inputs);
    EXPECT_EQ(FolderEntries(), names);  // nothing added, nothing removed
    struct stat info;
    if (c.Expected == Output::Entry) {
      ASSERT_EQ(lstat("HIDDEN.BMP", &info), 0) << "the output's entry is gone";
      EXPECT_EQ(info.st_mode & S_IFMT, entryType);
      continue;
    }
    ASSERT_EQ(stat("HIDDEN.BMP", &info), 0);
    if (c.Expected == Output::Pipe) {
      EXPECT_TRUE(S_ISFIFO(info.st_mode));
    } else if (c.Expected == Output::Old) {
      EXPECT_EQ(ReadFileBytes("HIDDEN.BMP"), old);
    } else {
      ExpectCompleteOutput();
      if (c.Check) c.Check();
    }
  }
  chmod(".", 0700);
  for (const auto& entry : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(entry);
}

}  // namespace

namespace {

// Depth maps with the larger info headers image editors write: every pixel of the
// output, as ImageMagick reads it, is the colour its index has in the palette
// block we wrote.
TEST_F(NothingLostTest, LargeInfoHeadersGiveOutputsReadWithTheirOwnColours) {
  for (const char* name : {"g/pal8v4.bmp", "g/pal8v5.bmp"}) {
    SCOPED_TRACE(name);
    WriteStartFiles();
    std::filesystem::copy_file(std::string(VELTOR_BMPSUITE_DIR) + "/" + name, "TORUS.BMP",
                               std::filesystem::copy_options::overwrite_existing);
    BinaryEnd end = RunBinary("H2\r8xq");  // key 8: a palette of unrelated colours
    ASSERT_EQ(end.Code, 0) << end.Err;
    const std::vector<uint8_t> out = ReadFileBytes("HIDDEN.BMP");
    ASSERT_GE(out.size(), 1078u);
    EXPECT_EQ(Get32(out, 14), 40);
    const int width = Get32(out, 18), height = Get32(out, 22), offBits = Get32(out, 10);
    const size_t padded = (static_cast<size_t>(width) + 3) / 4 * 4;
    ASSERT_EQ(out.size(), static_cast<size_t>(offBits) + padded * static_cast<size_t>(height));
    ASSERT_EQ(std::system("convert HIDDEN.BMP -depth 8 rgb:OUT.RGB 2>/dev/null"), 0);
    std::vector<uint8_t> pixels = ReadFileBytes("OUT.RGB");
    ASSERT_EQ(pixels.size(), static_cast<size_t>(width * height) * 3);
    int wrong = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint8_t index = out[size_t(offBits) + padded * size_t(height - 1 - y) + size_t(x)];
        const uint8_t* entry = out.data() + 54 + 4 * index;
        const uint8_t* seen = pixels.data() + 3 * size_t(y * width + x);
        wrong += seen[0] != entry[2] || seen[1] != entry[1] || seen[2] != entry[0];
      }
    EXPECT_EQ(wrong, 0) << "of " << width * height << " pixels";
  }
}

}  // namespace

namespace {

// A colour map that fails in the engine's palette loop, through the real binary:
// the failure is noted on standard error, the loop goes on (O still acts there),
// the finished output is the one a run without M gives, over the earlier one, and
// the run ends with 1 for what was refused.
TEST_F(NothingLostTest, ColourMapFailuresInTheEnginesLoopKeepTheFinishedPicture) {
  WriteStartFiles();
  ASSERT_EQ(RunBinary("H2\rOxq").Code, 0);
  const std::vector<uint8_t> reference = ReadFileBytes("HIDDEN.BMP");
  struct Case {
    const char* Name;
    std::string Map;  // empty: no colour map
    const char* Noted;
  } cases[] = {{"missing", "", "Runtime error 2: KOR1.MAP"},
               {"not a number", MapText(3) + "4 five 6\r\n", "KOR1.MAP: line 4: invalid numeric format"},
               {"out of range", MapText(3) + "4 5 256\r\n", "KOR1.MAP, line 4: 256 is not a colour value"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteStartFiles();
    std::filesystem::remove("KOR1.MAP");
    if (!c.Map.empty()) WriteFileBytes("KOR1.MAP", std::vector<uint8_t>(c.Map.begin(), c.Map.end()));
    BinaryEnd end = RunBinary("H2\rMOxq");
    EXPECT_EQ(end.Code, 1) << end.Err;
    EXPECT_NE(end.Err.find(c.Noted), std::string::npos) << end.Err;
    EXPECT_EQ(ReadFileBytes("HIDDEN.BMP"), reference);
    EXPECT_FALSE(PartialFilePresent());
  }
}

}  // namespace

namespace {

// The standard files G writes keep their earlier selves when they may not be written.
TEST_F(NothingLostTest, StandardFilesThatMayNotBeWrittenAreNamedAndKept) {
  const struct {
    const char* Keys;
    const char* Name;
  } outputs[] = {{"GI2\rT\rq", "VELTOR.BMP"}, {"GP2\rq", "PTVELTOR.BMP"}, {"GC2\rq", "VELTOR.MAP"}};
  const struct {
    const char* Cause;
    mode_t FileMode, FolderMode;
  } causes[] = {{"the file is read-only", 0444, 0700}, {"the folder . is read-only", 0644, 0555}};
  for (const auto& output : outputs)
    for (const auto& cause : causes) {
      SCOPED_TRACE(std::string(output.Name) + ": " + cause.Cause);
      chmod(".", 0700);
      for (const auto& entry : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(entry);
      WriteStartFiles();
      const std::vector<uint8_t> old = {'o', 'l', 'd'};
      WriteFileBytes(output.Name, old);
      chmod(output.Name, cause.FileMode);
      chmod(".", cause.FolderMode);
      const auto names = FolderEntries();
      BinaryEnd end = RunBinary(output.Keys);
      EXPECT_EQ(end.Code, 101) << end.Err;
      EXPECT_NE(end.Err.find("Runtime error 101: " + std::string(output.Name) + ": " + cause.Cause), std::string::npos)
          << end.Err;
      EXPECT_EQ(ReadFileBytes(output.Name), old);
      EXPECT_EQ(FolderEntries(), names);
    }
  chmod(".", 0700);
}

// SIGKILL cannot be caught: at ten moments while H writes a picture of 1280 x 1024,
// the folder holds the earlier output or the whole new one, and nothing else.
TEST_F(NothingLostTest, SigkillWhileWritingLeavesNothingBehind) {
  using Clock = std::chrono::steady_clock;
  WriteStartFiles();
  const std::vector<uint8_t> old = ReadFileBytes("HIDDEN.BMP");
  const auto names = FolderEntries();
  // How long the output is open in one run, ended by SIGKILL once it is written.
  Clock::time_point opened, closed;
  BinaryOptions probe;
  probe.Signal = SIGKILL;
  probe.SignalWhen = [&](pid_t child) {
    const bool writing = WritingInFolder(child);
    if (writing && opened == Clock::time_point()) opened = Clock::now();
    if (!writing && opened != Clock::time_point() && ReadFileBytes("HIDDEN.BMP") != old) closed = Clock::now();
    return closed != Clock::time_point();
  };
  ASSERT_FALSE(RunBinaryWith("H6\rx", probe).Hung);
  ASSERT_NE(closed, Clock::time_point()) << "the output was never written";
  const auto span = closed - opened;
  for (int moment = 0; moment < 10; ++moment) {
    SCOPED_TRACE(moment);
    WriteFileBytes("HIDDEN.BMP", old);
    Clock::time_point seen;
    BinaryOptions options;
    options.Signal = SIGKILL;
    options.SignalWhen = [&](pid_t child) {
      if (seen == Clock::time_point() && WritingInFolder(child)) seen = Clock::now();
      return seen != Clock::time_point() && Clock::now() - seen >= span * moment / 10;
    };
    BinaryEnd end = RunBinaryWith("H6\rx", options);
    ASSERT_FALSE(end.Hung);
    EXPECT_EQ(end.Signal, SIGKILL);
    EXPECT_EQ(FolderEntries(), names);
    if (ReadFileBytes("HIDDEN.BMP") != old) ExpectCompleteOutput();
  }
}

}  // namespace
