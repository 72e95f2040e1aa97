// Rewriting the FILES.BBS of every area with raised counters.
#include "counter/counter_update.h"

#include "common/area_records.h"
#include "counter/listing_lines.h"
#include "counter/listing_rewrite.h"
#include "counter/log_reader.h"
#include "platform/blanks.h"
#include "platform/dos_path.h"
#include "platform/file_ops.h"
#include "platform/io_status.h"
#include "platform/text_file.h"

namespace zr::counter {
namespace {

constexpr std::string_view kUpdateTitle = "Updating FILES.BBS                  Area     : ";

// Disk full (or over quota): the failure no other area escapes.
bool DiskFull(std::uint16_t status) { return (status & 0xFF) == kIoDiskWrite; }

// A device failure (an I/O error, a drive not ready) or a full disk, unlike
// a refusal (access denied, write protection), may not be met again by a
// later run.
bool MayPass(std::uint16_t status) {
  const std::uint8_t device = static_cast<std::uint8_t>(status >> 8);
  return device == kDevGeneralFailure || device == kDevNotReady || DiskFull(status);
}

// Passed over on a failure to write or place the new listing.
AreaEnd WriteFailure(std::string_view dir, std::string_view why, std::uint16_t status) {
  return MayPass(status) ? AreaEnd::WriteFailed(dir, why) : AreaEnd::PassedOver(dir, why);
}

// A new listing that will not be used goes, so that the next run does not
// find it beside the old one.
void DropNewListing(const std::string& zrt) {
  IoStatus();
  EraseFile(zrt);
  IoStatus();
}

// Names the areas of a batch that were passed over; the message that ends
// the run, if one did.
std::optional<std::string> Report(const std::vector<AreaEnd>& ends, WorkArea& screen, RunJournal* journal) {
  for (const AreaEnd& end : ends) {
    if (end.kind == AreaEnd::Kind::Fatal) return end.message;
    if (end.kind == AreaEnd::Kind::PassedOver) {
      screen.Message(end.message, kErrorAttr);
      screen.MarkIncomplete();
      if (end.retry && journal != nullptr) journal->MarkRetry();
    }
  }
  return std::nullopt;
}

}  // namespace

AreaStep RewriteArea(const AreaPathRecord& area, const UpdateSettings& s, const DownloadMatcher& matcher,
                     RunJournal* journal, std::uint32_t number) {
  const auto ended = [](AreaEnd end) { return AreaStep{std::move(end), std::nullopt}; };
  const std::string dir = EndingInBackslash(area.BbsPath());
  const std::string bbs = dir + "FILES.BBS";
  const std::string zrt = dir + "FILES.ZRT";
  // An empty FilesPath: the files lie beside FILES.BBS.
  const std::string files_path = area.FilesPath().empty() ? dir : area.FilesPath();
  const bool drop_missing = !area.UpdateFilesBbs() && s.remove_cdrom_missing;

  // Put in place by the run that was cut short: counted already.
  if (journal != nullptr && journal->InPlace(number, area.BbsPath(), bbs)) return ended(AreaEnd{});

  // Read whole: a long line must come back whole in the new listing.
  ListingReader in;
  IoStatus();
  in.Open(bbs);
  if (IoStatus() != 0) return ended(AreaEnd{});  // no listing: the area stays as it is

  // A CD-ROM that is not mounted is not a disk without files: dropping
  // every entry would empty the listing, and FILES.BAK after the next run.
  if (drop_missing) {
    const std::string files_dir = WithBackslash(files_path);
    if (!DirectoryExists(files_dir) || !CanRead(files_dir)) {
      IoStatus();
      return ended(AreaEnd::PassedOver(dir, "files directory " + files_path + " not readable"));
    }
  }

  TextWriter out;
  IoStatus();
  out.Create(zrt);
  if (std::uint16_t status = IoStatus(); status != 0) {
    if (DiskFull(status)) return ended(AreaEnd::Fatal(kFilesZrtWriteError));
    return ended(WriteFailure(dir, "unable to write FILES.ZRT", status));
  }

  AreaRewrite rewrite;
  rewrite.settings = &s.files_bbs;
  rewrite.matcher = &matcher;
  rewrite.files_path = files_path;
  rewrite.drop_missing = drop_missing;
  rewrite.file_exists = [](const std::string& p) { return CanRead(p); };

  PieceSource source = PiecesOf(in);
  // A write that fails, in the line itself or in the buffer it drains,
  // shows in the status of that line; the rest shows at the close.
  // The journal records the new listing by its size and hash, taken from
  // the bytes as they are written: of an area whose counters may rise (one
  // that can count nothing is done again after a cut, to the same end).
  std::uint16_t write_status = 0;
  ContentHash digest;
  const bool recording = journal != nullptr && journal->MayCount(WithBackslash(files_path));
  const bool hashing = recording || (journal != nullptr && journal->resuming());
  LineSink sink = [&out, &write_status, &digest, hashing](std::string_view line) {
    IoStatus();
    out.WriteLine(line);
    write_status = IoStatus();
    if (hashing) {
      digest.Add(line);
      digest.Add(std::string_view("\r\n"));
    }
    return write_status == 0;
  };
  TextSink text_sink = [&out, &write_status, &digest, hashing](std::string_view text) {
    IoStatus();
    out.Write(text);
    write_status = IoStatus();
    if (hashing) digest.Add(text);
    return write_status == 0;
  };
  RewriteResult r = RewriteListing(source, sink, text_sink, rewrite);
  in.Close();
  IoStatus();
  if (r == RewriteResult::Done) {
    // A failure to close the new listing is a failure to write it.
    out.Close();
    write_status = IoStatus();
    if (write_status != 0) r = RewriteResult::WriteError;
  }
  if (r == RewriteResult::WriteError && DiskFull(write_status)) {
    // No other area would fare better: the run ends, the part written
    // stays beside the untouched listing.
    return ended(AreaEnd::Fatal(kFilesZrtWriteError));
  }
  if (r != RewriteResult::Done) {
    out.Close();
    DropNewListing(zrt);
    if (r == RewriteResult::ReadError) return ended(AreaEnd::PassedOver(dir, "unable to read FILES.BBS"));
    return ended(WriteFailure(dir, "unable to write FILES.ZRT", write_status));
  }

  const ListingDigest made{digest.size(), digest.Value()};
  // Finishing a cut run: a listing that comes out as it already is (an area
  // the cut run did that counts nothing) stays, and so does its FILES.BAK.
  if (journal != nullptr && journal->resuming() && DigestOfFile(bbs) == made) {
    DropNewListing(zrt);
    return ended(AreaEnd{});
  }
  PendingArea pending;
  pending.number = number;
  pending.bbs_path = area.BbsPath();
  pending.dir = dir;
  pending.zrt_host = out.host_path();
  pending.listing = made;
  pending.record = recording;
  return AreaStep{AreaEnd{}, std::move(pending)};
}

std::vector<AreaEnd> PlaceAreas(std::span<AreaStep> batch, const UpdateSettings& s, RunJournal* journal) {
  std::vector<AreaEnd> ends;
  ends.reserve(batch.size());
  for (std::size_t i = 0; i < batch.size(); ++i) {
    AreaStep& step = batch[i];
    if (!step.pending) {
      ends.push_back(step.end);
      continue;
    }
    const PendingArea& p = *step.pending;
    const std::string zrt = p.dir + "FILES.ZRT";
    if (p.record && (journal == nullptr || !journal->Record(JournalArea{p.number, p.bbs_path, p.listing}))) {
      for (std::size_t j = i; j < batch.size(); ++j) {
        if (batch[j].pending) DropNewListing(batch[j].pending->dir + "FILES.ZRT");
      }
      ends.push_back(AreaEnd::Fatal(kSavePointWriteError));
      return ends;
    }
    // The old listing keeps its name until the new one takes it over.
    IoStatus();
    const std::string bak = s.no_files_bak ? std::string() : p.dir + "FILES.BAK";
    const ReplaceResult placed = ReplaceFile(zrt, p.dir + "FILES.BBS", bak);
    const std::uint16_t place_status = IoStatus();
    if (placed != ReplaceResult::kReplaced) {
      DropNewListing(zrt);
      ends.push_back(WriteFailure(p.dir, "FILES.ZRT could not be put in place", place_status));
    } else {
      ends.push_back(AreaEnd{});
    }
  }
  return ends;
}

AreaEnd UpdateArea(const AreaPathRecord& area, const UpdateSettings& s, const DownloadMatcher& matcher,
                   RunJournal* journal, std::uint32_t number) {
  AreaStep step = RewriteArea(area, s, matcher, journal, number);
  return PlaceAreas(std::span<AreaStep>(&step, 1), s, journal).front();
}

std::optional<std::string> UpdateAllAreas(const UpdateSettings& s, const DownloadMatcher& matcher,
                                          WorkArea& screen, RunJournal* journal) {
  screen.Put(kUpdateRow, 3, kUpdateTitle, kFrameColour);
  screen.Put(kUpdateRow, kAreaCol, "N/A", kValueColour);

  AreaRecordReader reader;
  if (!reader.Open(AreaPathFileName(s.database_dir))) return std::string(kAreaPathFileMissing);
  AreaPathRecord area;
  for (;;) {
    AreaRecordReader::Step step = reader.Next(area);
    if (step == AreaRecordReader::Step::End) {
      if (reader.partial_tail()) screen.Message(kAreaPathFilePartialTail, kWarningAttr);
      break;
    }
    if (step == AreaRecordReader::Step::Error) {
      reader.Close();
      return std::string(kAreaPathFileMissing);
    }
    const std::string shown = FitWidth(area.BbsPath(), kAreaShown);
    screen.Put(kUpdateRow, kAreaCol, shown, kValueColour);
    // The next area's directory is read while this one is rewritten.
    if (AreaPathRecord next; reader.Peek(next)) ReadDirectoryAhead(EndingInBackslash(next.BbsPath()));
    AreaStep rewritten = RewriteArea(area, s, matcher, journal, reader.AreaNumber());
    if (auto fatal = Report(PlaceAreas(std::span<AreaStep>(&rewritten, 1), s, journal), screen, journal)) {
      reader.Close();
      return fatal;
    }
  }
  reader.Close();
  return std::nullopt;
}

}  // namespace zr::counter
