/*
 * Gives the fuzz targets one temporary folder per process, writes their inputs into it and ends
 * the process with a printable report when a check fails. WriteScratch takes its folder from
 * ScratchDir, so the first write also makes the folder and points ZR_DRIVE_C at it. A write that
 * fails ends in Broken as well.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace zr::fuzz {

const std::string& ScratchDir() {
  // Never destroyed: the clean-up at exit still reads it.
  static const std::string& dir = *new std::string([] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zr-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    setenv("ZR_DRIVE_C", pattern.c_str(), 1);
    // Exit handlers are skipped by std::abort, so the folder of a run that ends in Broken stays on
    // disk.
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(ScratchDir(), ec);
    });
    return pattern;
  }());
  return dir;
}

std::string WriteScratch(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const std::string path = ScratchDir() + "/" + name;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  // Tested after the close, which flushes the buffer and can fail itself.
  if (!out) Broken("cannot write the scratch file", path);
  return path;
}

bool HasControl(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

void Broken(const char* what, std::string_view detail) {
  std::fprintf(stderr, "fuzz check failed: %s", what);
  if (!detail.empty()) {
    std::fprintf(stderr, ":");
    for (unsigned char c : detail) std::fprintf(stderr, c < 0x20 || c >= 0x7F ? "\\x%02X" : "%c", c);
  }
  std::fprintf(stderr, "\n");
  std::abort();
}

}  // namespace zr::fuzz
