#pragma once
// Copies the files that the installation shares between users (plug-ins, samples, library
// files) into the user's folders when they are missing there. Nothing is ever overwritten.

#include <string>

/// Copies every file of the tree below src whose extension matches filter (case-insensitive,
/// with its dot, e.g. ".bas"; empty: every file) into the same place below dst, creating
/// folders with their parents and never overwriting. Copy errors are skipped. Returns the
/// number of files copied.
int CopyTree(const std::string& src, const std::string& dst, const std::string& filter);

/// The first-run copy, run at every start: plug-ins, the database folder, samples, library.
void CopySharedFiles();
