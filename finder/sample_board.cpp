// The sample board's recipe and record installation.
#include "finder/sample_board.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "common/area_list.h"
#include "common/area_records.h"
#include "common/install_record.h"
#include "common/patch_file.h"
#include "finder/drop_files.h"

namespace zr::finder {

namespace {

// Builds the binary files of a small board under a directory and, as a separate command, writes a
// configuration record into a door executable. Making turns a factory record into ZRL.CFG and adds
// the drop file and area records; installing reads a ZRL.CFG back, so one must exist by then. Both
// steps return an empty string on success and an error text otherwise, which SampleBoardMain
// prints and turns into the exit code.
struct SampleArea {
  const char* name;
  const char* path;  // BbsPath and FilesPath
  std::uint16_t security;
  std::uint16_t stat_files;
  std::int32_t stat_bytes;
};

// The areas of ZRM_PATH.DAT, in the order of the board's FLSEARCH.CTL.
constexpr SampleArea kAreas[] = {
    {"Utilities and archivers", "C:\\FILES\\UTILS\\", 10, 6, 9213},
    {"Texts, lists and information", "C:\\FILES\\TEXTS\\", 10, 4, 6120},
    {"Sysop's private area", "C:\\FILES\\SYSOP\\", 200, 1, 410},
};

bool WriteBytes(const std::filesystem::path& p, std::span<const std::uint8_t> bytes) {
  // An ofstream creates no directories, so BBS and ZRSERIES must exist before the open.
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The 453-byte EXITINFO.BBS record with the fields the door reads.
std::vector<std::uint8_t> LocalCallerExitInfo() {
  // Zero fill also supplies the high bytes of the two-byte level and screen length set below.
  std::vector<std::uint8_t> r(exit_info::kRecordSize, 0);
  // Baud 0: a local caller, so the door makes no link call.
  r[exit_info::kBaudRate] = 0;
  r[exit_info::kBaudRate + 1] = 0;
  constexpr std::string_view kLastCall = "06-15-94";
  // A length byte comes first, then the text: 8 at offset 351 and the characters at 352 to 359,
  // ending just before the attributes at 360.
  r[exit_info::kLastCallDate] = static_cast<std::uint8_t>(kLastCall.size());
  for (std::size_t i = 0; i < kLastCall.size(); ++i) r[exit_info::kLastCallDate + 1 + i] = static_cast<std::uint8_t>(kLastCall[i]);
  r[exit_info::kAttributes] = exit_info::kAnsiBit | exit_info::kMoreBit;
  // Level 100 lies above the first two areas' 10 and below the private area's 200, so both
  // outcomes of the security comparison occur.
  r[exit_info::kSecurityLevel] = 100;  // 100, little-endian
  r[exit_info::kScreenLength] = 24;
  return r;
}

}  // namespace

std::string MakeSampleBinaries(const std::string& dir) {
  const std::filesystem::path root(dir);
  InstallRecord rec = FactoryRecord(RecordOwner::kZrl);
  rec.SetSystemDir("C:\\BBS\\");
  rec.SetDatabaseDir("C:\\ZRSERIES\\");
  rec.SetAreaFile("C:\\BBS\\FLSEARCH.CTL");
  // With type 1, ExitInfoName puts SystemDir before the file name, which is why EXITINFO.BBS is
  // written under BBS.
  rec.SetBbsType(1);
  if (!WriteBytes(root / "ZRL.CFG", rec.bytes())) return "cannot write ZRL.CFG";
  if (!WriteBytes(root / "BBS" / "EXITINFO.BBS", LocalCallerExitInfo())) return "cannot write EXITINFO.BBS";

  std::vector<std::uint8_t> areas;
  // The header record goes in front, so the first area is the file's second record.
  AreaPathRecord header = AreaHeaderRecord();
  areas.insert(areas.end(), header.bytes().begin(), header.bytes().end());
  for (const SampleArea& a : kAreas) {
    AreaPathRecord r;
    r.SetBbsPath(a.path);
    r.SetFilesPath(a.path);
    r.SetAreaName(a.name);
    r.SetAreaSecurity(a.security);
    r.SetStatFileCount(a.stat_files);
    r.SetStatByteCount(a.stat_bytes);
    areas.insert(areas.end(), r.bytes().begin(), r.bytes().end());
  }
  if (!WriteBytes(root / "ZRSERIES" / "ZRM_PATH.DAT", areas)) return "cannot write ZRM_PATH.DAT";
  return {};
}

std::string InstallSampleRecord(const std::string& exe_path, const std::string& cfg_path) {
  std::ifstream in(cfg_path, std::ios::binary);
  std::vector<std::uint8_t> cfg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (cfg.size() != kInstallRecordSize) return "ZRL.CFG is not a 2172-byte record";
  InstallRecord rec(cfg);
  if (!rec.HasMarkerOf(RecordOwner::kZrl)) return "ZRL.CFG carries no ZRL record";

  PatchFile pf;
  std::int32_t pos = LocateRecord(exe_path, pf, MarkerFor(RecordOwner::kZrl));
  if (PatchStatus() != 0) return "cannot open " + exe_path;
  // Position 0 means no record was found; the file is open by now and has to be closed.
  if (pos == 0) {
    ClosePatchFile(pf);
    return "no ZRL record inside " + exe_path;
  }
  WritePatch(pf, pos, rec.bytes());
  // Status is taken before the close and again after it, so a failure of either step is reported.
  bool wrote = PatchStatus() == 0;
  ClosePatchFile(pf);
  if (!wrote || PatchStatus() != 0) return "cannot write the record into " + exe_path;

  // Runs only once the record is written; an error here leaves the executable already changed.
  std::string e = WriteAreaListStamp(AreaListSettingsFrom(rec));
  if (!e.empty()) return e;
  return {};
}

int SampleBoardMain(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  std::string error;
  if (a.size() == 2 && a[0] == "make") {
    error = MakeSampleBinaries(a[1]);
  } else if (a.size() == 3 && a[0] == "install") {
    error = InstallSampleRecord(a[1], a[2]);
  } else {
    std::fputs("usage: zrl-sample make <dir> | install <zrl> <ZRL.CFG>\n", stderr);
    return 2;
  }
  if (!error.empty()) {
    std::fprintf(stderr, "zrl-sample: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace zr::finder
