// What the installer's questions need of the screen and of the disk: the
// line and number editors at a row, direct writes, the message line, single
// keys, the scrolling question area and the two existence tests. The real
// installer plugs in the screen kit and the host file layer; tests plug in a
// script.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zr::installer {

class QuestionScreen {
 public:
  virtual ~QuestionScreen() = default;

  // The line editor: prompt at (row, col) in attribute 7, the field right
  // after it in 0x70, at most max_len characters, letters forced to upper
  // case when upper is set. Returns the answer trimmed of blanks at both
  // ends, or nullopt when Escape ended the edit.
  virtual std::optional<std::string> EditText(int row, int col, std::string_view prompt,
                                              std::string_view def, int max_len, bool upper) = 0;
  // A number editor of the given width accepting lo..hi only; nullopt on
  // Escape. It refuses values outside the range itself.
  virtual std::optional<long> EditNumber(int row, int col, std::string_view prompt, long def,
                                         int width, long lo, long hi) = 0;
  // The real editor with a number of decimals.
  virtual std::optional<double> EditReal(int row, int col, std::string_view prompt, double def,
                                         int width, int decimals, double lo, double hi) = 0;
  // A direct write at (row, col) in the attribute.
  virtual void Write(int row, int col, std::uint8_t attr, std::string_view text) = 0;
  // The message line (ShowMessage).
  virtual void Message(std::string_view text, std::uint8_t attr) = 0;
  // Waits for one key: an ordinary character, or 0x100 + scan code.
  virtual int ReadKey() = 0;
  // Scrolls the question area (columns 2 to 79, rows 6 to 20) up one line.
  virtual void ScrollQuestionArea() = 0;

  // A directory exists: changing into it and back to the start directory
  // works.
  virtual bool DirectoryExists(std::string_view dos_path) = 0;
  // A file exists and can be opened.
  virtual bool FileExists(std::string_view dos_path) = 0;
};

// The question row of the installer: rows 5 to 20, scrolling at the bottom.
class QuestionRow {
 public:
  explicit QuestionRow(QuestionScreen& screen) : screen_(screen) {}

  // NextRow: count 0 gives the current row; otherwise the row advances count
  // times, and every step past row 20 scrolls the area up and stays on 20.
  int Next(int count);
  int current() const { return row_; }

  static constexpr int kFirstRow = 5;
  static constexpr int kLastRow = 20;

 private:
  QuestionScreen& screen_;
  int row_ = kFirstRow;
};

}  // namespace zr::installer
