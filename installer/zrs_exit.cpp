// ErrorExit of the installer.
#include "installer/zrs_exit.h"

#include <cstdio>
#include <vector>

#include "common/full_screen_exit.h"
#include "common/message_line.h"
#include "platform/screen.h"
#include "platform/sound.h"

namespace zr::installer {

namespace {
// Ends the installer with an optional message. The start directory and the lines held back for
// standard error live in function-local statics, built on first use; SetStartDir has to run before
// ErrorExit, or the exit is handed an empty directory.
std::string& StartDirRef() {
  static std::string dir;
  return dir;
}
std::vector<std::string>& Notes() {
  static std::vector<std::string> notes;
  return notes;
}
}  // namespace

void NoteOnStandardError(std::string line) { Notes().push_back(std::move(line)); }

void WriteStandardErrorNotes() {
  for (std::string& line : Notes()) {
    // Changes the stored line itself, which does no harm because the list is cleared below; a
    // second call then writes no line twice.
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  std::fflush(stderr);
  Notes().clear();
}

void SetStartDir(std::string host_dir) { StartDirRef() = std::move(host_dir); }
const std::string& StartDir() { return StartDirRef(); }

void ErrorExit(std::string_view text) {
  if (!text.empty()) {
    // Without a display the message line has written it to standard error.
    if (HaveDisplay()) NoteOnStandardError("ZRS ERROR --> " + std::string(text));
    ShowMessage(text, kErrorAttr);
    LowBeep();
  }
  FinishFullScreenExit(kZrsExitLayout, StartDir(), text.empty() ? 0 : 16);
}

}  // namespace zr::installer
