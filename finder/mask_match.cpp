// The door's file-mask test.
#include "finder/mask_match.h"

#include <cstddef>

#include "common/files_bbs.h"

namespace zr::finder {

bool MaskMatch(std::string_view mask, std::string_view name) {
  mask = mask.substr(0, kMaxFileNameLength);
  if (mask == "*.*") return true;
  if (!mask.empty() && mask[0] == '=') {
    std::string_view rest = mask.substr(1);
    // An empty rest occurs nowhere, as the string kit's position search has it.
    return !rest.empty() && name.find(rest) != std::string_view::npos;
  }
  // Positions are 1-based as in the walk the listing relies on.
  std::size_t i = 1;
  std::size_t j = 1;
  const std::size_t m = mask.size();
  const std::size_t n = name.size();
  // Each turn advances i or j (or ends), so at most m + n + 1 turns.
  while (true) {
    if (i > m) return j >= n || name[j - 1] == ' ';
    if (j > n) return false;
    char c = mask[i - 1];
    if (c == '?' || c == name[j - 1]) {
      ++i;
      ++j;
    } else if (c == '*') {
      while (j < n && name[j - 1] != ' ' && name[j - 1] != '.') ++j;
      ++i;
    } else {
      return false;
    }
  }
}

}  // namespace zr::finder
