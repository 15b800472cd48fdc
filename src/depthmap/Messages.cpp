/*
 * Turns a picture's name into text for messages and into a shell command to paste. ShownText
 * escapes what the UTF-8 and control tests reject, and ShellWord uses it as a check: a name that
 * escaping would change gets no word. ConvertCommand then falls back to a placeholder for the
 * name.
 */
#include "depthmap/Messages.h"

#include "pc/RunError.h"

namespace {

// The length of the UTF-8 sequence at text[i], or 0 where the bytes are no UTF-8.
size_t Utf8Length(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  // C0 and C1 could only begin overlong forms, and F5 upwards would pass U+10FFFF, so none of them
  // is a lead byte.
  size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
  // Must precede the reads below: it keeps byte(i + 1) inside the text when a sequence is cut off
  // at the end.
  if (length == 0 || i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8 either.
  if (lead == 0xE0 && byte(i + 1) < 0xA0) return 0;
  if (lead == 0xED && byte(i + 1) >= 0xA0) return 0;
  if (lead == 0xF0 && byte(i + 1) < 0x90) return 0;
  if (lead == 0xF4 && byte(i + 1) >= 0x90) return 0;
  return length;
}

bool IsControl(std::string_view text, size_t i, size_t length) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (length == 1) return lead < 0x20 || lead == 0x7F;
  return length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;  // U+0080..U+009F
}

}  // namespace

std::string ShownText(std::string_view text) {
  static const char digits[] = "0123456789abcdef";
  std::string shown;
  for (size_t i = 0; i < text.size();) {
    size_t length = Utf8Length(text, i);
    const bool escaped = length == 0 || IsControl(text, i, length);
    // Only the bad byte is escaped and the scan resumes right after it: C3 followed by "A" gives
    // \xc3A, keeping the A.
    if (length == 0) length = 1;
    for (size_t k = i; k < i + length; ++k) {
      const auto byte = static_cast<unsigned char>(text[k]);
      if (escaped)
        shown += {'\\', 'x', digits[byte >> 4], digits[byte & 15]};
      else
        shown += static_cast<char>(byte);
    }
    i += length;
  }
  return shown;
}

std::string ShellWord(std::string_view name) {
  if (name.empty() || ShownText(name) != name) return "";
  std::string word = "'";
  if (name[0] != '/' && name.substr(0, 2) != "./" && name.substr(0, 3) != "../") word += "./";
  // A single quote cannot stand inside '...', so it closes the word, adds \' and reopens: it's
  // becomes './it'\''s'.
  for (char c : name) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

std::string PictureCalled(std::string_view name) { return name == "-" ? "standard input" : std::string(name); }

std::string ConvertCommand(std::string_view name, std::string_view options) {
  const std::string then = (options.empty() ? "" : " " + std::string(options)) + " depth.png";
  if (name == "-") return "convert -" + then;  // a picture that came from standard input goes back in the same way
  const std::string word = ShellWord(name);
  // An empty word here means the name has bytes ShownText would escape, or is itself empty.
  return word.empty() ? "convert PICTURE" + then + " (PICTURE the name of this file)" : "convert " + word + then;
}

void RefuseDamaged(std::string_view name, const std::string& why) {
  Refuse(PictureCalled(name) + " could not be decoded (" + why +
         "): it is damaged or cut short; open it in an image editor and save it again as a PNG");
}
