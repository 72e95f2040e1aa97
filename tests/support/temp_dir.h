// A fresh temporary directory for one test, removed afterwards unless the
// test failed (then it is kept and its path printed, to look at).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zr::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes a file below the directory (parents created) and returns its path.
  std::filesystem::path write(std::string_view rel, std::string_view content) const;
  std::filesystem::path write(std::string_view rel, const std::vector<std::uint8_t>& content) const;
  std::string read(std::string_view rel) const;
  bool exists(std::string_view rel) const;

 private:
  std::filesystem::path path_;
};

// Reads a whole host file; empty when it cannot be read.
std::string ReadHostFile(const std::filesystem::path& p);

// The shared test data folder (real archives and board files): ZR_TESTDATA,
// else the folder the build was configured with; empty when neither exists.
std::filesystem::path TestDataDir();

}  // namespace zr::test
