#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "pc/Files.h"
#include "pc/RunError.h"
#include "support/TestSupport.h"

class FilesTest : public WorkFolderTest {};

static int StopCode(const std::function<void()>& action) {
  try {
    action();
  } catch (const ProgramStop& stop) {
    return stop.Code;
  }
  return -1;
}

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
  EXPECT_EQ(StopCode([&] { in.ReadByte(); }), ErrorDiskRead);
  in.Seek(70000);  // back inside the file after a failed read
  EXPECT_EQ(in.ReadByte(), static_cast<uint8_t>(70000 * 7));
}

TEST_F(FilesTest, RunTimeErrorsForMissingAndUnwritableFiles) {
  EXPECT_EQ(StopCode([] { ByteFile::OpenRead("missing.bmp"); }), ErrorFileNotFound);
  mkdir("folder.bmp", 0755);
  EXPECT_EQ(StopCode([] { ByteFile::OpenRead("folder.bmp"); }), ErrorFileNotFound);
  EXPECT_EQ(StopCode([] { ByteFile::Create("no/such/dir.bmp"); }), ErrorDiskWrite);
}

TEST_F(FilesTest, NamesMatchWithoutRegardToCase) {
  WriteFileBytes("Torus.Bmp", {1, 2, 3});
  EXPECT_EQ(ResolveName("TORUS.BMP"), "Torus.Bmp");
  EXPECT_EQ(ByteFile::OpenRead("torus.bmp").Size(), 3);
  EXPECT_EQ(ResolveName("other.bmp"), "other.bmp");
  // A new file whose name differs only in case replaces the existing one.
  ByteFile out = ByteFile::Create("TORUS.BMP");
  out.Write("z", 1);
  out.Close();
  EXPECT_EQ(ReadFileBytes("Torus.Bmp"), std::vector<uint8_t>{'z'});
}

TEST_F(FilesTest, SameFileWhateverTheSpelling) {
  WriteFileBytes("DEPTH.BMP", {1});
  WriteFileBytes("OTHER.BMP", {1});
  mkdir("sub", 0755);
  EXPECT_TRUE(SameFile("DEPTH.BMP", "depth.bmp"));
  EXPECT_TRUE(SameFile("DEPTH.BMP", "./sub/../DEPTH.BMP"));
  EXPECT_FALSE(SameFile("DEPTH.BMP", "OTHER.BMP"));
  EXPECT_FALSE(SameFile("DEPTH.BMP", "NEW.BMP"));
}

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
  EXPECT_EQ(ByteFile::OpenRead("CAF\x82.BMP").Size(), 1);
}
