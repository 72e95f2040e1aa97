// A fresh board for the host file layer tests: C: maps to a temporary
// directory that is also the current directory; the directory cache, the
// I/O status and the test seams start clean and are left clean.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/dos_path.h"
#include "platform/io_status.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace zr::test {

class HostTest : public ::testing::Test {
 protected:
  HostTest() : env_("ZR_DRIVE_C", dir_.path().string()), cwd_(dir_.path().string()) {
    for (char l = 'A'; l <= 'Z'; ++l) {
      if (l != 'C') env_.Unset(std::string("ZR_DRIVE_") + l);
    }
    Reset();
  }
  ~HostTest() override { Reset(); }

  static void Reset() {
    ForgetDirectoryCache();
    InjectWriteErrno(0);
    InjectOpenErrno(0);
    IoStatus();
  }

  // The host path of a name below the board's root.
  std::string Host(const std::string& rel) const { return (dir_.path() / rel).string(); }
  // Writes a file behind the layer's back and forgets the cache.
  void Make(const std::string& rel, const std::string& content = "") {
    dir_.write(rel, content);
    ForgetDirectoryCache();
  }
  std::string Read(const std::string& rel) const { return dir_.read(rel); }

  TempDir dir_;
  ScopedEnv env_;
  ScopedCwd cwd_;
};

}  // namespace zr::test
