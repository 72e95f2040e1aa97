// A small board in a temporary directory for the door's tests.
#include "tests/support/door_board.h"

#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "common/patch_file.h"
#include "platform/dos_path.h"
#include "tests/support/byte_builder.h"
#include "tests/support/run_program.h"

namespace zr::test {

// Builds the drop files, area list and patched program copies that a door test needs. Most setup
// calls write their files into the temporary directory at once, while areas and free slots gather
// in areas_ and reach ZRM_PATH.DAT only when WriteAreas runs. InstalledZrl runs it before patching
// rec_ into a copy of the program, so changes to the areas or the record have to come before that
// call. Records hold DOS paths on C:, while the files themselves are placed by their path below
// the directory.
std::vector<std::uint8_t> ExitInfoRecord(std::uint16_t baud, std::string_view last_call, std::uint8_t attr,
                                         std::uint16_t level, std::int16_t lines) {
  ByteBuilder b;
  b.le16(baud);          // 0: baud rate, 0 = local
  b.fill(349);           // 2..350: not read by the door
  b.pstr(last_call, 8);  // 351: last call MM-DD-YY
  b.u8(attr);            // 360: 08h ANSI, 04h More prompt
  b.fill(12);            // 361..372
  b.le16(level);         // 373: security level
  b.fill(14);            // 375..388
  b.le16(static_cast<std::uint16_t>(lines));  // 389: screen length
  // Pads 391..452, 62 bytes, so that the record ends at 453.
  b.fill(453 - 391);
  return b.bytes();
}

InstallRecord ZrtBoardRecord() {
  InstallRecord rec = FactoryRecord(RecordOwner::kZrt);
  rec.SetSystemDir("C:\\BBS\\");
  rec.SetDatabaseDir("C:\\ZR\\");
  rec.SetAreaFile("C:\\BBS\\FLSEARCH.CTL");
  rec.SetNoAreaChangeTest(true);
  rec.SetErrorCycles(1);
  return rec;
}

// Unlike ZrtBoardRecord, this leaves the area file and the error cycles at their factory values.
DoorBoard::DoorBoard() : rec_(FactoryRecord(RecordOwner::kZrl)) {
  rec_.SetSystemDir("C:\\BBS\\");
  rec_.SetDatabaseDir("C:\\ZR\\");
  rec_.SetNoAreaChangeTest(true);
  dir_.write("BBS/.keep", "");
  dir_.write("ZR/.keep", "");
}

void DoorBoard::ExitInfo(std::uint16_t baud, std::string_view last_call, std::uint8_t attr, std::uint16_t level,
                         std::int16_t lines) {
  dir_.write("BBS/EXITINFO.BBS", ExitInfoRecord(baud, last_call, attr, level, lines));
}

void DoorBoard::DorInfo(std::string_view line4) {
  // The speed line is fixed; the baud rate given to ExitInfo does not change it.
  dir_.write("BBS/DORINFO1.DEF", "THE BOARD\r\nSYSOP\r\nNAME\r\n" + std::string(line4) + "\r\n2400 BAUD,N,8,1\r\n");
}

std::string DoorBoard::DosPath(std::string_view sub) const {
  std::string p = "C:\\" + std::string(sub);
  for (char& c : p) if (c == '/') c = '\\';
  return WithBackslash(p);
}

// The statistics go into the record as given and are not derived from files_bbs, so a test can
// make them disagree with the listing.
void DoorBoard::Area(std::string_view name, std::string_view sub, std::uint16_t security, std::string_view files_bbs,
                     std::uint16_t stat_files, std::int32_t stat_bytes) {
  dir_.write(std::string(sub) + "/FILES.BBS", files_bbs);
  AreaPathRecord r;
  r.SetBbsPath(DosPath(sub));
  r.SetFilesPath(DosPath(sub));
  r.SetAreaName(name);
  r.SetAreaSecurity(security);
  r.SetStatFileCount(stat_files);
  r.SetStatByteCount(stat_bytes);
  areas_.push_back(r);
}

void DoorBoard::AreaListedApart(std::string_view name, std::string_view files_sub, std::string_view listing_sub,
                                std::uint16_t security, std::string_view files_bbs) {
  Area(name, listing_sub, security, files_bbs);
  std::filesystem::create_directories(dir_.path() / std::string(files_sub));
  // Area has just pointed both paths at the listing directory; back() is that new record, and only
  // its files path moves.
  areas_.back().SetFilesPath(DosPath(files_sub));
}

// The slot keeps its place among the areas, so those added later come after it in ZRM_PATH.DAT.
void DoorBoard::FreeSlot(std::string_view sub) {
  AreaPathRecord r;
  r.SetSlotStatus(area_path::kDeletedSlot);
  r.SetBbsPath(DosPath(sub));
  r.SetFilesPath(DosPath(sub));
  r.SetAreaName("Deleted area");
  areas_.push_back(r);
}

void DoorBoard::File(std::string_view sub, std::string_view name, std::size_t size, int year, int month, int day) {
  dir_.write(std::string(sub) + "/" + std::string(name), std::string(size, 'x'));
  // Dating comes after the write, which would otherwise leave the current time on the file.
  Date(sub, name, year, month, day);
}

void DoorBoard::Date(std::string_view sub, std::string_view name, int year, int month, int day) {
  const std::filesystem::path p = dir_.path() / std::string(sub) / std::string(name);
  std::tm tm{};
  // tm counts years from 1900 and months from 0, so 1 January 1995 becomes 95, 0, 1.
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 12;
  // With -1 mktime works out daylight saving itself; a wrong fixed value could shift the time by
  // an hour.
  tm.tm_isdst = -1;
  utimbuf t{};
  t.actime = t.modtime = std::mktime(&tm);
  utime(p.c_str(), &t);
}

std::string DoorBoard::InstalledZrl(const std::string& zrl) {
  WriteAreas();
  return PatchedZrl(zrl, rec_);
}

std::string DoorBoard::PatchedZrl(const std::string& zrl, const InstallRecord& rec) const {
  return PatchedCopy(zrl, dir_.path(), rec, RecordOwner::kZrl, false);
}

std::string PatchedCopy(const std::string& program, const std::filesystem::path& dir, InstallRecord rec,
                        RecordOwner owner, bool set_marker) {
  std::string exe = OwnCopy(program, dir);
  PatchFile pf;
  std::int32_t pos = LocateRecord(exe, pf, MarkerFor(owner));
  EXPECT_GT(pos, 0);
  // rec is a by-value copy, so the marker does not reach the caller's record. It has to be set
  // before rec.bytes() is written.
  if (set_marker) rec.SetMarkerFor(owner);
  WritePatch(pf, pos, rec.bytes());
  ClosePatchFile(pf);
  EXPECT_EQ(PatchStatus(), 0);
  return exe;
}

// areas_ is kept, so a later call writes the earlier areas again together with any added since.
void DoorBoard::WriteAreas() {
  std::vector<std::uint8_t> bytes;
  AreaPathRecord header = AreaHeaderRecord();
  bytes.insert(bytes.end(), header.bytes().begin(), header.bytes().end());
  for (const auto& a : areas_) bytes.insert(bytes.end(), a.bytes().begin(), a.bytes().end());
  dir_.write("ZR/ZRM_PATH.DAT", bytes);
}

}  // namespace zr::test
