// The installer's questions on the screen kit and the host file layer.
#include "installer/screen_questions.h"

#include "common/message_line.h"
#include "platform/blanks.h"
#include "platform/dos_file.h"
#include "platform/file_ops.h"
#include "platform/io_status.h"
#include "platform/keyboard.h"
#include "platform/line_editor.h"
#include "platform/number_editor.h"
#include "platform/pc_colour.h"
#include "platform/screen.h"

namespace zr::installer {

namespace {
constexpr std::uint8_t kPromptAttr = Attr(PcColour::LightGray);
constexpr std::uint8_t kFieldAttr = Attr(PcColour::Black, PcColour::LightGray);
// The question area that scrolls: columns 2 to 79, rows 6 to 20.
constexpr Rect kQuestionArea{2, 6, 79, 20};
}  // namespace

std::optional<std::string> KitQuestionScreen::EditText(int row, int col, std::string_view prompt,
                                                       std::string_view def, int max_len, bool upper) {
  EditOptions opts = TheEditOptions();
  opts.force_upper = upper;
  // A one-character answer (Y/N, an action, a counter character) is typed
  // over its default: in insert mode after the default the field is full
  // and the key would only be refused.
  if (max_len == 1) {
    opts.insert_mode = false;
    opts.cursor_after_default = false;
  }
  EditResult r = ReadString(prompt, row, col, max_len, kPromptAttr, kFieldAttr, def, opts);
  if (r.escaped) return std::nullopt;
  return std::string(Trim(r.text));
}

namespace {
// While it lives, a one-place number is typed over its default (the number
// editors take their options from the shared ones).
class TypeOverOnePlace {
 public:
  explicit TypeOverOnePlace(int width) : saved_(TheEditOptions()) {
    if (width != 1) return;
    TheEditOptions().insert_mode = false;
    TheEditOptions().cursor_after_default = false;
  }
  ~TypeOverOnePlace() { TheEditOptions() = saved_; }
  TypeOverOnePlace(const TypeOverOnePlace&) = delete;
  TypeOverOnePlace& operator=(const TypeOverOnePlace&) = delete;

 private:
  EditOptions saved_;
};
}  // namespace

std::optional<long> KitQuestionScreen::EditNumber(int row, int col, std::string_view prompt, long def,
                                                  int width, long lo, long hi) {
  const TypeOverOnePlace type_over(width);
  // Ranges that reach beyond a signed word take the unsigned editor.
  if (lo >= 0 && hi > 32767) {
    auto r = ReadWord(prompt, row, col, width, kPromptAttr, kFieldAttr, static_cast<std::uint16_t>(lo),
                      static_cast<std::uint16_t>(hi), static_cast<std::uint16_t>(def));
    if (r.escaped) return std::nullopt;
    return r.value;
  }
  auto r = ReadInteger(prompt, row, col, width, kPromptAttr, kFieldAttr, static_cast<std::int16_t>(lo),
                       static_cast<std::int16_t>(hi), static_cast<std::int16_t>(def));
  if (r.escaped) return std::nullopt;
  return r.value;
}

std::optional<double> KitQuestionScreen::EditReal(int row, int col, std::string_view prompt, double def,
                                                  int width, int decimals, double lo, double hi) {
  auto r = ReadReal(prompt, row, col, width, decimals, kPromptAttr, kFieldAttr, lo, hi, def);
  if (r.escaped) return std::nullopt;
  return r.value;
}

void KitQuestionScreen::Write(int row, int col, std::uint8_t attr, std::string_view text) {
  TheScreen().FastWrite(text, row, col, attr);
}

void KitQuestionScreen::Message(std::string_view text, std::uint8_t attr) { ShowMessage(text, attr); }

int KitQuestionScreen::ReadKey() {
  const Key k = zr::ReadKey();
  return k.extended() ? 0x100 + k.scan : k.ch;
}

void KitQuestionScreen::ScrollQuestionArea() { TheScreen().ScrollRect(kQuestionArea, 1, kNormalAttr); }

bool KitQuestionScreen::DirectoryExists(std::string_view dos_path) {
  // Changing into it and back, as the installer always tested a directory.
  IoStatus();
  const bool in = ChangeDir(dos_path);
  IoStatus();
  if (!in) return false;
  ChangeDir(start_dir_);
  IoStatus();
  return true;
}

bool KitQuestionScreen::FileExists(std::string_view dos_path) {
  if (!zr::FileExists(dos_path) || zr::DirectoryExists(dos_path)) return false;
  DosFile f;
  IoStatus();
  f.Open(dos_path, OpenMode::kReadOnly, 1);
  const bool ok = IoStatus() == 0;
  if (ok) f.Close();
  IoStatus();
  return ok;
}

}  // namespace zr::installer
