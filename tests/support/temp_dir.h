// A fresh temporary directory for one test, removed afterwards unless the
// test failed (then it is kept and its path printed, to look at).
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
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

// Every file and directory below root by its relative path: a file's
// bytes, a directory "<dir>"; the paths in skip are left out.
std::map<std::string, std::string> FilesBelow(const std::filesystem::path& root,
                                              std::initializer_list<std::string_view> skip = {});

// Expects got to hold exactly the files of want, naming each that is
// missing or differs.
void ExpectSameFiles(const std::map<std::string, std::string>& got, const std::map<std::string, std::string>& want);

// The shared test data folder (real archives and board files): ZR_TESTDATA,
// else the folder the build was configured with; empty when neither exists.
std::filesystem::path TestDataDir();

}  // namespace zr::test
