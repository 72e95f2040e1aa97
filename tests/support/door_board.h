// A small board in a temporary directory for the door's tests: drive C: is
// the directory (ZR_DRIVE_C), with the drop files in C:\BBS\, the suite's
// ZRM_PATH.DAT in C:\ZR\ and the areas' FILES.BBS and files where the test
// puts them. The record is ZRL's factory record, installed for this board.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/area_records.h"
#include "common/install_record.h"
#include "tests/support/temp_board.h"

namespace zr::test {

// The 453 bytes of EXITINFO.BBS with the fields the door reads.
std::vector<std::uint8_t> ExitInfoRecord(std::uint16_t baud, std::string_view last_call, std::uint8_t attr,
                                         std::uint16_t level, std::int16_t lines);

class DoorBoard {
 public:
  DoorBoard();

  const TempBoard& dir() const { return dir_; }
  InstallRecord& rec() { return rec_; }
  // Maps drive C: to the board (in-process tests) until the board goes.
  void MapDrive() { dir_.Map(); }

  void ExitInfo(std::uint16_t baud, std::string_view last_call = "01-01-95", std::uint8_t attr = 0x0C,
                std::uint16_t level = 100, std::int16_t lines = 24);
  void DorInfo(std::string_view line4 = "COM1");
  // An area whose FILES.BBS and files live in C:\<sub>\ (sub like "FILES\A").
  void Area(std::string_view name, std::string_view sub, std::uint16_t security, std::string_view files_bbs,
            std::uint16_t stat_files = 0, std::int32_t stat_bytes = 0);
  // The same with the area's FILES.BBS in a directory of its own.
  void AreaListedApart(std::string_view name, std::string_view files_sub, std::string_view listing_sub,
                       std::uint16_t security, std::string_view files_bbs);
  // A free slot (SlotStatus not 0) that points at an area all the same.
  void FreeSlot(std::string_view sub);
  // A file of size bytes dated (local time) at the given day.
  void File(std::string_view sub, std::string_view name, std::size_t size, int year, int month, int day);
  // Dates a file of an area (local time, noon of the given day).
  void Date(std::string_view sub, std::string_view name, int year, int month, int day);
  // Writes ZRM_PATH.DAT: the header and the areas so far.
  void WriteAreas();
  // Writes the areas, copies the built zrl (its path) into the board and
  // patches the board's record into the copy; the copy's path.
  std::string InstalledZrl(const std::string& zrl);
  // A copy of the built zrl in the board with the given record patched in.
  std::string PatchedZrl(const std::string& zrl, const InstallRecord& rec) const;
  std::string DosPath(std::string_view sub) const;

 private:
  TempBoard dir_;
  InstallRecord rec_;
  std::vector<AreaPathRecord> areas_;
};

// ZRT's factory record installed for a board of DoorBoard's layout: the
// system directory C:\BBS\ (its logs, save points and FLSEARCH.CTL), the
// database directory C:\ZR\, no area change test, one error cycle.
InstallRecord ZrtBoardRecord();

// A copy of a built program in dir with rec patched in (its marker set to
// the owner's first when set_marker); the copy's path.
std::string PatchedCopy(const std::string& program, const std::filesystem::path& dir, InstallRecord rec,
                        RecordOwner owner, bool set_marker = true);

}  // namespace zr::test
