// Byte files, opened, read or written and closed inside one operation.
//
// Failures are run-time errors: a file to be read that cannot be opened is 2, a
// read past the end 100, a failed write (or a file that cannot be created) 101.
// A file opened to be told (OpenReadTold) throws each failure of its opening and
// its reading as a ReadFailure instead, for a caller that goes on without it.
// Only regular files are read: a pipe or a device is refused at once instead of
// being waited on. Names are found as pc/FileNames.h says.
//
// A file being written has no name (or, where the file system cannot do that, a
// hidden one beside its own) and takes its name only when Close completes it. Any
// other end (a run-time error, a refusal, a signal) leaves no trace of it, so the
// name holds either the previous file or a whole new one, never part of one.
// A name that may not be written (a read-only file or folder) is run-time error
// 101 before anything is made.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class ByteFile {
 public:
  static ByteFile OpenRead(std::string_view name);
  static ByteFile OpenReadTold(std::string_view name);
  // The file takes the name (replacing one of that name) only at Close; a name that
  // stands for something other than a regular file is refused.
  static ByteFile Create(std::string_view name);

  ByteFile(ByteFile&& other) noexcept;
  ByteFile& operator=(ByteFile&& other) noexcept;
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;
  ~ByteFile();  // closes, and removes a file written but not completed; never reports

  void Read(void* destination, size_t count);  // exactly count bytes, else run-time error 100
  uint8_t ReadByte() {
    if (ReadPos < ReadEnd) {
      ++Pos;
      return Buffer[ReadPos++];
    }
    return ReadByteSlow();
  }
  void Write(const void* source, size_t count);
  void Seek(int64_t position);
  // The length a written file is about to reach: the page's in-memory files grow by
  // copying themselves, so there they take it at once; elsewhere nothing is done.
  void Reserve(int64_t size);
  int64_t Position() const { return Pos; }
  int64_t Size() const { return Length; }
  bool AtEnd() const { return Pos >= Length; }
  void Close();  // a written file is flushed to disk and takes its name; a failure is 101
  const std::string& Name() const { return Path; }

 private:
  ByteFile() = default;
  static ByteFile Open(std::string_view name, bool told);
  [[noreturn]] void Fail(int code, const char* what) const;  // a run-time error, or told
  [[noreturn]] void RefuseNotAFile() const;
  uint8_t ReadByteSlow();
  void Fill();
  void Flush();

  void Discard();
  void LinkIntoPlace();

  int Fd = -1;
  bool Writing = false;
  bool Told = false;  // failures are thrown as ReadFailure
  bool Replacing = false;  // a written file whose name held a file when it was made
  int PartialSlot = -1;  // the entry of a file written but not yet complete
  std::string Path;      // for a written file, the name it takes when complete
  int64_t Pos = 0;     // logical position
  int64_t Length = 0;  // bytes in the file (grows as a written file grows)
  std::unique_ptr<uint8_t[]> Buffer;
  size_t ReadPos = 0, ReadEnd = 0;  // read buffer window
  int64_t BufferStart = 0;          // file offset of Buffer[0]
  size_t WriteCount = 0;            // bytes waiting in Buffer
  int64_t Reserved = 0;             // the length Reserve gave the file on disk
  int FillsUnchecked = 0;           // reads of the buffer since the last frame point
};
