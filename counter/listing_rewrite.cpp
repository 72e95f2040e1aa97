// The line-by-line rewrite of a FILES.BBS listing with raised counters.
#include "counter/listing_rewrite.h"

#include "common/files_counter.h"

namespace zr::counter {

std::string FilesDirectory(std::string_view files_path) {
  std::string dir(files_path);
  if (!dir.empty() && dir.back() != '\\' && dir.back() != ':') dir.push_back('\\');
  return dir;
}

std::string FullFilePath(std::string_view files_dir, std::string_view file_name) {
  std::string full(files_dir);
  full.append(file_name);
  if (full.size() > kFullPathMax) full.resize(kFullPathMax);
  return full;
}

RewriteResult RewriteListing(const LineSource& source, const LineSink& sink, const AreaRewrite& area) {
  const std::string files_dir = FilesDirectory(area.files_path);
  // "+" lines are dropped while this is set: at the start of the listing,
  // where they follow no file line, and after a dropped file line.
  bool dropping = true;
  std::string line;
  for (;;) {
    LineRead r = source(line);
    if (r == LineRead::End) return RewriteResult::Done;
    if (r == LineRead::Error) return RewriteResult::ReadError;
    switch (ClassifyCounterLine(line)) {
      case CounterLineClass::Empty:
        if (!sink("")) return RewriteResult::WriteError;
        break;
      case CounterLineClass::Continuation:
        if (!dropping && !sink(NormaliseContinuationLine(line))) return RewriteResult::WriteError;
        break;
      case CounterLineClass::Free:
        if (!sink(line)) return RewriteResult::WriteError;
        break;
      case CounterLineClass::File: {
        FileLineParts parts = SplitFileLine(line);
        std::string full = FullFilePath(files_dir, parts.file_name);
        if (area.drop_missing && !(area.file_exists && area.file_exists(full))) {
          dropping = true;
          break;
        }
        dropping = false;
        FilesCounter old = ReadFilesCounter(parts.comment, *area.settings);
        std::uint32_t count = std::uint32_t{old.count} + area.matcher->Matches(full);
        for (const std::string& out : ComposeFileLine(parts.file_name, count, old.description, *area.settings)) {
          if (!sink(out)) return RewriteResult::WriteError;
        }
        break;
      }
    }
  }
}

}  // namespace zr::counter
