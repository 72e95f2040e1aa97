// The archive reader over any bytes, as the door's in-archive listing walks
// it: every walk ends within a bound of entries, every text field stays
// within its limit, and the member lines the door shows hold no control
// byte but the line ends.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_reader.h"
#include "common/area_records.h"
#include "finder/door_config.h"
#include "finder/door_io.h"
#include "finder/in_archive_listing.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace zr;
using namespace zr::archive;

// Far more entries than the largest input can hold headers for: a walk that
// reaches it goes round in a loop.
constexpr std::size_t kEntryBound = 1 << 16;

void Walk(const std::vector<std::uint8_t>& bytes, std::string_view name, bool scan_sfx, bool central) {
  ArchiveReader reader;
  reader.options.ScanSelfExtract = scan_sfx;
  reader.options.ZipCentral = central;
  reader.time_zone = TimeZone{0, false};
  reader.SetOpener([&](std::string_view) { return MemorySource(bytes); });
  if (!reader.OpenArchive(name)) return;
  ArchiveEntry e;
  std::size_t n = 0;
  while (reader.NextArchiveEntry(e)) {
    if (e.Name.size() > kMaxEntryName) fuzz::Broken("a member name over its limit", e.Name);
    if (e.Path.size() > kMaxEntryPath) fuzz::Broken("a member path over its limit", e.Path);
    if (e.Extra.size() > kMaxEntryField || e.Comment.size() > kMaxEntryField) {
      fuzz::Broken("a member field over its limit");
    }
    if (++n > kEntryBound) fuzz::Broken("the walk did not end");
  }
  reader.CloseArchive();
}

// The door's listing of the archive's members under its entry.
void Show(const std::vector<std::uint8_t>& bytes, std::string_view name) {
  finder::DoorConfig cfg;
  fuzz::QuietLocal local;
  finder::Door door{cfg, nullptr, &local};
  door.st.LocalMode = true;
  door.st.MorePrompt = false;
  door.st.IncludeInArc = true;
  door.st.EntryShown = true;
  door.st.CurrentFileName = std::string(name);
  door.st.ArchiveFileName = std::string(name);
  door.st.ContinuationIndent = "     ";
  AreaPathRecord area;
  area.SetFilesPath("C:\\FILES\\");
  area.SetAreaSecurity(10);
  ArchiveReader reader;
  reader.time_zone = TimeZone{0, false};
  reader.SetOpener([&](std::string_view) { return MemorySource(bytes); });
  finder::ShowArchiveMembers(door, area, reader);
  std::string plain;
  for (char c : local.shown) {
    if (c != '\r' && c != '\n') plain += c;
  }
  if (fuzz::HasControl(plain)) fuzz::Broken("a control byte in the member lines", local.shown);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  // Recognised by contents (a self-extractor scanned for), and the two
  // kinds taken by their extension alone.
  Walk(bytes, "TEST.EXE", true, true);
  Walk(bytes, "TEST.ZIP", false, false);
  Walk(bytes, "TEST.DWC", false, true);
  Walk(bytes, "TEST.LBR", false, true);
  Show(bytes, "TEST.ZIP");
  Show(bytes, "TEST.LBR");
  return 0;
}
