// FILES.BBS over any bytes, read as the door and the counter read it: the
// item reader takes every line once, within the bounds of an entry, and
// the names and descriptions the door lists of the area hold no control
// byte but the line ends (for a caller without ANSI).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/area_records.h"
#include "common/files_bbs.h"
#include "finder/area_scan.h"
#include "finder/door_config.h"
#include "finder/door_io.h"
#include "fuzz/fuzz_support.h"
#include "platform/text_file.h"

namespace {

using namespace zr;

void ReadItems(const std::string& path, std::size_t size, const FilesBbsSettings& s) {
  TextReader in;
  if (!in.OpenHost(path)) fuzz::Broken("FILES.BBS does not open");
  LineSource lines = LinesOf(in);
  // Each item takes at least one line; a line is at least one byte, the
  // last one aside.
  std::size_t lines_read = 0;
  LineSource counted = [&](std::string& line) {
    LineRead r = lines(line);
    if (r == LineRead::Line) {
      ++lines_read;
      if (line.size() > kMaxLineLength) fuzz::Broken("a line over its limit");
    }
    return r;
  };
  FilesBbsItemReader reader(s);
  std::size_t items = 0;
  while (true) {
    std::optional<LineKind> kind = reader.ReadFilesBbsItem(counted);
    if (!kind) fuzz::Broken("a read error on a readable file");
    if (*kind == LineKind::EndOfList) break;
    if (reader.EntryLineCount() > kMaxEntryLines) fuzz::Broken("an entry over its line limit");
    if (++items > size + 1) fuzz::Broken("the items did not end");
  }
  if (lines_read > size + 1) fuzz::Broken("more lines than bytes");
  in.Close();
}

// The door's listing of the area: each item shown as the area scan shows
// it (the in-archive listing has its own target).
void ListArea(const std::string& path, bool long_comments) {
  finder::DoorConfig cfg;
  fuzz::QuietLocal local;
  finder::Door door{cfg, nullptr, &local};
  door.st.LocalMode = true;
  door.st.MorePrompt = false;
  door.st.AllAreas = false;
  door.st.LongComments = long_comments;
  finder::AreaScanner scanner(door);
  AreaPathRecord area;
  area.SetFilesPath("C:\\");
  area.SetBbsPath("C:\\");
  scanner.SetArea(area);
  TextReader in;
  if (!in.OpenHost(path)) fuzz::Broken("FILES.BBS does not open");
  FilesBbsItemReader reader(cfg.FilesBbs);
  // What the file entries showed: names and descriptions.
  std::string plain;
  const LineSource source = LinesOf(in);
  while (true) {
    std::optional<LineKind> kind = reader.ReadFilesBbsItem(source);
    if (!kind) fuzz::Broken("a read error on a readable file");
    if (*kind == LineKind::EndOfList) break;
    scanner.SetEntry(reader.EntryLines());
    if (*kind == LineKind::FileEntry) {
      const std::size_t from = local.shown.size();
      scanner.ShowFileEntry();
      scanner.ShowContinuation();
      for (char c : std::string_view(local.shown).substr(from)) {
        if (c != '\r' && c != '\n') plain += c;
      }
    } else if (*kind == LineKind::TextLine) {
      // The sysop's own decoration and art go out as they stand.
      scanner.ShowTextLine();
    }
  }
  in.Close();
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(plain[i]);
    if (c < 0x20 || c == 0x7F) {
      fuzz::Broken("a control byte in the listing",
                   std::string_view(plain).substr(i < 40 ? 0 : i - 40, 60));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::WriteScratch("FILES.BBS", data, size);
  FilesBbsSettings plain;
  ReadItems(path, size, plain);
  FilesBbsSettings other;
  other.zrl_lists = false;
  other.sort_aware = false;
  other.exclude_marks = false;
  other.max_comment_len = 0;
  ReadItems(path, size, other);
  ListArea(path, false);
  ListArea(path, true);
  return 0;
}
