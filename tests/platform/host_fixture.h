// A fresh board for the host file layer tests: C: maps to a temporary
// directory that is also the current directory; the directory cache, the
// I/O status and the test seams start clean and are left clean.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/dos_path.h"
#include "platform/io_status.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_board.h"

namespace zr::test {

class HostTest : public ::testing::Test {
 protected:
  // The host path of a name below the board's root.
  std::string Host(const std::string& rel) const { return dir_.Host(rel); }
  // Writes a file behind the layer's back and forgets the cache.
  void Make(const std::string& rel, const std::string& content = "") {
    dir_.write(rel, content);
    TempBoard::Refresh();
  }
  std::string Read(const std::string& rel) const { return dir_.read(rel); }

  TempBoard dir_{TempBoard::Mapping::kDriveAndCwd};
  ScopedEnv env_;  // the test's own changes to the environment
};

}  // namespace zr::test
