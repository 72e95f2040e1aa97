// The archive reader: decides whether a file is an archive of a supported
// format (ARC, PAK, ZIP, ZOO, LZH, LZS, DWC, MD, LBR), also inside a
// self-extracting EXE or COM program, and hands back its members one at a
// time. It never unpacks and never writes. One archive is open at a time.
//
// Usage:
//   ArchiveReader reader;
//   reader.options.ScanSelfExtract = true;
//   if (reader.OpenArchive("C:\\FILES\\TOOLS.ZIP")) {
//     ArchiveEntry e;
//     while (reader.NextArchiveEntry(e)) { ... }
//     reader.CloseArchive();
//   }
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "archive/archive_entry.h"
#include "archive/archive_file.h"
#include "archive/archive_options.h"
#include "archive/byte_source.h"
#include "archive/time_zone.h"
#include "archive/walker.h"

namespace zr::archive {

// ArchiveType: which walker reads the open archive.
enum class ArchiveType : std::uint8_t {
  kNone = 0,
  kArcPak = 1,
  kZip = 2,
  kZoo = 3,
  kLzh = 4,  // LZH and LZS
  kDwc = 5,
  kMd = 6,
  kLbr = 7,
};

class ArchiveReader {
 public:
  // Opens the bytes behind a DOS path; nullptr when the file cannot be opened.
  using Opener = std::function<std::unique_ptr<ByteSource>(std::string_view dos_path)>;

  // The time zone comes from the environment's "TZ"; files are opened by
  // resolving their DOS path on the host.
  ArchiveReader();

  ArchiveOptions options;
  TimeZone time_zone;

  // Replaces how files are opened (tests hand in memory sources).
  void SetOpener(Opener opener) { opener_ = std::move(opener); }

  // True when the file is an archive of a supported format: it is then open
  // and positioned at its start. False leaves the reader closed.
  bool OpenArchive(std::string_view path);
  // Fills entry with the next member; false at the end of the directory, on
  // any read or seek error and on a header that does not check out.
  bool NextArchiveEntry(ArchiveEntry& entry);
  // Closes the file and resets the type and positions.
  void CloseArchive();

  ArchiveType Type() const { return type_; }
  std::int64_t CurrentPos() const { return state_.CurrentPos; }
  std::int64_t StartPos() const { return state_.StartPos; }
  std::uint64_t TotalUnpacked() const { return state_.TotalUnpacked; }
  std::uint64_t TotalPacked() const { return state_.TotalPacked; }

 private:
  Opener opener_;
  ArchiveFile file_;
  ArchiveType type_ = ArchiveType::kNone;
  WalkState state_;
  bool ended_ = false;
};

// The upper-cased extension of the last element of a DOS path (at most three
// characters after its last dot; empty when there is none).
std::string ArchiveExtension(std::string_view path);

}  // namespace zr::archive
