#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "pc/ByteFile.h"
#include "pc/FileNames.h"
#include "pc/PartialFiles.h"
#include "pc/RunError.h"
#include "support/TestSupport.h"

class FilesTest : public WorkFolderTest {};

TEST_F(FilesTest, ReadsWhatWasWrittenAndStopsAtTheEnd) {
  {
    ByteFile out = ByteFile::Create("data.bin");
    std::vector<uint8_t> big(200000);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
    out.Write(big.data(), big.size());
    out.Seek(3);
    out.Write("xy", 2);
    out.Close();
  }
  ByteFile in = ByteFile::OpenRead("data.bin");
  EXPECT_EQ(in.Size(), 200000);
  uint8_t head[6];
  in.Read(head, 6);
  EXPECT_EQ(head[3], 'x');
  EXPECT_EQ(head[5], 35);
  in.Seek(199999);
  EXPECT_EQ(in.ReadByte(), static_cast<uint8_t>(199999 * 7));
  EXPECT_TRUE(in.AtEnd());
  const ProgramStop past = StopOf([&] { in.ReadByte(); });
  EXPECT_EQ(past.Code, ErrorDiskRead);
  EXPECT_EQ(past.Message, "Runtime error 100: data.bin: read past the end of the file");
  in.Seek(70000);  // back inside the file after a failed read
  EXPECT_EQ(in.ReadByte(), static_cast<uint8_t>(70000 * 7));
}

// A file that shrinks while it is read is another failure than one that ends where
// its size said: the read itself fails.
TEST_F(FilesTest, AFileCutWhileOpenIsAFailedRead) {
  WriteFileBytes("cut.bin", std::vector<uint8_t>(100000, 5));
  ByteFile in = ByteFile::OpenRead("cut.bin");
  ASSERT_EQ(truncate("cut.bin", 10), 0);
  in.Seek(90000);
  const ProgramStop stop = StopOf([&] { in.ReadByte(); });
  EXPECT_EQ(stop.Code, ErrorDiskRead);
  EXPECT_EQ(stop.Message, "Runtime error 100: cut.bin: read failed");
}

TEST_F(FilesTest, RunTimeErrorsForMissingAndUnwritableFiles) {
  EXPECT_EQ(StopOf([] { ByteFile::OpenRead("missing.bmp"); }).Code, ErrorFileNotFound);
  // A folder that has the wanted name counts as not found when opened for reading, the same code
  // as for a missing file.
  mkdir("folder.bmp", 0755);
  EXPECT_EQ(StopOf([] { ByteFile::OpenRead("folder.bmp"); }).Code, ErrorFileNotFound);
  EXPECT_EQ(StopOf([] { ByteFile::Create("no/such/dir.bmp"); }).Code, ErrorDiskWrite);
}

// A file opened to be told fails as the same file opened plainly would, stop for
// stop and refusal for refusal, only given back to its caller; StopWith turns the
// failure into that very stop or refusal.
TEST_F(FilesTest, AToldFileGivesBackWhatAPlainOneWouldStopOrRefuseWith) {
  WriteFileBytes("SHORT.BMP", {1, 2, 3});
  mkdir("FOLDER.BMP", 0755);
  ASSERT_EQ(mkfifo("PIPE.BMP", 0644), 0);
  struct Outcome {
    bool Refused;
    int Code;
    std::string Message;
    bool operator==(const Outcome&) const = default;
  };
  const auto outcome = [](auto&& read) -> Outcome {
    try {
      read();
    } catch (const ProgramStop& stop) {
      return {false, stop.Code, stop.Message};
    } catch (const Refusal& refusal) {
      return {true, 0, refusal.Message};
    }
    return {false, -1, "nothing failed"};
  };
  const auto readFour = [](ByteFile file) {
    uint8_t bytes[4];
    file.Read(bytes, sizeof bytes);
  };
  for (const char* name : {"MISSING.BMP", "FOLDER.BMP", "PIPE.BMP", "SHORT.BMP"}) {
    SCOPED_TRACE(name);
    const Outcome plain = outcome([&] { readFour(ByteFile::OpenRead(name)); });
    ASSERT_NE(plain.Code, -1);
    ReadFailure told{};
    EXPECT_EQ(outcome([&] {
                try {
                  readFour(ByteFile::OpenReadTold(name));
                } catch (const ReadFailure& failure) {
                  told = failure;
                }
              }).Code,
              -1)
        << "a told file stopped or refused";
    EXPECT_EQ((Outcome{told.Refused, told.Refused ? 0 : told.Code, told.Message}), plain);
    EXPECT_EQ(outcome([&] { StopWith(told); }), plain);
  }
}

// Makes a pattern that wraps modulo 256: with seed 7, index 37 gives 259, stored as 3. An odd seed
// runs through all 256 values before repeating, so most shifted or lost blocks show up in a
// comparison.
static std::vector<uint8_t> Bytes(size_t count, uint8_t seed) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * seed);
  return bytes;
}

// Both ways of writing: a file with no name until it is whole, and a hidden name
// beside its own where the file system has no unnamed files.
class WriteWaysTest : public FilesTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    UseNamedPartialFiles(GetParam());
  }
  // The switch outlives the test object, so it is put back to false here; otherwise the tests that
  // run later would inherit the named way.
  void TearDown() override {
    UseNamedPartialFiles(false);
    FilesTest::TearDown();
  }
};
INSTANTIATE_TEST_SUITE_P(Files, WriteWaysTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Named" : "Unnamed"; });

TEST_P(WriteWaysTest, AWrittenFileTakesItsNameOnlyWhenComplete) {
  const std::vector<uint8_t> previous = {1, 2, 3}, written = Bytes(300000, 7);
  for (bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "replacing a file" : "a new name");
    // The second pass would otherwise find the file left by the first and not test a new name.
    // Removing a name that does not exist is no error.
    std::filesystem::remove("OUT.BMP");
    if (existing) {
      WriteFileBytes("OUT.BMP", previous);
      // The mode is set by hand so that the check after Close can tell a kept mode from one newly
      // made under the umask.
      chmod("OUT.BMP", 0640);
    }
    ByteFile out = ByteFile::Create(existing ? "out.bmp" : "OUT.BMP");  // an existing name in any case
    out.Write(written.data(), written.size());  // several buffers' worth is on disk by now
    if (existing) {
      EXPECT_EQ(ReadFileBytes("OUT.BMP"), previous);
    }
    std::vector<std::string> during = FolderEntries();
    if (GetParam()) {
      // This has to be an ASSERT, since during[0] is read next. With an existing file the listing
      // holds two names, and the hidden one is expected first. It is built on the spelling found
      // on disk, OUT.BMP, even though Create was given out.bmp.
      ASSERT_EQ(during.size(), existing ? 2u : 1u);
      EXPECT_EQ(during[0].rfind(".OUT.BMP.", 0), 0u) << during[0];
    } else {
      EXPECT_EQ(during, existing ? std::vector<std::string>{"OUT.BMP"} : std::vector<std::string>{});
    }
    out.Close();
    EXPECT_EQ(ReadFileBytes("OUT.BMP"), written);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"OUT.BMP"});
    struct stat info;
    ASSERT_EQ(stat("OUT.BMP", &info), 0);
    if (existing) {
      EXPECT_EQ(info.st_mode & 07777, 0640u);
    }
  }
}

// The name may change hands while the file is written: a file removed from it, or
// one put in its place, and the complete file still takes the name, nothing else left.
TEST_P(WriteWaysTest, TheNameIsTakenWhateverBecameOfItMeanwhile) {
  const std::vector<uint8_t> written = Bytes(1000, 9);
  for (bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "the file it replaces removed" : "a file put at the new name");
    std::filesystem::remove("OUT.BMP");
    if (existing) WriteFileBytes("OUT.BMP", {1, 2, 3});
    ByteFile out = ByteFile::Create("OUT.BMP");
    out.Write(written.data(), written.size());
    if (existing)
      std::filesystem::remove("OUT.BMP");
    else
      WriteFileBytes("OUT.BMP", {4, 5});
    out.Close();
    EXPECT_EQ(ReadFileBytes("OUT.BMP"), written);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"OUT.BMP"});
  }
}

// Every fsync of the test program, watched while a file is closed: the file must be
// on disk, whole, before its name leads to it, or a crash in between could leave
// the name on a file of no bytes.
namespace {
struct SyncSeen {
  off_t Size;
  bool Named;  // the name already led to the file synced
};
const char* SyncWatchedName = nullptr;
std::vector<SyncSeen> SyncsSeen;
}  // namespace

extern "C" int fsync(int fd) {
  using Fsync = int (*)(int);
  static const Fsync real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
  struct stat file, name;
  if (SyncWatchedName && fstat(fd, &file) == 0) {
    const bool named = stat(SyncWatchedName, &name) == 0 && name.st_dev == file.st_dev && name.st_ino == file.st_ino;
    SyncsSeen.push_back({file.st_size, named});
  }
  return real(fd);
}

TEST_P(WriteWaysTest, TheFileIsOnDiskBeforeItTakesItsName) {
  const std::vector<uint8_t> written = Bytes(300000, 5);
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "replacing a file" : "a new name");
    std::filesystem::remove("OUT.BMP");
    if (existing) WriteFileBytes("OUT.BMP", {1, 2, 3});
    ByteFile out = ByteFile::Create("OUT.BMP");
    out.Write(written.data(), written.size());
    SyncsSeen.clear();
    SyncWatchedName = "OUT.BMP";
    out.Close();
    SyncWatchedName = nullptr;
    ASSERT_FALSE(SyncsSeen.empty()) << "never synced";
    EXPECT_EQ(SyncsSeen[0].Size, static_cast<off_t>(written.size())) << "synced before every byte was written";
    EXPECT_FALSE(SyncsSeen[0].Named) << "synced only after the name led to it";
    EXPECT_EQ(ReadFileBytes("OUT.BMP"), written);
  }
}

// A new file's mode is what the umask leaves of read and write for everyone.
TEST_P(WriteWaysTest, ANewFileHasTheModeTheUmaskAllows) {
  // The umask belongs to the whole process and can only be read by setting it, hence the call with
  // 0 to learn the old value. The masks below leave 0600, 0664 and 0644 of 0666.
  const mode_t saved = umask(0);
  for (mode_t mask : {0077, 0002, 0022}) {
    SCOPED_TRACE(mask);
    std::filesystem::remove("NEW.BMP");
    umask(mask);
    ByteFile out = ByteFile::Create("NEW.BMP");
    out.Write("z", 1);
    out.Close();
    struct stat info;
    ASSERT_EQ(stat("NEW.BMP", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0666u & ~mask);
  }
  umask(saved);
}

TEST_P(WriteWaysTest, EveryStopBeforeCloseLeavesWhatWasThere) {
  struct Case {
    const char* Name;
    bool Previous;
    bool Signal;  // a fatal signal's handler removes the file before the unwind would
  } cases[] = {{"an error unwinds", true, false}, {"a signal", true, true}, {"a new name", false, false},
               {"a new name, a signal", false, true}};
  const std::vector<uint8_t> previous = {4, 5, 6}, written = Bytes(200000, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove("OUT.BMP");
    if (c.Previous) WriteFileBytes("OUT.BMP", previous);
    {
      // No case calls Close. Leaving this block runs the destructor just as an unwinding error
      // would, and that must drop the partial data.
      ByteFile out = ByteFile::Create("OUT.BMP");
      out.Write(written.data(), written.size());
      if (c.Signal) {
        // Runs while out is still open, as it would in a handler. The destructor then meets a
        // partial file that is already gone and must still leave the earlier OUT.BMP alone.
        RemovePartialFiles();
        EXPECT_EQ(FolderEntries().size(), c.Previous ? 1u : 0u);
      }
    }
    if (c.Previous) {
      EXPECT_EQ(ReadFileBytes("OUT.BMP"), previous);
    }
    EXPECT_EQ(FolderEntries().size(), c.Previous ? 1u : 0u);
  }
}

// A library may end the program with exit() in the middle of a write (Xlib does
// when its display goes): the hidden name, where the file system gives no
// unnamed file, is removed on the way out.
TEST_F(FilesTest, ExitDuringAWriteLeavesNoHiddenName) {
  const std::vector<uint8_t> written = Bytes(200000, 3);
  EXPECT_EXIT(
      {
        UseNamedPartialFiles(true);
        ByteFile out = ByteFile::Create("OUT.BMP");
        out.Write(written.data(), written.size());
        if (FolderEntries().size() != 1) std::_Exit(2);  // the hidden name was there
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{});
}

TEST_F(FilesTest, ALinkedNameIsWrittenThrough) {
  mkdir("real", 0755);
  WriteFileBytes("real/T.BMP", {1});
  ASSERT_EQ(symlink("real/T.BMP", "LINK.BMP"), 0);
  ByteFile out = ByteFile::Create("LINK.BMP");
  out.Write("new", 3);
  out.Close();
  struct stat info;
  // lstat describes the link itself where stat would follow it, so this shows that Close did not
  // replace the link with a plain file.
  ASSERT_EQ(lstat("LINK.BMP", &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(ReadFileBytes("real/T.BMP"), (std::vector<uint8_t>{'n', 'e', 'w'}));
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"LINK.BMP", "real"}));
}

// The kernel reads a relative link from the link's own folder: a link beside the
// file it names writes that file, not one of the same name in the working folder.
TEST_F(FilesTest, ALinkInAFolderLeadsToItsTargetBesideIt) {
  mkdir("out", 0755);
  WriteFileBytes("out/T.BMP", {1});
  WriteFileBytes("T.BMP", {2});  // the same name where the program runs, which must stay as it is
  ASSERT_EQ(symlink("T.BMP", "out/LINK.BMP"), 0);
  ByteFile out = ByteFile::Create("out/LINK.BMP");
  out.Write("new", 3);
  out.Close();
  EXPECT_EQ(ReadFileBytes("out/T.BMP"), (std::vector<uint8_t>{'n', 'e', 'w'}));
  EXPECT_EQ(ReadFileBytes("T.BMP"), std::vector<uint8_t>{2});
  EXPECT_EQ(std::filesystem::read_symlink("out/LINK.BMP"), "T.BMP");
}

// A folder on the way that is a loop of links is the same loop as a name that is
// one: refused, and nothing is made.
TEST_F(FilesTest, AFolderThatIsALoopOfLinksIsRefused) {
  ASSERT_EQ(symlink("loop", "loop"), 0);
  ASSERT_EQ(symlink("b", "a"), 0);
  ASSERT_EQ(symlink("a", "b"), 0);
  for (const char* name : {"loop/OUT.BMP", "a/OUT.BMP", "a/sub/OUT.BMP"}) {
    SCOPED_TRACE(name);
    const Refusal refusal = RefusalOf([&] { ByteFile::Create(name); });
    EXPECT_EQ(refusal.Message, std::string(name) + " is a loop of symbolic links that leads to no file.");
  }
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"a", "b", "loop"}));
}

TEST_F(FilesTest, PipesAndDevicesAreRefusedNotWaitedOn) {
  // Opening a pipe for reading normally blocks until a writer comes, so a missing check would hang
  // the test rather than fail it.
  ASSERT_EQ(mkfifo("PIPE.BMP", 0644), 0);
  for (const char* name : {"PIPE.BMP", "/dev/null", "/dev/zero"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(RefusalOf([&] { ByteFile::OpenRead(name); }).Message.find("not a regular file"), std::string::npos);
  }
  // The lower-case name resolves to the existing pipe, so Create must refuse it and leave no
  // second entry behind.
  EXPECT_NE(RefusalOf([] { ByteFile::Create("pipe.bmp"); }).Message.find("not a regular file"), std::string::npos);
  struct stat info;
  ASSERT_EQ(stat("PIPE.BMP", &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"PIPE.BMP"});
  mkdir("DIR.BMP", 0755);
  EXPECT_EQ(StopOf([] { ByteFile::Create("DIR.BMP"); }).Code, ErrorDiskWrite);
}

TEST_F(FilesTest, NamesMatchWithoutRegardToCase) {
  WriteFileBytes("Torus.Bmp", {1, 2, 3});
  EXPECT_EQ(ResolveName("TORUS.BMP"), "Torus.Bmp");
  EXPECT_EQ(ByteFile::OpenRead("torus.bmp").Size(), 3);
  // A name that matches nothing comes back as given, which lets a new file keep the caller's
  // spelling.
  EXPECT_EQ(ResolveName("other.bmp"), "other.bmp");
  // A new file whose name differs only in case replaces the existing one.
  ByteFile out = ByteFile::Create("TORUS.BMP");
  out.Write("z", 1);
  out.Close();
  EXPECT_EQ(ReadFileBytes("Torus.Bmp"), std::vector<uint8_t>{'z'});
}

TEST_F(FilesTest, SameFileWhateverTheSpelling) {
  WriteFileBytes("DEPTH.BMP", {1});
  // Both files hold the same byte, so a comparison by content would wrongly call them the same.
  WriteFileBytes("OTHER.BMP", {1});
  // The folder must exist, because the system walks through sub before it takes the step back up.
  mkdir("sub", 0755);
  EXPECT_TRUE(SameFile("DEPTH.BMP", "depth.bmp"));
  EXPECT_TRUE(SameFile("DEPTH.BMP", "./sub/../DEPTH.BMP"));
  EXPECT_FALSE(SameFile("DEPTH.BMP", "OTHER.BMP"));
  EXPECT_FALSE(SameFile("DEPTH.BMP", "NEW.BMP"));
}

// The extension starts at the last dot, so A.B.BMP matches *.BMP. A star may stand for nothing, as
// PT.BMP shows, yet .bmp with nothing before its dot does not match *.BMP.
TEST(Masks, EightDotThreeMatching) {
  struct Case {
    const char* Name;
    const char* Mask;
    bool Matches;
  } cases[] = {{"PT1.BMP", "PT*.BMP", true},   {"pt1.bmp", "PT*.BMP", true},  {"PTVELTOR.BMP", "PT*.BMP", true},
               {"TORUS.BMP", "PT*.BMP", false}, {"TORUS.BMP", "*.BMP", true},  {"TORUS.BMPX", "*.BMP", false},
               {"TORUS", "*.BMP", false},       {"KOR1.MAP", "*.MAP", true},   {"A.B.BMP", "*.BMP", true},
               {".bmp", "*.BMP", false},        {"X1.BMP", "X?.BMP", true},    {"X12.BMP", "X?.BMP", false},
               {"ANY.TXT", "*.*", true},        {"PT.BMP", "PT*.BMP", true}};
  for (const Case& c : cases) EXPECT_EQ(MatchesMask(c.Name, c.Mask), c.Matches) << c.Name << " " << c.Mask;
}

TEST_F(FilesTest, FindFilesListsHiddenFilesAndFolders) {
  WriteFileBytes("a.bmp", {1});
  WriteFileBytes(".hidden.bmp", {1});
  WriteFileBytes("b.map", {1});
  mkdir("dir.bmp", 0755);
  std::vector<std::string> found = FindFiles("*.BMP");
  // Sorting frees the check from the order in which the folder is read; the dot sorts before the
  // letters.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{".hidden.bmp", "a.bmp", "dir.bmp"}));
}

TEST_F(FilesTest, CodePageNamesAreUtf8OnDisk) {
  {
    ByteFile out = ByteFile::Create("caf\x82.bmp");  // é in code page 437
    out.Write("z", 1);
    out.Close();
  }
  EXPECT_EQ(ReadFileBytes("caf\xc3\xa9.bmp"), std::vector<uint8_t>{'z'});
  EXPECT_EQ(FindFiles("*.BMP"), std::vector<std::string>{"caf\x82.bmp"});
  // Only the ASCII letters change case here; the byte 0x82 is the same in both spellings.
  EXPECT_EQ(ByteFile::OpenRead("CAF\x82.BMP").Size(), 1);
}

// The bytes at the edges of code page 437's upper half: 0x7F is the house "⌂",
// 0x80 "Ç" and 0xFF the no-break space, each written in UTF-8 on disk and found
// again under its code-page name.
TEST_F(FilesTest, NamesAtTheEdgesOfTheCodePage) {
  const struct {
    const char* Name;
    const char* OnDisk;
  } cases[] = {{"A\x7f.BMP", "A\xe2\x8c\x82.BMP"}, {"A\x80.BMP", "A\xc3\x87.BMP"}, {"A\xff.BMP", "A\xc2\xa0.BMP"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.OnDisk);
    {
      ByteFile out = ByteFile::Create(c.Name);
      out.Write("z", 1);
      out.Close();
    }
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{c.OnDisk});
    EXPECT_EQ(FindFiles("A*.BMP"), std::vector<std::string>{c.Name});
    EXPECT_EQ(ByteFile::OpenRead(c.Name).Size(), 1);
    std::filesystem::remove(c.OnDisk);
  }
}

// Where a file is written from: its own folder, the root too (an unnamed file is made there).
TEST(FileNames, TheFolderOfAName) {
  const std::pair<const char*, const char*> cases[] = {
      {"NAME.BMP", "."}, {"/NAME.BMP", "/"}, {"sub/NAME.BMP", "sub"}, {"/a/b/NAME.BMP", "/a/b"}, {"./NAME.BMP", "."}};
  for (const auto& [name, folder] : cases) EXPECT_EQ(FolderOf(name), folder) << name;
}
