// A temporary board: a fresh directory (a TempDir) that can stand as drive
// C: for the test in process, and that gives the options to start a built
// program on it.
//
// Unmapped (the default), the test's own process keeps its drives: host
// paths stay host paths, as end-to-end tests want. Mapped, ZR_DRIVE_C names the directory, the other drive letters' mappings
// are removed, and with kDriveAndCwd the directory is also the current
// directory. The file layer's directory cache, its I/O status and its
// injected errors start clean and are left clean; the environment and the
// current directory come back when the board goes.
//
// Usage:
//   TempBoard board(TempBoard::Mapping::kDrive);   // C: is the board from here on
//   board.write("BBS/FILES.BBS", "...");   // then TempBoard::Refresh()
//   RunResult r = RunProgram(exe, board.Options());   // a program on it
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "tests/support/run_program.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace zr::test {

class TempBoard : public TempDir {
 public:
  enum class Mapping { kNone, kDrive, kDriveAndCwd };

  explicit TempBoard(Mapping mapping = Mapping::kNone);
  ~TempBoard();

  // Maps the board now (a board made unmapped, for a test that sets it up
  // first); a second call changes nothing.
  void Map(Mapping mapping = Mapping::kDrive);
  bool mapped() const { return env_ != nullptr; }

  // The host path of a name below the board ('/' separated).
  std::string Host(std::string_view rel) const;
  // Forgets the directory cache and the I/O status: after files are made
  // behind the file layer's back.
  static void Refresh();

  // Options to start a program on the board: the board as drive C: (no
  // other drive mapped) and as its current directory.
  RunOptions Options() const;

 private:
  std::unique_ptr<ScopedEnv> env_;
  std::unique_ptr<ScopedCwd> cwd_;
};

}  // namespace zr::test
