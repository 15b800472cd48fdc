// veltor-depthmap's names and outputs as veltor treats its own files: a name is
// only ever a file name, the output is whole or absent, a link is written
// through, a folder or a read-only file is refused and kept; every failure is
// one line that begins "veltor-depthmap: ", with exit 1 (a usage error 2).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/TestSupport.h"

// Builds small PNG files in memory, runs the veltor-depthmap program on them as a child process,
// and compares its exit code, both output streams and the files it leaves. One ordinary run gives
// the reference bytes that the successful table cases must reproduce. The cases run in order in
// one folder and lean on each other: the first compares the whole folder listing, and later ones
// reuse files such as pic.png, PLAIN.BMP and notes.png. Inserting or moving a case can therefore
// break another.
extern char** environ;

namespace {

// Code stays -1 when the program could not be started or was ended by a signal, a value that no
// case expects.
struct Finished {
  int Code = -1;
  std::string Errors, Output;
};

std::string FileText(const std::string& name) {
  std::vector<uint8_t> bytes = ReadFileBytes(name);
  return std::string(bytes.begin(), bytes.end());
}

// The program with exactly these arguments, no shell between.
Finished RunDepthMap(const std::vector<std::string>& arguments) {
  // argv borrows the characters of the caller's strings, so arguments must outlive the spawn. The
  // casts only satisfy the signature, as posix_spawn does not change the strings.
  std::vector<char*> argv{const_cast<char*>(VELTOR_DEPTHMAP)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both streams go to files, not pipes, so a long message cannot fill a pipe and block the child
  // while the parent waits.
  posix_spawn_file_actions_addopen(&actions, 1, "run-out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "run-err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid;
  Finished run;
  // posix_spawn returns an error number rather than -1, and pid has a value only after a 0.
  if (posix_spawn(&pid, VELTOR_DEPTHMAP, &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  run.Output = FileText("run-out.txt"), run.Errors = FileText("run-err.txt");
  // Removed before the caller looks at the folder, because the first table case compares the exact
  // list of entries.
  std::remove("run-out.txt");
  std::remove("run-err.txt");
  return run;
}

// The CRC-32 that PNG uses, taken bit by bit from the low end, over bytes[from] to the end of the
// vector. It must run before anything further is appended.
uint32_t Crc32(const std::vector<uint8_t>& bytes, size_t from) {
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = from; i < bytes.size(); ++i) {
    crc ^= bytes[i];
    for (int k = 0; k < 8; ++k) crc = crc >> 1 ^ (crc & 1 ? 0xEDB88320 : 0);
  }
  return ~crc;
}

// PNG lengths, sizes and checksums have their high byte first: 5 becomes 0, 0, 0, 5.
void PutBig32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// The length counts the data alone, while the checksum covers the four letters of kind and the
// data. That is why start is taken after the length is written.
void AddChunk(std::vector<uint8_t>& png, const char* kind, const std::vector<uint8_t>& data) {
  PutBig32(png, static_cast<uint32_t>(data.size()));
  const size_t start = png.size();
  png.insert(png.end(), kind, kind + 4);
  png.insert(png.end(), data.begin(), data.end());
  PutBig32(png, Crc32(png, start));
}

// A grey 8-bit PNG whose rows are stored in deflate's uncompressed blocks, or
// only its header when the size is a bomb's.
std::vector<uint8_t> GreyPng(uint32_t width, uint32_t height, bool headerOnly) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBig32(header, width);
  PutBig32(header, height);
  // Bit depth 8, colour type 0 (grey), then the standard compression and filter methods and no
  // interlacing.
  header.insert(header.end(), {8, 0, 0, 0, 0});
  AddChunk(png, "IHDR", header);
  std::vector<uint8_t> raw;
  // Without rows, a header that claims 100000 x 100000 costs a few dozen bytes instead of about 10
  // GB.
  if (!headerOnly)
    for (uint32_t y = 0; y < height; ++y) {
      raw.push_back(0);  // no filter
      for (uint32_t x = 0; x < width; ++x) raw.push_back(static_cast<uint8_t>(x * 40 + y * 3));
    }
  std::vector<uint8_t> zlib = {0x78, 0x01};
  // A stored block has a 16-bit length, so it holds at most 65535 bytes. The test for at == 0
  // gives empty data one final block too.
  for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const size_t count = std::min<size_t>(65535, raw.size() - at);
    zlib.push_back(at + count >= raw.size() ? 1 : 0);
    // The length goes low byte first, followed by its complement. The 5 x 3 picture has 3 rows of
    // 1 + 5 bytes, so 18 is written as 12 00 ED FF in hex.
    zlib.insert(zlib.end(), {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
                             static_cast<uint8_t>(~count), static_cast<uint8_t>(~count >> 8)});
    zlib.insert(zlib.end(), raw.begin() + static_cast<ptrdiff_t>(at), raw.begin() + static_cast<ptrdiff_t>(at + count));
    if (raw.empty()) break;
  }
  // Adler-32 of the uncompressed bytes, which ends a zlib stream; b must add the a already updated
  // for the same byte.
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) a = (a + byte) % 65521, b = (b + a) % 65521;
  PutBig32(zlib, b << 16 | a);
  AddChunk(png, "IDAT", zlib);
  AddChunk(png, "IEND", {});
  return png;
}

// lstat looks at a link itself, not its target, so the link cases can see that the link survived.
// The result 0 means that nothing has this name.
mode_t ModeOf(const std::string& name) {
  struct stat info;
  return lstat(name.c_str(), &info) == 0 ? info.st_mode : 0;
}

}  // namespace

class DepthMapNamesTest : public WorkFolderTest {};

TEST_F(DepthMapNamesTest, NamesAndOutputsAsVeltorTreatsItsFiles) {
  // The child inherits this mask, so the 0644 expected of new files does not depend on who runs
  // the test.
  umask(022);
  const std::vector<uint8_t> picture = GreyPng(5, 3, false);
  WriteFileBytes("pic.png", picture);
  ASSERT_EQ(RunDepthMap({"pic.png", "PLAIN.BMP"}).Code, 0);
  const std::vector<uint8_t> made = ReadFileBytes("PLAIN.BMP");
  // 14 + 40 bytes of headers and 256 palette entries of 4 make 1078; each row of 5 pixels is
  // padded to 8 bytes, giving 1102 in all.
  ASSERT_EQ(made.size(), 1078u + 8 * 3);
  const std::vector<uint8_t> old = {'o', 'l', 'd'};

  // Prepare runs just before the program and Check just after it. The lambdas capture picture,
  // made and old by reference, so these must outlive the loop.
  struct Case {
    const char* What;
    std::function<void()> Prepare;
    std::vector<std::string> Arguments;
    int Code;
    const char* Says;  // on standard error; "" for a run that must say nothing there
    std::function<void()> Check;
  } cases[] = {
      {"an existing folder as the output", [] { mkdir("OUT.BMP", 0755); }, {"pic.png", "OUT.BMP"}, 1,
       "veltor-depthmap: OUT.BMP: is a folder; no depth map was written: give the name of a file to write\n",
       [] { EXPECT_TRUE(S_ISDIR(ModeOf("OUT.BMP"))); EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"OUT.BMP", "PLAIN.BMP", "pic.png"})); }},
      {"a read-only output",
       [&] { WriteFileBytes("RO.BMP", old); chmod("RO.BMP", 0444); }, {"pic.png", "RO.BMP"}, 1,
       "veltor-depthmap: RO.BMP: the file is read-only; no depth map was written and nothing was changed",
       [&] { EXPECT_EQ(ReadFileBytes("RO.BMP"), old); EXPECT_EQ(ModeOf("RO.BMP") & 07777, 0444u); }},
      {"a link to a file, written through",
       [&] { mkdir("maps", 0755); WriteFileBytes("maps/REAL.BMP", old); chmod("maps/REAL.BMP", 0640);
             // The target is relative to the link's own folder. A failed ASSERT here leaves only
             // this lambda, and the program still runs.
             ASSERT_EQ(symlink("maps/REAL.BMP", "LINK.BMP"), 0); },
       {"pic.png", "LINK.BMP"}, 0, "",
       [&] { EXPECT_TRUE(S_ISLNK(ModeOf("LINK.BMP"))); EXPECT_EQ(ReadFileBytes("maps/REAL.BMP"), made);
             // 0640 differs from the 0644 a new file gets, so a replacement that lost the old mode
             // would show.
             EXPECT_EQ(ModeOf("maps/REAL.BMP") & 07777, 0640u); }},
      {"a link that leads nowhere yet", [] { ASSERT_EQ(symlink("NEW.BMP", "DANGLE.BMP"), 0); },
       {"pic.png", "DANGLE.BMP"}, 0, "",
       [&] { EXPECT_TRUE(S_ISLNK(ModeOf("DANGLE.BMP"))); EXPECT_EQ(ReadFileBytes("NEW.BMP"), made);
             EXPECT_EQ(ModeOf("NEW.BMP") & 07777, 0644u); }},
      {"text:pic.png, a real file of that name", [&] { WriteFileBytes("text:pic.png", picture); },
       {"text:pic.png", "TEXT.BMP"}, 0, "", [&] { EXPECT_EQ(ReadFileBytes("TEXT.BMP"), made); }},
      {"msl:none.msl, no such file", [] {}, {"msl:none.msl", "MSL.BMP"}, 1,
       "veltor-depthmap: msl:none.msl: No such file or directory; give the name of a picture file",
       [] { EXPECT_EQ(ModeOf("MSL.BMP"), 0u); }},
      {"-o.bmp after --", [] {}, {"--", "pic.png", "-o.bmp"}, 0, "",
       [&] { EXPECT_EQ(ReadFileBytes("-o.bmp"), made); EXPECT_EQ(ModeOf("-o.bmp") & 07777, 0644u); }},
      {"-o.bmp without --", [] { std::remove("-o.bmp"); }, {"pic.png", "-o.bmp"}, 2, "veltor-depthmap: unknown option \"-o.bmp\"",
       [] { EXPECT_EQ(ModeOf("-o.bmp"), 0u); }},
      {"a text file named .png", [] { WriteFileBytes("notes.png", {'h', 'e', 'l', 'l', 'o', '\n'}); },
       {"notes.png", "NOTES.BMP"}, 1,
       "veltor-depthmap: notes.png is not a picture veltor-depthmap reads (PNG, JPEG, BMP, GIF, TGA or PNM): "
       "save it as a PNG first",
       [] { EXPECT_EQ(ModeOf("NOTES.BMP"), 0u); }},
      {"a pixel bomb, refused from its header", [] { WriteFileBytes("bomb.png", GreyPng(100000, 100000, true)); },
       {"bomb.png", "BOMB.BMP"}, 1,
       "veltor-depthmap: bomb.png is 100000 x 100000 pixels, more than the 100 megapixels veltor-depthmap takes",
       [] { EXPECT_EQ(ModeOf("BOMB.BMP"), 0u); }},
      {"a picture cut short",
       [&] { std::vector<uint8_t> cut(picture.begin(), picture.begin() + 40); WriteFileBytes("cut.png", cut); },
       {"cut.png", "CUT.BMP"}, 1, "veltor-depthmap: cut.png could not be decoded (",
       [] { EXPECT_EQ(ModeOf("CUT.BMP"), 0u); }},
      {"a failure keeps the file it would have replaced",
       [&] { WriteFileBytes("KEPT.BMP", old); }, {"notes.png", "KEPT.BMP"}, 1, "is not a picture",
       [&] { EXPECT_EQ(ReadFileBytes("KEPT.BMP"), old); }},
      {"the picture itself as the output, in other letters", [&] { WriteFileBytes("same.bmp", ReadFileBytes("PLAIN.BMP")); },
       {"same.bmp", "SAME.BMP"}, 1, "veltor-depthmap: SAME.BMP is the picture same.bmp itself",
       [&] { EXPECT_EQ(ReadFileBytes("same.bmp"), made); EXPECT_EQ(ModeOf("SAME.BMP"), 0u); }},
      {"one name only", [] {}, {"pic.png"}, 2, "veltor-depthmap: the name of the depth map to write is missing", [] {}},
      {"--help after -- is a name", [] {}, {"--", "--help", "HELP.BMP"}, 1,
       "veltor-depthmap: --help: No such file or directory; give the name of a picture file",
       [] { EXPECT_EQ(ModeOf("HELP.BMP"), 0u); }},
      {"sub/OTHER.PNG in other letters than sub/Other.png", [&] { mkdir("sub", 0755); WriteFileBytes("sub/Other.png", picture); },
       {"sub/OTHER.PNG", "SUB.BMP"}, 0, "", [&] { EXPECT_EQ(ReadFileBytes("SUB.BMP"), made); }},
      {"a name of 12 characters, as the prompt takes", [] {}, {"pic.png", "ABCDEFGH.BMP"}, 0, "",
       [&] { EXPECT_EQ(ReadFileBytes("ABCDEFGH.BMP"), made); }},
      {"names beyond ASCII, as they are on disk", [&] { WriteFileBytes("café.png", picture); }, {"café.png", "ÉTÉ.BMP"}, 0, "",
       [&] { EXPECT_EQ(ReadFileBytes("ÉTÉ.BMP"), made); }},
      {"a picture's name code page 437 cannot spell", [&] { WriteFileBytes("深度.png", picture); }, {"深度.png", "DEEP.BMP"}, 0,
       "", [&] { EXPECT_EQ(ReadFileBytes("DEEP.BMP"), made); }},
      {"a depth map's name code page 437 cannot spell", [] {}, {"pic.png", "深度.BMP"}, 1,
       "veltor-depthmap: 深度.BMP: veltor's file names take only the characters of code page 437",
       [] { EXPECT_EQ(ModeOf("深度.BMP"), 0u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    c.Prepare();
    const Finished run = RunDepthMap(c.Arguments);
    EXPECT_EQ(run.Code, c.Code) << run.Errors;
    if (*c.Says) {
      // Says may be just part of the message. The next check compares where the last prefix starts
      // with where the last line starts; for a single line no earlier newline is found, and npos +
      // 1 wraps to 0.
      EXPECT_NE(run.Errors.find(c.Says), std::string::npos) << run.Errors;
      // The failure is its own last line, and nothing is printed as done.
      EXPECT_EQ(run.Errors.rfind("veltor-depthmap: ", std::string::npos), run.Errors.rfind('\n', run.Errors.size() - 2) + 1);
      EXPECT_EQ(run.Output, "");
    } else {
      EXPECT_EQ(run.Errors, "");
      // The name is reported as it was given: a run through LINK.BMP says LINK.BMP, not
      // maps/REAL.BMP.
      EXPECT_EQ(run.Output, c.Arguments.back() + ": depth map 5 x 3\n");
    }
    c.Check();
    // No half-written file is left under any name.
    for (const std::string& entry : FolderEntries()) EXPECT_NE(entry[0], '.') << entry;
  }
}

// Nine letters, a dot and three more make 13 characters, one past the limit. The name earns a note
// but the run still succeeds, whereas ABCDEFGH.BMP in the table, with exactly 12, must leave
// standard error empty.
TEST_F(DepthMapNamesTest, ANameLongerThanThePromptTakesIsNoted) {
  WriteFileBytes("pic.png", GreyPng(5, 3, false));
  const Finished run = RunDepthMap({"pic.png", "ABCDEFGHI.BMP"});
  EXPECT_EQ(run.Code, 0);
  EXPECT_EQ(run.Errors, "veltor-depthmap: note: veltor's file-name prompt takes at most 12 characters (8.3), "
                        "\"ABCDEFGHI.BMP\" is longer\n");
  EXPECT_EQ(run.Output, "ABCDEFGHI.BMP: depth map 5 x 3\n");
}
