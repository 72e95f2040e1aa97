// ZRB: one pass over ZRM_BASE.DAT, rewriting each file entry in place with
// its second area reference cleared. Nothing is asked and nothing shown but
// an error message.
#include "tools/zrb.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "common/file_base.h"
#include "common/program_exit.h"
#include "common/usage.h"
#include "platform/dos_file.h"
#include "platform/io_status.h"

namespace zr::zrb {
namespace {

// The message and a line end on standard output, exit code 16.
[[noreturn]] void ErrorExit(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  EndProgram(kExitError);
}

void ResetSecondAreaNumbers() {
  // The name is bound to the current directory only; the database
  // directory of the installation is deliberately not consulted.
  if (IoStatus() != 0) EndProgram(kExitOk);

  RecordFile file;
  if (!file.Open(kFileName, OpenMode::kReadWrite, file_base::kRecordSize)) ErrorExit(kNotFound);

  // Whole records only: a trailing part shorter than a record is neither
  // read nor changed.
  const std::uint32_t count = file.Count();
  FileBaseRecord rec;
  for (std::uint32_t k = 1; k < count; ++k) {
    if (!file.Read(k, rec.bytes())) ErrorExit(kReadError);
    rec.SetSecondAreaNumber(0);
    if (!file.Write(k, rec.bytes())) ErrorExit(kWriteError);
  }
  file.Close();  // a failure to close is ignored
}

}  // namespace

int Run(const std::vector<std::string>& args) {
  if (auto code = AnswerUsage(UsageProgram::kZrb, args, false)) return *code;
  return RunProgramFrame([] {
    ResetSecondAreaNumbers();
    return kExitOk;
  });
}

}  // namespace zr::zrb
