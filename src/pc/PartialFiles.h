// The table of files being written and not yet complete, kept in fixed storage so
// that a signal handler can remove them without allocating. A slot's path is filled
// in place (by mkostemp, or by PickPartialName), so from the moment the file has a
// name its slot names it.
#pragma once
#include <string>

// For tests: every file written under a hidden name of its own, as on a file
// system that has no unnamed files.
void UseNamedPartialFiles(bool named);
bool NamedPartialFilesOnly();

// A free slot holding ".NAME.XXXXXX" beside path; run-time error 101 when the name
// is too long or every slot is taken. The slot is not yet marked.
int TakePartialSlot(const std::string& path);
char* PartialPath(int slot);
// From here on a fatal signal's handler removes the slot's name.
void MarkPartialSlot(int slot);
void ReleasePartialSlot(int slot);
// The slot's name removed from disk, and the slot freed.
void RemovePartialFile(int slot);
// Fills the slot's XXXXXX with letters of its own, for a name taken by nobody else.
void PickPartialName(int slot);

// Removes every file being written and not yet complete. Only unlink is called,
// so a handler of a fatal signal may call it before the program dies.
void RemovePartialFiles();
