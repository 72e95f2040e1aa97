// Rewriting the FILES.BBS of every area with raised counters.
#include "counter/counter_update.h"

#include <algorithm>

#include "common/area_records.h"
#include "counter/listing_lines.h"
#include "counter/listing_rewrite.h"
#include "counter/log_reader.h"
#include "platform/blanks.h"
#include "platform/dos_path.h"
#include "platform/file_errors.h"
#include "platform/file_ops.h"
#include "platform/flush_plan.h"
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
  pending.bbs_host = ResolveDosPath(bbs).host;
  if (!s.no_files_bak) pending.bak_host = ResolveDosPath(dir + "FILES.BAK").host;
  pending.listing = made;
  pending.record = recording;
  return AreaStep{AreaEnd{}, std::move(pending)};
}

std::vector<AreaEnd> PlaceAreas(std::span<AreaStep> batch, RunJournal* journal) {
  std::vector<AreaEnd> ends;
  ends.reserve(batch.size());
  std::vector<JournalArea> records;
  std::size_t pending = 0;
  for (const AreaStep& step : batch) {
    if (!step.pending) continue;
    ++pending;
    const PendingArea& p = *step.pending;
    if (p.record) records.push_back(JournalArea{p.number, p.bbs_path, p.listing});
  }
  // No listing of the batch is placed: its areas' ends up to here, then
  // the one that ends the run.
  const auto records_failed = [&] {
    for (const AreaStep& step : batch) {
      if (step.pending) {
        DropNewListing(step.pending->dir + "FILES.ZRT");
      } else {
        ends.push_back(step.end);
      }
    }
    ends.push_back(AreaEnd::Fatal(kSavePointWriteError));
    return ends;
  };
  const bool recording = !records.empty();
  if (recording && (journal == nullptr || !journal->Append(records))) return records_failed();

  // Every new listing and the records durable, before any takes its place.
  FlushPlan data;
  if (pending != 0) {
    for (const AreaStep& step : batch) {
      if (step.pending) data.Add(step.pending->zrt_host);
    }
    if (recording) data.Add(journal->host_path());
  }
  const std::vector<int> flushed = pending != 0 ? data.Flush() : std::vector<int>{};
  if (recording && flushed.back() != 0) {
    journal->MarkFailed();
    return records_failed();
  }

  // The old listing keeps its name until the new one takes it over.
  DeferredFlush dirs;
  std::size_t k = 0;
  for (const AreaStep& step : batch) {
    if (!step.pending) {
      ends.push_back(step.end);
      continue;
    }
    const PendingArea& p = *step.pending;
    IoStatus();
    ReplaceResult placed = ReplaceResult::kFailed;
    if (const int err = flushed[k++]; err != 0) {
      SetIoResultForPath(err, p.zrt_host);
    } else {
      placed = ReplaceHostFile(p.zrt_host, p.bbs_host, p.bak_host, &dirs);
    }
    const std::uint16_t place_status = IoStatus();
    if (placed != ReplaceResult::kReplaced) {
      DropNewListing(p.dir + "FILES.ZRT");
      ends.push_back(WriteFailure(p.dir, "FILES.ZRT could not be put in place", place_status));
    } else {
      ends.push_back(AreaEnd{});
    }
  }

  // The renames durable (the save points move after this).
  std::sort(dirs.dirs.begin(), dirs.dirs.end());
  dirs.dirs.erase(std::unique(dirs.dirs.begin(), dirs.dirs.end()), dirs.dirs.end());
  FlushPlan entries;
  for (const std::string& dir : dirs.dirs) entries.Add(dir);
  if (entries.size() != 0) entries.Flush();  // as before, a directory that cannot be flushed is passed over
  return ends;
}

AreaEnd UpdateArea(const AreaPathRecord& area, const UpdateSettings& s, const DownloadMatcher& matcher,
                   RunJournal* journal, std::uint32_t number) {
  AreaStep step = RewriteArea(area, s, matcher, journal, number);
  return PlaceAreas(std::span<AreaStep>(&step, 1), journal).front();
}

std::optional<std::string> UpdateAllAreas(const UpdateSettings& s, const DownloadMatcher& matcher,
                                          WorkArea& screen, RunJournal* journal) {
  screen.Put(kUpdateRow, 3, kUpdateTitle, kFrameColour);
  screen.Put(kUpdateRow, kAreaCol, "N/A", kValueColour);

  AreaRecordReader reader;
  if (!reader.Open(AreaPathFileName(s.database_dir))) return std::string(kAreaPathFileMissing);
  std::vector<AreaStep> batch;
  std::vector<FileId> waiting;  // the directories and listings the batch replaces
  // Places the batch: the message that ends the run, if one does.
  const auto place = [&]() -> std::optional<std::string> {
    const std::vector<AreaEnd> ends = PlaceAreas(batch, journal);
    batch.clear();
    waiting.clear();
    return Report(ends, screen, journal);
  };
  // The run ends: the areas before it are put in place first.
  const auto end_with = [&](std::optional<std::string> message) {
    std::optional<std::string> fatal = place();
    reader.Close();
    return fatal ? fatal : message;
  };
  const auto waits = [&](const std::optional<FileId>& id) {
    return id && std::find(waiting.begin(), waiting.end(), *id) != waiting.end();
  };
  AreaPathRecord area;
  for (;;) {
    AreaRecordReader::Step step = reader.Next(area);
    if (step == AreaRecordReader::Step::End) {
      if (auto fatal = place()) return end_with(fatal);
      if (reader.partial_tail()) screen.Message(kAreaPathFilePartialTail, kWarningAttr);
      break;
    }
    if (step == AreaRecordReader::Step::Error) return end_with(std::string(kAreaPathFileMissing));
    const std::string shown = FitWidth(area.BbsPath(), kAreaShown);
    screen.Put(kUpdateRow, kAreaCol, shown, kValueColour);
    // The next area's directory is read while this one is rewritten.
    if (AreaPathRecord next; reader.Peek(next)) ReadDirectoryAhead(EndingInBackslash(next.BbsPath()));
    // An area whose listing a waiting one replaces (two records naming one
    // directory, a directory spelled two ways, a listing linked into
    // another area) reads the listing put in place.
    const std::string dir = EndingInBackslash(area.BbsPath());
    const std::optional<FileId> dir_id = FileIdOf(dir);
    const std::optional<FileId> bbs_id = FileIdOf(dir + "FILES.BBS");
    if (batch.size() >= kMaxPendingAreas || waits(dir_id) || waits(bbs_id)) {
      if (auto fatal = place()) return end_with(fatal);
    }
    AreaStep rewritten = RewriteArea(area, s, matcher, journal, reader.AreaNumber());
    if (rewritten.end.kind == AreaEnd::Kind::Fatal) return end_with(rewritten.end.message);
    if (rewritten.pending) {
      if (dir_id) waiting.push_back(*dir_id);
      if (bbs_id) waiting.push_back(*bbs_id);
    }
    batch.push_back(std::move(rewritten));
  }
  reader.Close();
  return std::nullopt;
}

}  // namespace zr::counter
