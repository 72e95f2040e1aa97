// A scripted stand-in for the installer's question screen: answers come from
// a table keyed by prompt (the default when none is left), keys from a
// queue (Enter when it is empty), and the disk is a set of existing paths.
// It records every prompt asked, every message and every direct write.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "installer/question_screen.h"

namespace zr::installer::test {

inline constexpr std::string_view kEsc = "<ESC>";

struct Asked {
  int row;
  int col;
  std::string prompt;
  std::string def;
};

struct Written {
  int row;
  int col;
  std::uint8_t attr;
  std::string text;
};

class ScriptScreen : public QuestionScreen {
 public:
  // Answers for a prompt, used in order; kEsc stands for Escape. A later
  // call for the same prompt replaces the earlier answers.
  void Answer(std::string_view prompt, std::vector<std::string> answers) {
    auto& q = answers_[std::string(prompt)];
    q.clear();
    for (auto& a : answers) q.push_back(std::move(a));
  }

  std::optional<std::string> EditText(int row, int col, std::string_view prompt, std::string_view def,
                                      int max_len, bool) override {
    std::string a = Next(row, col, prompt, def);
    if (a == kEsc) return std::nullopt;
    if (static_cast<int>(a.size()) > max_len) a.resize(static_cast<std::size_t>(max_len));
    return a;
  }
  std::optional<long> EditNumber(int row, int col, std::string_view prompt, long def, int, long lo,
                                 long hi) override {
    for (;;) {
      std::string a = Next(row, col, prompt, std::to_string(def));
      if (a == kEsc) return std::nullopt;
      long v = std::stol(a);
      if (v >= lo && v <= hi) return v;
      ++refused;  // the editor refuses it itself and edits again
    }
  }
  std::optional<double> EditReal(int row, int col, std::string_view prompt, double def, int, int,
                                 double lo, double hi) override {
    for (;;) {
      std::string a = Next(row, col, prompt, std::to_string(def));
      if (a == kEsc) return std::nullopt;
      double v = std::stod(a);
      if (v >= lo && v <= hi) return v;
      ++refused;
    }
  }
  void Write(int row, int col, std::uint8_t attr, std::string_view text) override {
    writes.push_back({row, col, attr, std::string(text)});
  }
  void Message(std::string_view text, std::uint8_t attr) override {
    messages.emplace_back(std::string(text));
    message_attrs.push_back(attr);
  }
  int ReadKey() override {
    if (keys.empty()) return 13;
    int k = keys.front();
    keys.pop_front();
    return k;
  }
  void ScrollQuestionArea() override { ++scrolls; }
  bool DirectoryExists(std::string_view p) override { return dirs.count(std::string(p)) != 0; }
  bool FileExists(std::string_view p) override { return files.count(std::string(p)) != 0; }

  std::vector<Asked> asked;
  std::vector<std::string> messages;
  std::vector<std::uint8_t> message_attrs;
  std::vector<Written> writes;
  std::deque<int> keys;
  std::set<std::string> dirs;
  std::set<std::string> files;
  int scrolls = 0;
  int refused = 0;

 private:
  std::string Next(int row, int col, std::string_view prompt, std::string_view def) {
    asked.push_back({row, col, std::string(prompt), std::string(def)});
    if (asked.size() > 2000) throw std::runtime_error("question loop: " + std::string(prompt));
    auto it = answers_.find(std::string(prompt));
    if (it == answers_.end() || it->second.empty()) return std::string(def);
    std::string a = it->second.front();
    it->second.pop_front();
    return a;
  }

  std::map<std::string, std::deque<std::string>> answers_;
};

}  // namespace zr::installer::test
