// Helpers shared by the fuzz targets: a scratch folder of the process's own
// (the readers under test open real files, as the programs do), the input
// written there under a name, and the checks several targets make.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/local_console.h"

namespace zr::fuzz {

// The scratch folder, made on first use; also set as drive C: (ZR_DRIVE_C),
// so DOS paths such as "C:\\FILES.BBS" name files in it.
const std::string& ScratchDir();

// Writes the bytes to <scratch>/<name> (its folders made as needed) and
// returns the host path.
std::string WriteScratch(const std::string& name, const std::uint8_t* data, std::size_t size);

// True when the text holds a control byte: below 20h or 7Fh.
bool HasControl(std::string_view text);

// Ends the run with a report when a promise of the code under test fails,
// so that libFuzzer keeps the input as a crash.
[[noreturn]] void Broken(const char* what, std::string_view detail = {});

// A door's local side that keeps what the door shows and has no keys.
class QuietLocal final : public LocalSide {
 public:
  void Write(std::string_view text) override { shown += text; }
  void WriteMessage(std::string_view) override {}
  void WriteLog(std::string_view) override {}
  bool KeyWaiting() override { return false; }
  std::optional<Key> ReadKey() override { return std::nullopt; }
  void WaitKey(int) override {}
  void Detach() override {}
  bool detached() const override { return false; }
  std::string shown;
};

}  // namespace zr::fuzz
