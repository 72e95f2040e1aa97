// The archive reader's settings.
#pragma once

namespace zr::archive {

struct ArchiveOptions {
  // Files with extension EXE or COM are examined, and recognition scans the
  // first 5 x 4096 positions instead of the first 4096.
  bool ScanSelfExtract = false;
  // A file of any extension is examined.
  bool AnyExtension = false;
  // ZIP central directory entries and the end record are handed back too.
  bool ZipCentral = true;
  // Central directory entries come with their name, path, extra field and
  // comment. Off, for a caller that lists the members alone: those fields
  // are stepped over (left empty, the sizes as the fixed fields give them),
  // and the walk goes on exactly as far.
  bool ZipCentralTexts = true;
};

}  // namespace zr::archive
