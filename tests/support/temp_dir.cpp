// Temporary directories and small file helpers for tests.
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace zr::test {

// mkdtemp replaces the six X characters in place, so the template is copied into a writable buffer
// with its own terminating zero, and path_ is taken from that buffer only after the call has
// succeeded.
TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "zrtest-XXXXXX").string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  // There is no current test when the object dies outside a running one; the directory is then
  // removed. Only failures recorded before this destructor runs keep it.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (info != nullptr && info->result() != nullptr && info->result()->Failed()) {
    std::cerr << "kept test directory " << path_ << "\n";
    return;
  }
  // The error_code form keeps a failed removal from throwing out of a destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(std::string_view rel, std::string_view content) const {
  // rel must be relative: joining an absolute path would replace path_ and write outside the
  // directory.
  auto p = path_ / std::string(rel);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  return p;
}

std::filesystem::path TempDir::write(std::string_view rel, const std::vector<std::uint8_t>& content) const {
  return write(rel, std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
}

std::string TempDir::read(std::string_view rel) const { return ReadHostFile(path_ / std::string(rel)); }

bool TempDir::exists(std::string_view rel) const { return std::filesystem::exists(path_ / std::string(rel)); }

std::string ReadHostFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return {};
  std::string out;
  // The last block is usually short, which makes read() fail although gcount() still holds bytes.
  // A file of 70000 bytes gives 65536, then 4464 with a failed read, then 0, which ends the loop.
  char buf[65536];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) out.append(buf, static_cast<std::size_t>(in.gcount()));
  return out;
}

std::filesystem::path TestDataDir() {
  const char* env = std::getenv("ZR_TESTDATA");
  if (env != nullptr && std::filesystem::is_directory(env)) return env;
  if (std::filesystem::is_directory(ZR_TESTDATA_DEFAULT)) return ZR_TESTDATA_DEFAULT;
  return {};
}

std::map<std::string, std::string> FilesBelow(const std::filesystem::path& root,
                                              std::initializer_list<std::string_view> skip) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    const std::string rel = std::filesystem::relative(e.path(), root).generic_string();
    // Only the exact relative path is skipped. Naming a directory drops its own "<dir>" entry, but
    // the walk still enters it and lists what lies below.
    if (std::find(skip.begin(), skip.end(), rel) != skip.end()) continue;
    out[rel] = e.is_regular_file() ? ReadHostFile(e.path()) : std::string("<dir>");
  }
  return out;
}

void ExpectSameFiles(const std::map<std::string, std::string>& got, const std::map<std::string, std::string>& want) {
  // The loop walks want alone, so a surplus file in got shows up only through this count.
  EXPECT_EQ(got.size(), want.size());
  for (const auto& [rel, bytes] : want) {
    auto it = got.find(rel);
    if (it == got.end()) {
      ADD_FAILURE() << rel << " is missing";
    } else if (it->second != bytes) {
      ADD_FAILURE() << rel << " differs (" << it->second.size() << " bytes, not " << bytes.size() << "):\n"
                    << it->second.substr(0, 200) << "\n--- instead of ---\n" << bytes.substr(0, 200);
    }
  }
}

}  // namespace zr::test
