// The small run-time routines every program links: erase and rename after
// an open test, and the n-th word of a line. IoStatus lives in
// platform/io_status.h (included here for convenience); the path routines
// (WithBackslash, StripBackslash) in platform/dos_path.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/io_status.h"

namespace zr {

// Erases the file if it can be opened (untyped, 128-byte records, in the
// current file mode); true when the erase succeeded. A file that cannot be
// opened is left alone and gives false.
bool TryErase(std::string_view name);

// Renames the file if it can be opened; true when the rename succeeded.
bool TryRename(std::string_view old_name, std::string_view new_name);

// The n-th word (from 1) of a line; words are runs of characters other than
// blank and TAB. position is set to the word's 1-based start, or to the line
// length + 1 (with an empty result) when there is no such word.
std::string ExtractWord(std::string_view line, std::int16_t n, std::int16_t& position);

}  // namespace zr
