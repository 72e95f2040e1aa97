// ErrorExit of the installer.
#include "installer/zrs_exit.h"

#include "common/full_screen_exit.h"
#include "common/message_line.h"
#include "platform/sound.h"

namespace zr::installer {

namespace {
std::string& StartDirRef() {
  static std::string dir;
  return dir;
}
}  // namespace

void SetStartDir(std::string host_dir) { StartDirRef() = std::move(host_dir); }
const std::string& StartDir() { return StartDirRef(); }

void ErrorExit(std::string_view text) {
  if (!text.empty()) {
    ShowMessage(text, kErrorAttr);
    LowBeep();
  }
  FinishFullScreenExit(kZrsExitLayout, StartDir(), text.empty() ? 0 : 16);
}

}  // namespace zr::installer
