// An 80 x 25 text grid that records what the counter's phases write.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "counter/work_area.h"

namespace zr::counter::test {

// Test doubles for the WorkArea interface: one keeps the final state of the grid, where a later
// Put overwrites an earlier one, the other keeps the sequence of calls. Rows and columns count
// from 1 and become zero-based at each access.
class FakeWorkArea : public WorkArea {
 public:
  FakeWorkArea() {
    for (auto& row : text_) row.assign(80, ' ');
    for (auto& row : attr_) row.assign(80, 0);
  }
  void Put(int row, int col, std::string_view text, std::uint8_t attr) override {
    // A row off the grid returns before the counter, so writes() leaves it out.
    if (row < 1 || row > 25) return;
    // Text is clipped at column 80: "ABC" at column 79 stores "AB". A column below 1 wraps to a
    // huge unsigned index, so nothing is stored, yet the call still counts.
    for (std::size_t i = 0; i < text.size() && col - 1 + i < 80; ++i) {
      text_[row - 1][col - 1 + i] = text[i];
      attr_[row - 1][col - 1 + i] = static_cast<char>(attr);
    }
    ++writes_;
  }
  void Message(std::string_view text, std::uint8_t attr) override {
    messages_.emplace_back(text);
    message_attrs_.push_back(attr);
  }
  const std::vector<std::string>& messages() const { return messages_; }
  const std::vector<std::uint8_t>& message_attrs() const { return message_attrs_; }
  // The text of a row from a column, trailing blanks removed.
  std::string Text(int row, int col = 1) const {
    std::string s = text_[row - 1].substr(col - 1);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  // Gives 0 for a cell not yet written; row must be 1 to 25.
  std::uint8_t Attr(int row, int col) const { return static_cast<std::uint8_t>(attr_[row - 1][col - 1]); }
  long writes() const { return writes_; }

 private:
  std::array<std::string, 25> text_;
  std::array<std::string, 25> attr_;
  long writes_ = 0;
  std::vector<std::string> messages_;
  std::vector<std::uint8_t> message_attrs_;
};

// Every call made on the work area, in order (a message at row 0).
class TranscriptWorkArea : public WorkArea {
 public:
  using Call = std::tuple<int, int, std::string, std::uint8_t>;
  void Put(int row, int col, std::string_view text, std::uint8_t attr) override {
    // The text is copied, since the caller's view may not outlive the call.
    calls.emplace_back(row, col, std::string(text), attr);
  }
  void Message(std::string_view text, std::uint8_t attr) override { calls.emplace_back(0, 0, std::string(text), attr); }
  std::vector<Call> calls;
};

}  // namespace zr::counter::test
