// Rewriting the FILES.BBS of every area with raised counters.
#include "counter/counter_update.h"

#include "common/area_records.h"
#include "counter/listing_lines.h"
#include "counter/listing_rewrite.h"
#include "platform/blanks.h"
#include "platform/dos_path.h"
#include "platform/file_ops.h"
#include "platform/io_status.h"
#include "platform/text_file.h"

namespace zr::counter {
namespace {

constexpr std::string_view kUpdateTitle = "Updating FILES.BBS                  Area     : ";

}  // namespace

std::optional<std::string> UpdateArea(const AreaPathRecord& area, const UpdateSettings& s,
                                      const DownloadMatcher& matcher) {
  const std::string dir = EndingInBackslash(area.BbsPath());
  const std::string bbs = dir + "FILES.BBS";
  const std::string zrt = dir + "FILES.ZRT";
  const std::string bak = dir + "FILES.BAK";

  // Read whole: a long line must come back whole in the new listing.
  ListingReader in;
  IoStatus();
  in.Open(bbs);
  if (IoStatus() != 0) return std::nullopt;  // no listing: the area stays as it is

  TextWriter out;
  IoStatus();
  out.Create(zrt);
  if (IoStatus() != 0) return std::string(kFilesZrtWriteError);

  AreaRewrite rewrite;
  rewrite.settings = &s.files_bbs;
  rewrite.matcher = &matcher;
  rewrite.files_path = area.FilesPath();
  rewrite.drop_missing = !area.UpdateFilesBbs() && s.remove_cdrom_missing;
  rewrite.file_exists = [](const std::string& p) { return CanRead(p); };

  PieceSource source = PiecesOf(in);
  // A write that fails, in the line itself or in the buffer it drains,
  // shows in the status of that line; the rest shows at the close.
  LineSink sink = [&out](std::string_view line) {
    IoStatus();
    out.WriteLine(line);
    return IoStatus() == 0;
  };
  TextSink text_sink = [&out](std::string_view text) {
    IoStatus();
    out.Write(text);
    return IoStatus() == 0;
  };
  RewriteResult r = RewriteListing(source, sink, text_sink, rewrite);
  in.Close();
  IoStatus();
  if (r == RewriteResult::ReadError) return std::string(kFilesBbsReadError);
  if (r == RewriteResult::WriteError) return std::string(kFilesZrtWriteError);
  // A failure to close the new listing is a failure to write it.
  IoStatus();
  out.Close();
  if (IoStatus() != 0) return std::string(kFilesZrtWriteError);

  // The old listing keeps its name until the new one takes it over; a step
  // that fails leaves FILES.ZRT beside the untouched FILES.BBS, silently.
  IoStatus();
  ReplaceFile(zrt, bbs, s.no_files_bak ? std::string_view{} : std::string_view{bak});
  IoStatus();
  return std::nullopt;
}

std::optional<std::string> UpdateAllAreas(const UpdateSettings& s, const DownloadMatcher& matcher,
                                          WorkArea& screen) {
  screen.Put(kUpdateRow, 3, kUpdateTitle, kFrameColour);
  screen.Put(kUpdateRow, kAreaCol, "N/A", kValueColour);

  AreaRecordReader reader;
  if (!reader.Open(AreaPathFileName(s.database_dir))) return std::string(kAreaFileMissing);
  AreaPathRecord area;
  for (;;) {
    AreaRecordReader::Step step = reader.Next(area);
    if (step == AreaRecordReader::Step::End) break;
    if (step == AreaRecordReader::Step::Error) {
      reader.Close();
      return std::string(kAreaFileMissing);
    }
    const std::string shown = FitWidth(area.BbsPath(), kAreaShown);
    screen.Put(kUpdateRow, kAreaCol, shown, kValueColour);
    if (auto error = UpdateArea(area, s, matcher)) {
      reader.Close();
      return error;
    }
  }
  reader.Close();
  return std::nullopt;
}

}  // namespace zr::counter
