// A temporary directory that is the current directory while a test runs
// one of the tools in process, with the drive C: mapped onto it.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/dos_path.h"
#include "platform/io_status.h"
#include "tests/support/temp_dir.h"

namespace zr::test {

class WorkDir {
 public:
  WorkDir() : old_cwd_(std::filesystem::current_path()) {
    if (const char* c = std::getenv("ZR_DRIVE_C")) old_drive_ = c;
    setenv("ZR_DRIVE_C", dir_.path().c_str(), 1);
    std::filesystem::current_path(dir_.path());
    Refresh();
  }
  ~WorkDir() {
    std::filesystem::current_path(old_cwd_);
    if (old_drive_) setenv("ZR_DRIVE_C", old_drive_->c_str(), 1);
    else unsetenv("ZR_DRIVE_C");
    ForgetDirectoryCache();
  }
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;

  const TempDir& dir() const { return dir_; }
  std::filesystem::path path() const { return dir_.path(); }
  // Call after making fixture files behind the file layer's back.
  static void Refresh() {
    ForgetDirectoryCache();
    IoStatus();
  }

 private:
  TempDir dir_;
  std::filesystem::path old_cwd_;
  std::optional<std::string> old_drive_;
};

}  // namespace zr::test
