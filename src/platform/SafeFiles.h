// Whole-file reading and replacing for files the user keeps (save files):
// a read never blocks on a pipe or device and never takes more than a cap,
// and a replace never leaves the old file damaged, whatever fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Something (a file, a folder, a pipe, a dangling link) is at `path`.
bool PathExists(const std::string& path);

// The bytes of the regular file at `path`. Raises EFOpenError when it cannot
// be opened or is no regular file (a folder, a pipe), EReadError when it
// holds more than `maxBytes` or cannot be read.
std::vector<uint8_t> ReadRegularFile(const std::string& path, int64_t maxBytes);

// Writes `bytes` to a new file beside `path` (its name is never one a reader
// of `path` would pick up), flushes it to the disk and renames it over
// `path`, then flushes the folder. Raises EFCreateError when the new file
// cannot be made and EWriteError when a write, the flush or the rename
// fails; the new file is removed then, and `path` is as it was.
void ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes);
