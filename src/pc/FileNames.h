// File names as the program knows them: typed and shown in code page 437, matched
// against the directory without regard to case when the exact name is not there,
// as on the program's home platform. On disk they are UTF-8.
#pragma once
#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A name from the command line, which is UTF-8, as the program names its files
// (code page 437); nothing for a name the code page cannot spell, so that it is
// never taken for another one.
std::optional<std::string> ProgramFileName(std::string_view given);

// The name as it stands on disk: the exact name if it exists, else the one entry of
// the same directory whose name differs only in case, else the name unchanged.
std::string ResolveName(std::string_view name);
// The same name into path, and what stat() says of it into info: false when there
// is no such file (info then says nothing). One look where ResolveName and a stat took two.
bool ResolvedFile(std::string_view name, std::string& path, struct stat& info);

// True when both names lead to the same file on disk (either may be missing: false).
bool SameFile(std::string_view first, std::string_view second);

// The folder a path names its file in: "." for a bare name, "/" for one at the root.
std::string FolderOf(const std::string& path);

// 8.3 wildcard match: "*" takes the rest of the name part or of the extension,
// "?" one character; case is ignored.
bool MatchesMask(std::string_view name, std::string_view mask);

// Every entry of the current directory that matches, hidden ones and folders
// included, in the order the directory gives them, in code page 437.
std::vector<std::string> FindFiles(std::string_view mask);

// The folder the program runs in, and the one its executable lies in ("" when unknown).
std::string CurrentFolder();
std::string ProgramFolder();
