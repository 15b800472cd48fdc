// How names from outside are put into the words veltor-depthmap and the page say.
#pragma once
#include <string>
#include <string_view>

// The text with every control character, and every byte that is not part of
// UTF-8, written as \xNN (a C1 control as the two bytes of its UTF-8), so that a
// file's name cannot move a terminal's cursor, set its title or clear its screen.
std::string ShownText(std::string_view text);

// The name as one word a POSIX shell reads back as that file ('...' quoted, ./
// before a relative name so that no program takes it for an option or, like
// ImageMagick, for a format prefix), or "" for a name no pasted word can carry
// (one with control characters).
std::string ShellWord(std::string_view name);

// The picture's name as messages give it: "-" is standard input.
std::string PictureCalled(std::string_view name);

// The command that turns the picture into a plain PNG (with ImageMagick's options
// given, if any), its name quoted, or naming no file where the name cannot be pasted.
std::string ConvertCommand(std::string_view name, std::string_view options = "");

// The refusal of a picture that is damaged or cut short, with the reason.
[[noreturn]] void RefuseDamaged(std::string_view name, const std::string& why);
