// The words of a FILES.BBS listing in order, for tests that check a rewrite
// lost no text: each line's leading "+" and counters in brackets are left
// out, since the rewrite tidies and raises those.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace zr::test {

inline std::vector<std::string> ListingWords(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string w;
    bool first = true;
    while (words >> w) {
      if (first && w[0] == '+') w.erase(0, 1);
      first = false;
      if (w.empty() || (w.front() == '[' && w.back() == ']')) continue;
      out.push_back(w);
    }
  }
  return out;
}

}  // namespace zr::test
