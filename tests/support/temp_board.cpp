// The temporary board: the drive mapping set up and taken down.
#include "tests/support/temp_board.h"

#include "platform/dos_path.h"
#include "platform/io_status.h"

namespace zr::test {
namespace {

// Clean file layer state: no cached directories, no pending status, no
// injected errors.
void ResetFileLayer() {
  InjectWriteErrno(0);
  InjectOpenErrno(0);
  TempBoard::Refresh();
}

}  // namespace

TempBoard::TempBoard(Mapping mapping) {
  ResetFileLayer();
  Map(mapping);
}

TempBoard::~TempBoard() {
  cwd_.reset();
  env_.reset();
  ResetFileLayer();
}

void TempBoard::Map(Mapping mapping) {
  if (mapping == Mapping::kNone || mapped()) return;
  env_ = std::make_unique<ScopedEnv>("ZR_DRIVE_C", path().string());
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (letter != 'C') env_->Unset(std::string("ZR_DRIVE_") + letter);
  }
  if (mapping == Mapping::kDriveAndCwd) cwd_ = std::make_unique<ScopedCwd>(path().string());
  Refresh();
}

std::string TempBoard::Host(std::string_view rel) const { return (path() / std::string(rel)).string(); }

void TempBoard::Refresh() {
  ForgetDirectoryCache();
  IoStatus();
}

RunOptions TempBoard::Options() const {
  RunOptions o;
  o.cwd = path().string();
  o.env = {{"ZR_DRIVE_C", path().string()}};
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (letter != 'C') o.unset_env.push_back(std::string("ZR_DRIVE_") + letter);
  }
  return o;
}

}  // namespace zr::test
