// Reading the board's area file, writing ZRM.ARE, and the start-up check
// that the area file has not changed since.
#include "common/area_list.h"

#include <array>

#include "platform/byte_reader.h"
#include "platform/dos_file.h"
#include "platform/dir_search.h"
#include "platform/dos_path.h"
#include "platform/file_ops.h"
#include "platform/io_status.h"
#include "platform/text_file.h"

namespace zr {
namespace {

constexpr std::uint16_t kQuickBbs = 1;
constexpr std::uint16_t kRemoteAccess = 2;

bool StampKept(std::uint16_t bbs_type) { return bbs_type == kQuickBbs || bbs_type == kRemoteAccess; }

// The packed date and time the directory search reports for the area file
// (every attribute matches), or nullopt when it is not found.
std::optional<std::uint32_t> SearchAreaFileStamp(std::string_view area_file) {
  DirSearch search;
  if (!search.First(area_file, kAttrAnyFile)) return std::nullopt;
  return search.entry().time;
}

AreaEntries ReadTextAreaFile(const std::string& area_file) {
  AreaEntries out;
  TextReader in;
  IoStatus();
  in.Open(area_file);
  if (IoStatus() != 0 || !in.is_open()) {
    out.error = area_file + " not found";
    return out;
  }
  std::string line;
  for (;;) {
    IoStatus();
    if (!in.ReadLine(line, 255)) {
      if (IoStatus() != 0) out.error = "Read error on " + area_file;
      break;
    }
    AreaEntry e = ParseAreaLine(line);
    // A blank line names no directory: it is no area.
    if (!e.path.empty()) out.entries.push_back(std::move(e));
  }
  IoStatus();
  in.Close();
  IoStatus();
  if (!out.error.empty()) out.entries.clear();
  return out;
}

AreaEntries ReadFilesRa(const std::string& area_file) {
  AreaEntries out;
  RecordFile file;
  if (!file.Open(area_file, OpenMode::kReadOnly, files_ra::kRecordSize)) {
    out.error = area_file + " not found";
    return out;
  }
  std::array<std::uint8_t, files_ra::kRecordSize> rec{};
  const std::uint32_t count = file.Count();  // whole records only
  for (std::uint32_t k = 0; k < count; ++k) {
    if (!file.Read(k, rec)) {
      out.error = "Read error on " + area_file;
      out.entries.clear();
      break;
    }
    if (auto e = ParseFilesRaRecord(rec)) out.entries.push_back(std::move(*e));
  }
  file.Close();
  return out;
}

}  // namespace

std::array<std::uint8_t, kAreaStampSize> AreaFileStamp::Bytes() const {
  std::array<std::uint8_t, kAreaStampSize> b{};
  put_le16(b, area_stamp::kTime, time);
  put_le16(b, area_stamp::kDate, date);
  return b;
}

std::optional<AreaFileStamp> AreaFileStamp::FromBytes(std::span<const std::uint8_t> b) {
  if (b.size() < kAreaStampSize) return std::nullopt;
  return AreaFileStamp{get_le16(b, area_stamp::kTime), get_le16(b, area_stamp::kDate)};
}

AreaEntries ReadAreaEntries(const AreaListSettings& s) {
  if (s.bbs_type == 0 || s.bbs_type == kQuickBbs) return ReadTextAreaFile(s.area_file);
  if (s.bbs_type == kRemoteAccess) return ReadFilesRa(s.area_file);
  return {};  // any other board type reads no area file
}

std::string AreaStampPath(std::string_view database_dir) {
  return EndingInBackslash(database_dir) + "ZRM.ARE";
}

std::string WriteAreaListStamp(const AreaListSettings& s) {
  if (!StampKept(s.bbs_type)) return {};
  const auto stamp = SearchAreaFileStamp(s.area_file);
  if (!stamp) return s.bbs_type == kQuickBbs ? "FLSEARCH-alike file not found !" : "FILES.RA file not found !";
  // Written whole beside the old stamp and renamed over it: a crash leaves
  // the old stamp or the new one, never an empty file.
  const auto rec = AreaFileStamp::FromPacked(*stamp).Bytes();
  IoStatus();
  if (WriteStateFile(AreaStampPath(s.database_dir), rec) != ReplaceResult::kReplaced) return "I/O error on ZRM.ARE";
  return {};
}

AreaListCheck EvaluateAreaList(const AreaListSettings& s) {
  AreaListCheck check;
  if (s.no_area_change_test || !StampKept(s.bbs_type)) return check;
  const bool qbbs = s.bbs_type == kQuickBbs;
  const auto stamp = SearchAreaFileStamp(s.area_file);
  if (!stamp) {
    check.verdict = AreaListVerdict::Error;
    check.message = qbbs ? "FLSEARCH-alike file not found. Run ZRS(4) first !" : "FILES.RA not found. Run ZRS(4) first !";
    return check;
  }
  RecordFile file;
  if (!file.Open(AreaStampPath(s.database_dir), OpenMode::kReadOnly, kAreaStampSize)) {
    check.verdict = AreaListVerdict::Error;
    check.message = "ZRM.ARE not found. Run ZRS(4) first !";
    return check;
  }
  std::array<std::uint8_t, kAreaStampSize> rec{};
  const bool read = file.Read(0, rec);
  file.Close();  // a failure to close is ignored
  if (!read) {
    check.verdict = AreaListVerdict::Error;
    check.message = "ZRM.ARE in error.  Run ZRS(4) first !";
    return check;
  }
  if (AreaFileStamp::FromBytes(rec)->Packed() != *stamp) {
    check.verdict = AreaListVerdict::Changed;
    check.message = qbbs ? "FLSEARCH-alike file changed. Run ZRS(4) first !" : "FILES.RA file changed. RUN ZRS(4) first !";
  }
  return check;
}

bool CheckAreaList(const AreaListSettings& s, const AreaListExits& exits) {
  AreaListCheck check = EvaluateAreaList(s);
  switch (check.verdict) {
    case AreaListVerdict::Usable: return true;
    case AreaListVerdict::Error:
      if (exits.error) exits.error(check.message);
      return false;
    case AreaListVerdict::Changed:
      if (exits.changed) exits.changed(check.message);
      return false;
  }
  return false;
}

}  // namespace zr
