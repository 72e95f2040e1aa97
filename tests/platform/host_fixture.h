// A fresh board for the host file layer tests: C: maps to a temporary
// directory that is also the current directory; the directory cache, the
// I/O status and the test seams start clean and are left clean.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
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
  // Sets a directory's time to one time-stamp tick a few seconds ahead of
  // the clock, the same tick at every call of a test: a listing read now is
  // read in the tick of the directory's last change, and a change made
  // after it and dated so again leaves the directory's time as it was.
  void DateInTheTickAhead(const std::string& rel) {
    if (tick_.tv_sec == 0) {
      ::clock_gettime(CLOCK_REALTIME, &tick_);
      tick_.tv_sec += 5;  // ahead of the clock: the listing cannot be older than the change
      tick_.tv_nsec = 123456789;
    }
    struct timespec ts[2] = {{0, UTIME_OMIT}, tick_};
    ASSERT_EQ(::utimensat(AT_FDCWD, Host(rel).c_str(), ts, 0), 0) << rel;
  }

  TempBoard dir_{TempBoard::Mapping::kDriveAndCwd};
  ScopedEnv env_;  // the test's own changes to the environment

 private:
  struct timespec tick_ {};
};

}  // namespace zr::test
