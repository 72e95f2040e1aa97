// The installer's questions on the real editors, keys through the fake
// terminal: what an operator types at a default.
#include "installer/screen_questions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/program_exit.h"
#include "platform/keyboard.h"
#include "platform/line_editor.h"
#include "platform/screen.h"
#include "tests/support/fake_terminal.h"

namespace zr::installer {
namespace {

struct Typed {
  const char* what;
  std::string keys;
  std::string def;
  // A limit of 1 makes a typed key take the default's place; with 79 the typing goes on after the
  // default.
  int max_len;
  std::optional<std::string> answer;
};

TEST(KitQuestionScreen, TypedAnswersAgainstTheirDefaults) {
  // The final true passed to EditText goes with the capital in the first answer, where n comes
  // back as N. In the last case \x19 empties the field first, so the default C: is not left in
  // front of the typed path.
  const std::vector<Typed> cases = {
      {"a letter replaces a one-character default", "n\r", "Y", 1, "N"},
      {"Enter keeps it", "\r", "Y", 1, "Y"},
      {"only one character fits", "MX\r", "N", 1, "M"},
      {"Escape", "\x1b", "Y", 1, std::nullopt},
      {"longer answers go after the default", "\\BBS\r", "C:", 79, "C:\\BBS"},
      {"blanks at both ends are trimmed", "\x19  C:\\X  \r", "C:", 79, "C:\\X"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::FakeTerminal term(false);
    TheScreen().Reset();
    EditOptions& opts = TheEditOptions();
    // A copy, since opts refers to options that outlive this case.
    const EditOptions saved = opts;
    opts.insert_mode = true;
    opts.cursor_after_default = true;
    opts.visible_width = 25;
    opts.trim_blanks = true;
    term.Type(c.keys);
    KitQuestionScreen screen("C:\\");
    std::optional<std::string> got;
    // got starts empty, which is also the Escape answer, so the 0 tells a finished question from a
    // frame that ended early.
    EXPECT_EQ(RunProgramFrame([&] { got = screen.EditText(6, 3, "Question : ", c.def, c.max_len, true); }), 0);
    opts = saved;
    EXPECT_EQ(got, c.answer);
  }
}

TEST(KitQuestionScreen, AOnePlaceNumberIsTypedOverItsDefault) {
  test::FakeTerminal term(false);
  TheScreen().Reset();
  EditOptions& opts = TheEditOptions();
  const EditOptions saved = opts;
  opts.insert_mode = true;
  opts.cursor_after_default = true;
  // Both answers are queued at once; the first Enter leaves 5 for the second question.
  term.Type("3\r" "5\r");
  KitQuestionScreen screen("C:\\");
  std::optional<long> choice, spaces;
  EXPECT_EQ(RunProgramFrame([&] {
              // Typed after the default, 3 would make 13, outside 1 to 4.
              choice = screen.EditNumber(6, 3, "Install : ", 1, 1, 1, 4);
              spaces = screen.EditNumber(7, 3, "Spaces : ", 1, 2, 0, 20);  // wider: after the default
            }),
            0);
  EXPECT_EQ(choice, 3);
  EXPECT_EQ(spaces, 15);
  // Must come before saved is put back, which would hide a change left by EditNumber.
  EXPECT_TRUE(opts.insert_mode);  // the shared options are back as they were
  opts = saved;
}

}  // namespace
}  // namespace zr::installer
