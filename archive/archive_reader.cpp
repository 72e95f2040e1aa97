// The archive reader frame: recognition by extension and contents, the
// closed table of walkers, and the calling sequence.
#include "archive/archive_reader.h"

#include <array>
#include <string>

#include "archive/recognise.h"
#include "platform/cp437.h"
#include "platform/dos_path.h"
#include "platform/io_status.h"

namespace zr::archive {
namespace {

// The walkers, indexed by ArchiveType.
constexpr std::array<Walker, 8> kWalkers = {
    nullptr, WalkArc, WalkZip, WalkZoo, WalkLzh, WalkDwc, WalkMd, WalkLbr,
};

// Extensions examined by contents without AnyExtension.
constexpr std::array<std::string_view, 10> kArchiveExtensions = {
    "ARC", "PAK", "PKA", "ZIP", "LZH", "LZS", "ZOO", "EXE", "COM", "MD",
};

std::unique_ptr<ByteSource> OpenByDosPath(std::string_view dos_path) {
  ResolvedPath r = ResolveDosPath(dos_path);
  if (!r.ok()) {
    SetIoResult(r.io_result);
    return nullptr;
  }
  return OpenHostSource(r.host);
}

}  // namespace

std::string ArchiveExtension(std::string_view path) {
  auto sep = path.find_last_of("\\/:");
  std::string_view last = sep == std::string_view::npos ? path : path.substr(sep + 1);
  auto dot = last.find_last_of('.');
  if (dot == std::string_view::npos) return {};
  return Cp437Upper(last.substr(dot + 1, 3));
}

ArchiveReader::ArchiveReader() : time_zone(TimeZoneFromEnvironment()), opener_(OpenByDosPath) {}

bool ArchiveReader::OpenArchive(std::string_view path) {
  CloseArchive();
  const std::string ext = ArchiveExtension(path);
  // DWC and LBR are taken by extension alone; their walkers check the contents.
  const bool by_extension = ext == "DWC" || ext == "LBR";
  if (!by_extension && !options.AnyExtension) {
    bool listed = false;
    for (std::string_view e : kArchiveExtensions) listed = listed || ext == e;
    if (!listed) return false;
    if (!options.ScanSelfExtract && (ext == "EXE" || ext == "COM")) return false;
  }
  IoStatus();
  auto source = opener_ ? opener_(path) : nullptr;
  IoStatus();
  if (!source) return false;
  file_ = ArchiveFile(std::move(source));
  if (by_extension) {
    type_ = ext == "DWC" ? ArchiveType::kDwc : ArchiveType::kLbr;
    return true;
  }
  if (file_.Size() < kMinArchiveSize) {
    CloseArchive();
    return false;
  }
  auto found = RecogniseArchive(file_, options.ScanSelfExtract ? kSelfExtractWindows : 1, options.ScanSelfExtract);
  IoStatus();
  if (!found || !file_.Seek(0)) {
    CloseArchive();
    return false;
  }
  type_ = found->type;
  state_.CurrentPos = state_.StartPos = found->pos;
  return true;
}

bool ArchiveReader::NextArchiveEntry(ArchiveEntry& entry) {
  if (type_ == ArchiveType::kNone || ended_) return false;
  WalkContext ctx{file_, state_, options, time_zone};
  IoStatus();
  bool ok = kWalkers[static_cast<std::size_t>(type_)](ctx, entry);
  // A read error anywhere in the walk ends it, as a damaged directory does.
  if (IoStatus() != 0) ok = false;
  if (!ok) {
    ended_ = true;
    return false;
  }
  // Every chain must move forward: a header that points back to itself or
  // before it (a looping ZOO chain, a negative size) ends the walk after
  // this entry. DWC entries are read in sequence and counted instead.
  if (entry.Record != EntryRecord::kDwcMember && state_.CurrentPos <= entry.HeaderPos) ended_ = true;
  return true;
}

void ArchiveReader::CloseArchive() {
  file_.Close();
  type_ = ArchiveType::kNone;
  state_ = WalkState{};
  ended_ = false;
}

}  // namespace zr::archive
