// What is checked of a name before a file is read or written: that it stands for a
// regular file, where a symbolic link leads, and that the file and its folder may
// be written. Each failure is a refusal or a run-time error naming the file.
#pragma once
#include <sys/types.h>

#include <string>

[[noreturn]] void RefuseSpecialFile(const std::string& path);
std::string SpecialFileRefusal(const std::string& path);  // what RefuseSpecialFile says

// A symbolic link is written through, as opening it would: the file it leads to is
// the one replaced, or made when the link dangles, and the link stays. A link that
// leads to itself (on the name or on one of its folders) is refused.
std::string WriteTarget(const std::string& path);

// What the file's name allows before anything is made: 0 for a new file (the umask
// decides its mode), else the mode of the file it replaces, which it keeps. A
// read-only file or folder, or a folder in the name's place, is run-time error 101.
mode_t CheckWritable(const std::string& path);

// The run-time error 101 of a file that could not be made, errno given.
[[noreturn]] void CreateFailed(const std::string& path, int error);
[[noreturn]] void WriteFailed(const std::string& path, const std::string& why);
