#pragma once
// The one rename of the program: it never replaces what is at the new name.
namespace platform {

// Renames fromDir/from to toDir/to (descriptors of open folders, or AT_FDCWD). Returns 0 or an
// errno: EEXIST when the new name is taken, EXDEV across file systems (the caller copies).
// Where the file system refuses the no-replace flag, a hard link (which fails on an existing name
// by itself) or an empty placeholder of our own that cannot have existed takes the name first,
// so that the rename can only ever replace that placeholder.
int RenameNoReplaceAt(int fromDir, const char* from, int toDir, const char* to);

} // namespace platform
