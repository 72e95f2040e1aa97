// ZRB: one pass over ZRM_BASE.DAT, every file entry's second area
// reference cleared, the file written whole in the place of the old one.
// Nothing is asked and nothing shown but an error message.
#include "tools/zrb.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "common/file_base.h"
#include "common/program_exit.h"
#include "common/usage.h"
#include "platform/dos_file.h"
#include "platform/file_ops.h"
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
  // Opened for writing, as the program always has: a file it may not
  // change is refused here, before anything is read.
  if (!file.Open(kFileName, OpenMode::kReadWrite, file_base::kRecordSize)) ErrorExit(kNotFound);

  // Whole records only: a trailing part shorter than a record is neither
  // read nor changed, and is written back as it was.
  const std::uint32_t count = file.Count();
  const bool partial = file.HasPartialRecord();
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(count + 1) * file_base::kRecordSize);
  FileBaseRecord rec;
  bool changed = false;
  for (std::uint32_t k = 0; k < count; ++k) {
    if (!file.Read(k, rec.bytes())) ErrorExit(kReadError);
    if (k > 0 && rec.SecondAreaNumber() != 0) {
      rec.SetSecondAreaNumber(0);
      changed = true;
    }
    bytes.insert(bytes.end(), rec.bytes().begin(), rec.bytes().end());
  }
  file.Close();
  if (partial) {
    RecordFile tail;
    if (!tail.Open(kFileName, OpenMode::kReadOnly, 1)) ErrorExit(kReadError);
    std::uint8_t b = 0;
    for (std::uint32_t at = static_cast<std::uint32_t>(bytes.size()); at < tail.Count(); ++at) {
      if (!tail.Read(at, std::span(&b, 1))) ErrorExit(kReadError);
      bytes.push_back(b);
    }
    tail.Close();
  }
  if (!changed) return;
  // Written whole beside the old file and renamed over it: a failure or a
  // crash leaves the old database or the new one, never a mix of the two.
  IoStatus();
  if (WriteStateFile(kFileName, bytes) != ReplaceResult::kReplaced) ErrorExit(kWriteError);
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
