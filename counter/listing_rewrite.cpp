// The line-by-line rewrite of a FILES.BBS listing with raised counters.
#include "counter/listing_rewrite.h"

#include "common/files_counter.h"
#include "platform/blanks.h"
#include "platform/dos_path.h"

namespace zr::counter {

void MakeFullFilePath(std::string_view files_dir, std::string_view file_name, std::string& full) {
  full.assign(files_dir);
  full.append(file_name);
  if (full.size() > kFullPathMax) full.resize(kFullPathMax);
}

std::string FullFilePath(std::string_view files_dir, std::string_view file_name) {
  std::string full;
  MakeFullFilePath(files_dir, file_name, full);
  return full;
}

std::string_view TidyInOneLine(std::string_view line, std::string& room) {
  if (!IsPlusContinuation(line)) return {};
  const std::size_t mark = line[0] == '+' ? 1 : 2;
  const std::string_view text = TrimLeft(line.substr(mark));
  if (mark + text.size() > kMaxLineLength) return {};
  // Tidy already: the line itself.
  if (mark + text.size() == line.size()) return line;
  room.assign(line.substr(0, mark)).append(text);
  return room;
}

std::vector<std::string> TidyContinuationLine(std::string_view line) {
  std::string tidy = NormaliseContinuationLine(line);
  if (tidy.size() <= kMaxLineLength) return {tidy};
  const std::size_t mark = tidy[0] == '+' ? 1 : 2;
  const std::string style = tidy.substr(0, mark);
  std::vector<std::string> out;
  std::string rest = tidy.substr(mark);
  // Each cut takes at least one character, so the loop ends.
  while (style.size() + rest.size() > kMaxLineLength) {
    WrapCut cut = WrapAt(rest, kMaxLineLength - style.size());
    out.push_back(style + cut.first);
    rest = std::move(cut.rest);
  }
  if (!rest.empty()) out.push_back(style + rest);
  return out;
}

namespace {

// The rewrite itself, over a source that gives each line or piece as a view
// (valid until its next call): source(text, more), sink(line) and
// text_sink(text) as RewriteListing takes them, called directly.
template <class Source, class Sink, class PieceSink>
RewriteResult RewriteLines(Source& source, Sink& sink, PieceSink& text_sink, const AreaRewrite& area) {
  const std::string files_dir = WithBackslash(area.files_path);
  // What becomes of a "+" line: one that does not follow a file line (or
  // its "+" lines) is decoration, such as the top of a +----+ box, and is
  // copied unchanged, as the door shows it as a text line; one that follows
  // a kept file line is tidied; one that follows a dropped file line goes
  // with it.
  enum class PlusLines { kCopy, kTidy, kDrop };
  PlusLines plus = PlusLines::kCopy;
  // Kept for the whole listing, so that a line takes no new room.
  std::string_view line;
  std::string full, tidy;
  FilesCounter old;
  std::vector<std::string> composed;
  const SettledLineTest settled(*area.settings);
  const DownloadMatcher::InDirectory in_dir = area.matcher->ForDirectory(files_dir);
  for (;;) {
    bool more = false;
    LineRead r = source(line, more);
    if (r == LineRead::End) return RewriteResult::Done;
    if (r == LineRead::Error) return RewriteResult::ReadError;
    if (more) {
      plus = PlusLines::kCopy;
      // Beyond the bound: copied through piece by piece, whatever it holds.
      while (more) {
        if (!text_sink(line)) return RewriteResult::WriteError;
        r = source(line, more);
        if (r == LineRead::Error) return RewriteResult::ReadError;
        if (r == LineRead::End) break;
      }
      if (r == LineRead::Line && !text_sink(line)) return RewriteResult::WriteError;
      if (!sink("")) return RewriteResult::WriteError;
      if (r == LineRead::End) return RewriteResult::Done;
      continue;
    }
    switch (ClassifyCounterLine(line)) {
      case CounterLineClass::Empty:
        plus = PlusLines::kCopy;
        if (!sink("")) return RewriteResult::WriteError;
        break;
      case CounterLineClass::Continuation:
        if (plus == PlusLines::kDrop) break;
        if (plus == PlusLines::kCopy) {
          if (!sink(line)) return RewriteResult::WriteError;
          break;
        }
        if (area.copy_settled_lines) {
          if (const std::string_view one = TidyInOneLine(line, tidy); !one.empty()) {
            if (!sink(one)) return RewriteResult::WriteError;
            break;
          }
        }
        for (const std::string& out : TidyContinuationLine(line)) {
          if (!sink(out)) return RewriteResult::WriteError;
        }
        break;
      case CounterLineClass::Free:
        plus = PlusLines::kCopy;
        if (!sink(line)) return RewriteResult::WriteError;
        break;
      case CounterLineClass::File: {
        // The usual line stands as it would be written again: when its
        // file was not downloaded, it is copied as it stands.
        const std::string_view settled_name = area.copy_settled_lines ? settled.NameOf(line) : std::string_view{};
        if (!settled_name.empty() && !area.drop_missing && files_dir.size() + settled_name.size() <= kFullPathMax &&
            in_dir.Matches(settled_name) == 0) {
          plus = PlusLines::kTidy;
          if (!sink(line)) return RewriteResult::WriteError;
          break;
        }
        const FileLineParts parts = SplitFileLine(line);
        MakeFullFilePath(files_dir, parts.file_name, full);
        if (area.drop_missing && !(area.file_exists && area.file_exists(full))) {
          plus = PlusLines::kDrop;
          break;
        }
        plus = PlusLines::kTidy;
        const std::uint32_t added = area.matcher->Matches(full);
        if (!settled_name.empty() && added == 0) {
          if (!sink(line)) return RewriteResult::WriteError;
          break;
        }
        ReadFilesCounter(parts.comment, *area.settings, old);
        const std::uint32_t count = RaisedCount(old.count, added);
        const std::size_t n = ComposeFileLine(parts.file_name, count, old.description, *area.settings, composed);
        for (std::size_t i = 0; i < n; ++i) {
          if (!sink(composed[i])) return RewriteResult::WriteError;
        }
        break;
      }
    }
  }
}

}  // namespace

RewriteResult RewriteListing(const LineSource& source, const LineSink& sink, const AreaRewrite& area) {
  PieceSource pieces = [&source](std::string& text, bool& more) {
    more = false;
    return source(text);
  };
  TextSink no_pieces = [](std::string_view) { return false; };
  return RewriteListing(pieces, sink, no_pieces, area);
}

RewriteResult RewriteListing(const PieceSource& source, const LineSink& sink, const TextSink& text_sink,
                             const AreaRewrite& area) {
  std::string room;
  auto pieces = [&source, &room](std::string_view& text, bool& more) {
    const LineRead r = source(room, more);
    text = room;
    return r;
  };
  return RewriteLines(pieces, sink, text_sink, area);
}

RewriteResult RewriteListingInto(ListingReader& in, std::string& out, std::size_t out_max, const AreaRewrite& area) {
  // Lines that come out as they went in (most of a listing) are copied
  // from the listing's bytes in runs: a line that is the reader's view of
  // its bytes, followed there by CR LF, gives those bytes again.
  const std::string_view bytes = in.MemoryBytes();
  const char* const bytes_end = bytes.data() + bytes.size();
  const char* run = nullptr;      // the run of the listing's bytes not yet copied
  const char* run_end = nullptr;
  auto made = [&] { return out.size() + static_cast<std::size_t>(run_end - run); };
  auto copy_run = [&] {
    out.append(run, run_end);
    run = run_end = nullptr;
  };
  std::string room;
  auto pieces = [&in, &room](std::string_view& text, bool& more) { return in.NextView(text, room, more); };
  auto sink = [&](std::string_view line) {
    if (made() + line.size() + 2 > out_max) return false;
    const char* const at = line.data();
    const bool of_bytes = !bytes.empty() && !std::less<const char*>()(at, bytes.data()) &&
                          std::less<const char*>()(at, bytes_end) &&
                          static_cast<std::size_t>(bytes_end - at) >= line.size() + 2 && at[line.size()] == '\r' &&
                          at[line.size() + 1] == '\n';
    if (of_bytes) {
      if (at != run_end) {
        if (run != nullptr) copy_run();
        run = at;
      }
      run_end = at + line.size() + 2;
      return true;
    }
    if (run != nullptr) copy_run();
    out.append(line);
    out.append("\r\n");
    return true;
  };
  auto text_sink = [&](std::string_view text) {
    if (made() + text.size() > out_max) return false;
    if (run != nullptr) copy_run();
    out.append(text);
    return true;
  };
  const RewriteResult r = RewriteLines(pieces, sink, text_sink, area);
  if (run != nullptr) copy_run();
  return r;
}

}  // namespace zr::counter
