// A temporary board for the area and FILES.BBS tests: drive C: maps to a
// fresh directory (a TempBoard), and the suite's data directory is
// C:\ZRSERIES\.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/area_records.h"
#include "platform/dos_path.h"
#include "tests/support/byte_builder.h"
#include "tests/support/temp_board.h"

namespace zr::test {

class BoardTest : public ::testing::Test {
 protected:
  // Writes a file below the board (a path relative to C:\, '/' separated).
  void Write(const std::string& rel, const std::string& content) {
    dir_.write(rel, content);
    TempBoard::Refresh();
  }
  void Write(const std::string& rel, const std::vector<std::uint8_t>& content) {
    dir_.write(rel, content);
    TempBoard::Refresh();
  }
  std::string Read(const std::string& rel) const { return dir_.read(rel); }

  // ZRM_PATH.DAT made of these records.
  void WriteAreaPathFile(const std::vector<AreaPathRecord>& records) {
    ByteBuilder b;
    for (const auto& r : records) b.append(std::vector<std::uint8_t>(r.bytes().begin(), r.bytes().end()));
    Write("ZRSERIES/ZRM_PATH.DAT", b.bytes());
  }
  // The records of ZRM_PATH.DAT as they stand on disk.
  std::vector<AreaPathRecord> ReadAreaPathFile() const {
    std::string bytes = Read("ZRSERIES/ZRM_PATH.DAT");
    std::vector<AreaPathRecord> out;
    for (std::size_t at = 0; at + area_path::kRecordSize <= bytes.size(); at += area_path::kRecordSize) {
      std::vector<std::uint8_t> rec(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                    bytes.begin() + static_cast<std::ptrdiff_t>(at + area_path::kRecordSize));
      out.push_back(AreaPathRecord::FromBytes(rec));
    }
    return out;
  }

  static AreaPathRecord Area(const std::string& path, const std::string& name = "Area") {
    AreaPathRecord r;
    r.SetBbsPath(path);
    r.SetFilesPath(path);
    r.SetUpdateFilesBbs(true);
    r.SetAreaName(name);
    return r;
  }
  static AreaPathRecord FreeSlot(const std::string& path = "C:\\GONE\\") {
    AreaPathRecord r = Area(path);
    r.SetSlotStatus(area_path::kDeletedSlot);
    return r;
  }

  static constexpr const char* kDatabaseDir = "C:\\ZRSERIES\\";

  TempBoard dir_{TempBoard::Mapping::kDrive};
};

}  // namespace zr::test
