// The question screen of the real installer: the screen kit's line and
// number editors, the message line, the keyboard, and the host file layer's
// directory and file tests.
#pragma once

#include <string>

#include "installer/question_screen.h"

namespace zr::installer {

class KitQuestionScreen : public QuestionScreen {
 public:
  // start_dir: the DOS directory to change back to after a directory test.
  explicit KitQuestionScreen(std::string start_dir) : start_dir_(std::move(start_dir)) {}

  std::optional<std::string> EditText(int row, int col, std::string_view prompt, std::string_view def,
                                      int max_len, bool upper) override;
  std::optional<long> EditNumber(int row, int col, std::string_view prompt, long def, int width, long lo,
                                 long hi) override;
  std::optional<double> EditReal(int row, int col, std::string_view prompt, double def, int width,
                                 int decimals, double lo, double hi) override;
  void Write(int row, int col, std::uint8_t attr, std::string_view text) override;
  void Message(std::string_view text, std::uint8_t attr) override;
  int ReadKey() override;
  void ScrollQuestionArea() override;
  bool DirectoryExists(std::string_view dos_path) override;
  bool FileExists(std::string_view dos_path) override;

 private:
  std::string start_dir_;
};

}  // namespace zr::installer
