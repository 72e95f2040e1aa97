// The area lists over any bytes: the board's text area file and FILES.RA,
// as the installer imports them, and the suite's own ZRM_PATH.DAT as the
// door and the counter walk it. Every entry stays within its field limits
// and every walk ends within a bound of records.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/area_list.h"
#include "common/area_records.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace zr;

void ReadList(std::uint16_t bbs_type, const char* name, std::size_t size) {
  AreaListSettings s;
  s.bbs_type = bbs_type;
  s.area_file = std::string("C:\\") + name;
  AreaEntries got = ReadAreaEntries(s);
  if (got.entries.size() > size + 1) fuzz::Broken("more areas than bytes");
  for (const AreaEntry& e : got.entries) {
    if (e.path.size() > kAreaPathMax) fuzz::Broken("an area path over its limit", e.path);
    if (e.name.size() > kAreaNameMax) fuzz::Broken("an area name over its limit", e.name);
  }
}

void WalkPathFile(std::size_t size) {
  AreaRecordReader reader;
  if (!reader.Open("C:\\ZRM_PATH.DAT")) return;
  AreaPathRecord rec;
  std::size_t n = 0;
  while (reader.Next(rec) == AreaRecordReader::Step::Record) {
    if (++n > size / area_path::kRecordSize) fuzz::Broken("more records than the file holds");
    if (rec.AreaName().size() > area_path::kAreaNameMax || rec.BbsPath().size() > area_path::kPathMax ||
        rec.FilesPath().size() > area_path::kPathMax) {
      fuzz::Broken("a record field over its limit");
    }
  }
  reader.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteScratch("FLSEARCH.CTL", data, size);
  fuzz::WriteScratch("FILES.RA", data, size);
  fuzz::WriteScratch("ZRM_PATH.DAT", data, size);
  ReadList(1, "FLSEARCH.CTL", size);
  ReadList(2, "FILES.RA", size);
  WalkPathFile(size);
  return 0;
}
