#include "depthmap/Inflate.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t History = 32768;           // the farthest a deflate distance reaches back
constexpr size_t WindowSize = 4 * History;  // history and what is new, copied out from there
constexpr size_t LongestMatch = 258;
constexpr int LongestCode = 15;
constexpr int FastBits = 10;  // codes this long or shorter are found with one look
constexpr int LiteralSymbols = 288, DistanceSymbols = 32;

constexpr uint16_t LengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t LengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t DistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                       193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t DistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a block's header gives the lengths of the code-length code.
constexpr uint8_t CodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

}  // namespace

// A canonical Huffman code: how many codes each length has and the symbols in
// code order, for codes longer than FastBits; Fast finds every shorter one at
// once (0 where no short code fits).
struct Inflater::Code {
  uint16_t Count[LongestCode + 1];
  uint16_t Symbols[LiteralSymbols];
};

// A fast entry: the bits it takes below bit 8, from bit 8 its symbol; for the
// literals' code one or two literals (their count from bit 30), the second from bit 16.
constexpr uint32_t TakesBits = 0xFF;
constexpr int SymbolShift = 8, CountShift = 30;

struct Inflater::Tables {
  Code Literals, Distances, Lengths;
  uint32_t FastLiterals[1 << FastBits], FastDistances[1 << FastBits], FastLengths[1 << FastBits];
};

namespace {

// False when the lengths claim more codes than there is room for: such a code is no code.
bool BuildCode(const uint8_t* lengths, int symbols, Inflater::Code& code, uint32_t* fast, bool literals = false) {
  std::fill(std::begin(code.Count), std::end(code.Count), 0);
  for (int s = 0; s < symbols; ++s) ++code.Count[lengths[s]];
  code.Count[0] = 0;
  int left = 1;
  for (int length = 1; length <= LongestCode; ++length) {
    left = (left << 1) - code.Count[length];
    if (left < 0) return false;
  }
  uint16_t offset[LongestCode + 2] = {};
  for (int length = 1; length <= LongestCode; ++length) offset[length + 1] = offset[length] + code.Count[length];
  for (int s = 0; s < symbols; ++s)
    if (lengths[s]) code.Symbols[offset[lengths[s]]++] = static_cast<uint16_t>(s);
  // The codes arrive in the stream first bit first: the fast table is indexed by them reversed.
  std::fill_n(fast, 1 << FastBits, 0);
  uint32_t next[LongestCode + 1] = {};
  for (int length = 2; length <= LongestCode; ++length) next[length] = (next[length - 1] + code.Count[length - 1]) << 1;
  for (int s = 0; s < symbols; ++s) {
    const int length = lengths[s];
    if (length == 0 || length > FastBits) continue;
    uint32_t value = next[length]++, reversed = 0;
    for (int k = 0; k < length; ++k) reversed = reversed << 1 | (value >> k & 1);
    const uint32_t entry = static_cast<uint32_t>(length) | static_cast<uint32_t>(s) << SymbolShift |
                           (literals && s < 256 ? 1u << CountShift : 0u);
    for (uint32_t at = reversed; at < (1u << FastBits); at += 1u << length) fast[at] = entry;
  }
  if (!literals) return true;
  // A literal whose code leaves room in the look for a second short one takes both:
  // the data that compresses worst is mostly literals, a few bits each. Downwards,
  // so that the second is looked up where it still stands alone.
  for (uint32_t at = (1u << FastBits); at-- > 0;) {
    const uint32_t first = fast[at];
    if (!(first >> CountShift)) continue;
    const uint32_t taken = first & TakesBits, second = fast[at >> taken];
    if (!(second >> CountShift) || (second & TakesBits) > FastBits - taken) continue;
    fast[at] = (taken + (second & TakesBits)) | 2u << CountShift | (first & 0xFF00) | (second & 0xFF00) << 8;
  }
  return true;
}

}  // namespace

Inflater::Inflater(MoreInput more, void* user)
    : More(more), User(user), Window(new uint8_t[WindowSize]), Codes(new Tables) {}

Inflater::~Inflater() = default;

bool Inflater::Fail(const char* problem) {
  // Whatever went wrong after bits past the end were taken, the end came first.
  if (ZeroBytes * 8 > BitCount) problem = "the compressed data ends early";
  if (!Fault) Fault = problem;
  return false;
}

// At least 57 bits in BitBuffer; past the input's end, zeros, counted so that
// taking them is found out.
bool Inflater::Refill() {
  while (BitCount <= 56) {
    if (InEnd - In >= 8) {
      uint64_t word;
      std::memcpy(&word, In, 8);
      BitBuffer |= word << BitCount;  // little-endian, as the bits arrive
      In += (63 - BitCount) >> 3;
      BitCount |= 56;
      break;
    }
    if (In == InEnd && !InputEnded) {
      const size_t got = More(User, &In);
      InEnd = In + got;
      if (got == 0) InputEnded = true;
      continue;
    }
    if (In == InEnd) {
      ++ZeroBytes;
      BitCount += 8;
      continue;
    }
    BitBuffer |= static_cast<uint64_t>(*In++) << BitCount;
    BitCount += 8;
  }
  return true;
}

uint32_t Inflater::Bits(int count) {
  if (BitCount < count) Refill();
  const auto value = static_cast<uint32_t>(BitBuffer & ((uint64_t{1} << count) - 1));
  BitBuffer >>= count;
  BitCount -= count;
  return value;
}

// The next symbol of a code; -1 where the bits are no code of it. Needs 15 bits buffered.
inline int Inflater::Symbol(const uint32_t* fast, const Code& code) {
  const uint32_t entry = fast[BitBuffer & ((1u << FastBits) - 1)];
  if (!entry) return LongSymbol(code);
  BitBuffer >>= entry & TakesBits;
  BitCount -= static_cast<int>(entry & TakesBits);
  return static_cast<int>(entry >> SymbolShift);
}

// A long code (or none), one bit at a time: canonical codes of one length are consecutive.
__attribute__((noinline)) int Inflater::LongSymbol(const Code& code) {
  int value = 0, first = 0, index = 0;
  for (int length = 1; length <= LongestCode; ++length) {
    value |= static_cast<int>(BitBuffer >> (length - 1) & 1);
    const int count = code.Count[length];
    if (value - first < count) {
      BitBuffer >>= length;
      BitCount -= length;
      return code.Symbols[index + value - first];
    }
    index += count;
    first = (first + count) << 1;
    value <<= 1;
  }
  return -1;
}

bool Inflater::BlockHeader() {
  LastBlock = Bits(1) != 0;
  const uint32_t kind = Bits(2);
  Tables& t = *Codes;
  if (kind == 0) {
    Bits(BitCount & 7);  // a stored block starts at a whole byte
    const uint32_t length = Bits(16), check = Bits(16);
    if (length != (~check & 0xFFFF)) return Fail("a stored block whose length is damaged");
    Stored = true, StoredLeft = length;
  } else if (kind == 1) {
    uint8_t lengths[LiteralSymbols + DistanceSymbols];
    std::fill_n(lengths, 144, 8), std::fill_n(lengths + 144, 112, 9);
    std::fill_n(lengths + 256, 24, 7), std::fill_n(lengths + 280, 8, 8);
    std::fill_n(lengths + LiteralSymbols, DistanceSymbols, 5);
    BuildCode(lengths, LiteralSymbols, t.Literals, t.FastLiterals, true);
    BuildCode(lengths + LiteralSymbols, DistanceSymbols, t.Distances, t.FastDistances);
    Stored = false;
  } else if (kind == 2) {
    const int literals = static_cast<int>(Bits(5)) + 257, distances = static_cast<int>(Bits(5)) + 1;
    const int lengthCodes = static_cast<int>(Bits(4)) + 4;
    if (literals > 286 || distances > 30) return Fail("a compressed block whose code tables are damaged");
    uint8_t codeLengths[19] = {};
    for (int i = 0; i < lengthCodes; ++i) codeLengths[CodeLengthOrder[i]] = static_cast<uint8_t>(Bits(3));
    if (!BuildCode(codeLengths, 19, t.Lengths, t.FastLengths)) return Fail("a compressed block whose code tables are damaged");
    uint8_t lengths[LiteralSymbols + DistanceSymbols] = {};
    for (int at = 0; at < literals + distances;) {
      Refill();
      const int symbol = Symbol(t.FastLengths, t.Lengths);
      int repeat = 1, value = symbol;
      if (symbol < 0) return Fail("a compressed block whose code tables are damaged");
      if (symbol == 16) {
        if (at == 0) return Fail("a compressed block whose code tables are damaged");
        value = lengths[at - 1], repeat = 3 + static_cast<int>(Bits(2));
      } else if (symbol == 17) {
        value = 0, repeat = 3 + static_cast<int>(Bits(3));
      } else if (symbol == 18) {
        value = 0, repeat = 11 + static_cast<int>(Bits(7));
      }
      if (at + repeat > literals + distances) return Fail("a compressed block whose code tables are damaged");
      std::fill_n(lengths + at, repeat, static_cast<uint8_t>(value));
      at += repeat;
    }
    // The literals and the distances each make a code of their own; the block must be able to end.
    uint8_t distanceLengths[DistanceSymbols] = {};
    std::copy_n(lengths + literals, distances, distanceLengths);
    std::fill(lengths + literals, lengths + LiteralSymbols, 0);
    if (lengths[256] == 0 || !BuildCode(lengths, LiteralSymbols, t.Literals, t.FastLiterals, true) ||
        !BuildCode(distanceLengths, DistanceSymbols, t.Distances, t.FastDistances))
      return Fail("a compressed block whose code tables are damaged");
    Stored = false;
  } else {
    return Fail("a compressed block of an unknown kind");
  }
  InBlock = true;
  return true;
}

bool Inflater::StoredBlock() {
  while (StoredLeft > 0 && BitCount >= 8 && Written < WindowSize) {
    Window[Written++] = static_cast<uint8_t>(Bits(8));
    --StoredLeft;
  }
  if (StoredLeft > 0 && BitCount < 8) BitBuffer = 0, BitCount = 0;  // the rest comes past the bit buffer
  while (StoredLeft > 0 && Written < WindowSize) {
    if (In == InEnd) {
      if (InputEnded) return Fail("the compressed data ends early");
      const size_t got = More(User, &In);
      InEnd = In + got;
      if (got == 0) InputEnded = true;
      continue;
    }
    const size_t take = std::min({StoredLeft, WindowSize - Written, static_cast<size_t>(InEnd - In)});
    std::memcpy(&Window[Written], In, take);
    In += take, Written += take, StoredLeft -= take;
  }
  if (StoredLeft == 0) InBlock = false;
  return true;
}

// Symbols until the block ends or the window has no room for the longest match.
// The bit buffer and the window's end are kept in locals here: every byte written
// to the window could otherwise be taken for a change to them.
bool Inflater::CodedBlock() {
  const Tables& t = *Codes;
  uint8_t* const window = Window.get();
  size_t written = Written;
  uint64_t bits = BitBuffer;
  int count = BitCount;
  const uint8_t* in = In;
  const auto save = [&] { Written = written, BitBuffer = bits, BitCount = count, In = in; };
  const auto load = [&] { bits = BitBuffer, count = BitCount, in = In; };
  const auto take = [&](int n) {
    const auto value = static_cast<uint32_t>(bits & ((uint64_t{1} << n) - 1));
    bits >>= n, count -= n;
    return value;
  };
  const auto look = [&](const uint32_t* fast) { return fast[bits & ((1u << FastBits) - 1)]; };
  const auto symbol = [&](uint32_t entry, const Code& code) {
    if (entry) {
      bits >>= entry & TakesBits, count -= static_cast<int>(entry & TakesBits);
      return static_cast<int>(entry >> SymbolShift);
    }
    save();
    const int found = LongSymbol(code);
    load();
    return found;
  };
  while (written + LongestMatch <= WindowSize) {
    // 15 bits of code and 5 extra for the length, 15 and 13 for the distance.
    if (count < 48) {
      if (InEnd - in >= 8) {
        uint64_t word;
        std::memcpy(&word, in, 8);
        bits |= word << count;
        in += (63 - count) >> 3;
        count |= 56;
      } else {
        save();
        Refill();
        load();
      }
    }
    uint32_t entry = look(t.FastLiterals);
    if (entry >> CountShift) {
      // Literals come in runs where the data compresses badly: the 48 bits at hand
      // take up to four looks of them, one or two literals a look.
      for (int looks = 0; looks < 4 && (entry >> CountShift); ++looks) {
        const auto both = static_cast<uint16_t>(entry >> SymbolShift);
        std::memcpy(window + written, &both, 2);  // a second byte past one literal is overwritten next
        written += entry >> CountShift;
        bits >>= entry & TakesBits, count -= static_cast<int>(entry & TakesBits);
        entry = look(t.FastLiterals);
      }
      continue;
    }
    int code = symbol(entry, t.Literals);
    if (code < 256) {
      if (code < 0) return save(), Fail("a code that stands for nothing");
      window[written++] = static_cast<uint8_t>(code);  // a literal of a long code
      continue;
    }
    if (code == 256) {
      InBlock = false;
      break;
    }
    code -= 257;
    if (code >= 29) return save(), Fail("a code that stands for nothing");
    const size_t length = LengthBase[code] + take(LengthExtra[code]);
    const int far = symbol(look(t.FastDistances), t.Distances);
    if (far < 0 || far >= 30) return save(), Fail("a code that stands for nothing");
    const size_t distance = DistanceBase[far] + take(DistanceExtra[far]);
    if (distance > written) return save(), Fail("a distance back past the start of the data");
    const uint8_t* from = window + written - distance;
    uint8_t* to = window + written;
    if (distance >= length) {
      std::memcpy(to, from, length);
    } else if (distance == 1) {
      std::memset(to, *from, length);
    } else {
      for (size_t k = 0; k < length; ++k) to[k] = from[k];  // the copy repeats what it has just written
    }
    written += length;
  }
  save();
  return true;
}

bool Inflater::Decode() {
  if (!HeaderRead) {
    const uint32_t method = Bits(8), flags = Bits(8);
    if ((method & 15) != 8 || (method >> 4) > 7 || (method << 8 | flags) % 31 != 0 || (flags & 0x20))
      return Fail("its compressed data does not begin as zlib data does");
    HeaderRead = true;
  }
  // Keep the last 32 KiB as history and make room after it.
  if (Written + LongestMatch > WindowSize) {
    std::memmove(Window.get(), Window.get() + Written - History, History);
    Taken -= Written - History;
    Written = History;
  }
  const size_t before = Written;
  while (Written == before) {
    if (ZeroBytes * 8 > BitCount) return Fail("the compressed data ends early");
    if (!InBlock) {
      if (LastBlock) {
        Finished = true;
        return true;
      }
      if (!BlockHeader()) return false;
    }
    if (!(Stored ? StoredBlock() : CodedBlock())) return false;
  }
  // Bits taken past the end of the input were never there.
  if (ZeroBytes * 8 > BitCount) return Fail("the compressed data ends early");
  return true;
}

bool Inflater::Read(uint8_t* out, size_t count) {
  while (count > 0) {
    if (Fault) return false;
    if (Taken == Written) {
      if (Finished) return Fail("the compressed data ends before its last row");
      if (!Decode()) return false;
      continue;
    }
    const size_t take = std::min(count, Written - Taken);
    std::memcpy(out, &Window[Taken], take);
    out += take, count -= take, Taken += take;
  }
  return true;
}
