// A zlib stream (RFC 1950, deflate inside: RFC 1951) decompressed a piece at a
// time, so that a PNG is read row by row and never held whole.
//
// The compressed bytes come through a callback, as the chunks that hold them are
// read; the decompressed ones are copied out as asked for. Damage of any kind (a
// bad header or block, a code that means nothing, a distance back past the start,
// the input ending first) makes Read false, with Problem saying what it was. The
// Adler-32 sum at the end is not checked: a picture is judged by its pixels.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

class Inflater {
 public:
  // The next compressed bytes: their start and count, or a count of 0 at the end.
  using MoreInput = size_t (*)(void* user, const uint8_t** bytes);
  Inflater(MoreInput more, void* user);
  ~Inflater();
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // Exactly count bytes of the stream into out; false when the stream ends or is damaged first.
  bool Read(uint8_t* out, size_t count);
  const char* Problem() const { return Fault; }

  struct Code;
  struct Tables;  // the Huffman decoding tables of the block being read

 private:
  bool Decode();  // more bytes into the window, as far as it has room
  bool BlockHeader();
  bool StoredBlock();
  bool CodedBlock();
  bool Fail(const char* problem);
  bool Refill();
  uint32_t Bits(int count);
  int Symbol(const uint32_t* fast, const Code& code);
  int LongSymbol(const Code& code);

  MoreInput More;
  void* User;
  const uint8_t* In = nullptr;  // compressed bytes not yet taken into BitBuffer
  const uint8_t* InEnd = nullptr;
  uint64_t BitBuffer = 0;
  int BitCount = 0;
  bool InputEnded = false;
  int ZeroBytes = 0;  // bytes read past the end of the input, as zeros

  std::unique_ptr<uint8_t[]> Window;  // 32 KiB of history, then what is new
  size_t Written = 0;                 // bytes of Window filled
  size_t Taken = 0;                   // of those, the ones Read has copied out
  bool HeaderRead = false, InBlock = false, LastBlock = false, Finished = false;
  bool Stored = false;
  size_t StoredLeft = 0;
  std::unique_ptr<Tables> Codes;
  const char* Fault = nullptr;
};
