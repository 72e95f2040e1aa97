// TryErase, TryRename and ExtractWord.
#include "common/runtime.h"

#include "platform/dos_file.h"
#include "platform/file_ops.h"

namespace zr {
namespace {

// Erases or renames a file once a trial open has succeeded, and cuts the n-th word out of a line.
// The file routines report through IoStatus, so the trial open uses up its own results before the
// real operation starts.
bool IsGap(char c) { return c == ' ' || c == '\t'; }

// The open test of TryErase and TryRename: an untyped file with 128-byte
// records in the current file mode.
bool OpensInFileMode(std::string_view name) {
  DosFile f;
  IoStatus();
  f.Open(name, FileMode(), 128);
  if (IoStatus() != 0) return false;
  f.Close();
  IoStatus();
  return true;
}

}  // namespace

bool TryErase(std::string_view name) {
  if (!OpensInFileMode(name)) return false;
  EraseFile(name);
  return IoStatus() == 0;
}

bool TryRename(std::string_view old_name, std::string_view new_name) {
  if (!OpensInFileMode(old_name)) return false;
  RenameFile(old_name, new_name);
  return IoStatus() == 0;
}

std::string ExtractWord(std::string_view line, std::int16_t n, std::int16_t& position) {
  // The cap keeps len + 1 within the 16-bit position.
  const int len = static_cast<int>(line.size() > 32000 ? 32000 : line.size());
  int pos = 0;
  int count = 0;
  // Starting as if after a gap makes a word in column 1 count.
  bool in_gap = true;
  if (n >= 1) {
    do {
      ++pos;
      if (pos <= len) {
        if (IsGap(line[static_cast<std::size_t>(pos - 1)])) {
          in_gap = true;
        } else if (in_gap) {
          ++count;
          in_gap = false;
        }
      }
    } while (pos <= len && count != n);
  }
  if (n < 1 || count != n) {
    position = static_cast<std::int16_t>(len + 1);
    return {};
  }
  // For "ab  cd" and n = 2 the loop stops at pos 5; end then runs to 7, giving "cd" with position
  // 5.
  int end = pos + 1;
  while (end <= len && !IsGap(line[static_cast<std::size_t>(end - 1)])) ++end;
  position = static_cast<std::int16_t>(pos);
  return std::string(line.substr(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(end - pos)));
}

}  // namespace zr
