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
};

}  // namespace zr::archive
