// Rewriting the FILES.BBS of every area with raised counters.
#include "counter/counter_update.h"

#include <algorithm>

#include "common/area_records.h"
#include "counter/area_pipeline.h"
#include "counter/listing_lines.h"
#include "counter/listing_rewrite.h"
#include "counter/log_reader.h"
#include "counter/worker_pool.h"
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

namespace {

// The files of one area's rewrite.
struct AreaFiles {
  std::string dir;  // BbsPath ending in a backslash
  std::string bbs, zrt;
  std::string files_path;  // an empty FilesPath: the files lie beside FILES.BBS
  bool drop_missing = false;
  bool keep_bak = true;  // the old listing is kept as FILES.BAK

  AreaFiles(const AreaPathRecord& area, const UpdateSettings& s)
      : dir(EndingInBackslash(area.BbsPath())),
        bbs(dir + "FILES.BBS"),
        zrt(dir + "FILES.ZRT"),
        files_path(area.FilesPath().empty() ? dir : area.FilesPath()),
        drop_missing(!area.UpdateFilesBbs() && s.remove_cdrom_missing),
        keep_bak(!s.no_files_bak) {}
};

AreaStep Ended(AreaEnd end) { return AreaStep{std::move(end), std::nullopt}; }

// Whether the journal takes the new listing's digest: of an area whose
// counters may rise (one that can count nothing is done again after a
// cut, to the same end), and of every area of a run that finishes a cut one.
bool Records(const AreaFiles& f, RunJournal* journal) {
  return journal != nullptr && journal->MayCount(WithBackslash(f.files_path));
}
bool Hashes(const AreaFiles& f, RunJournal* journal) {
  return Records(f, journal) || (journal != nullptr && journal->resuming());
}

// Put in place by the run that was cut short: counted already.
bool InPlaceAlready(const AreaPathRecord& area, const AreaFiles& f, RunJournal* journal, std::uint32_t number) {
  return journal != nullptr && journal->InPlace(number, area.BbsPath(), f.bbs);
}

// The end of an area whose FILES.ZRT could not be made (status says why).
AreaEnd NotCreated(std::uint16_t status, const AreaFiles& f) {
  if (DiskFull(status)) return AreaEnd::Fatal(kFilesZrtWriteError);
  return WriteFailure(f.dir, "unable to write FILES.ZRT", status);
}

// Creates FILES.ZRT; the area's end when it cannot be made.
std::optional<AreaEnd> CreateNewListing(TextWriter& out, const AreaFiles& f) {
  IoStatus();
  out.Create(f.zrt);
  const std::uint16_t status = IoStatus();
  if (status == 0) {
    // Flushed with its batch: a failure to write it back shows there. Its
    // write-back begins as it is closed, while the next areas are done.
    WatchFileSystemOf(out.host_path(), out.device());
    out.StartWriteBackAtClose();
    return std::nullopt;
  }
  return NotCreated(status, f);
}

// A write that failed ends the run on a full disk.
bool EndsTheRun(RewriteResult r, std::uint16_t write_status) {
  return r == RewriteResult::WriteError && DiskFull(write_status);
}

// The rest of a rewrite whose FILES.ZRT (zrt_host) is closed, or left open
// on a full disk: r says how the listing was read and written,
// write_status is the status of the failing write.
AreaStep EndClosedRewrite(RewriteResult r, std::uint16_t write_status, const std::string& zrt_host,
                          const AreaFiles& f, const ListingDigest& made, const AreaPathRecord& area,
                          RunJournal* journal, std::uint32_t number) {
  if (EndsTheRun(r, write_status)) {
    // No other area would fare better: the run ends, the part written
    // stays beside the untouched listing.
    return Ended(AreaEnd::Fatal(kFilesZrtWriteError));
  }
  if (r != RewriteResult::Done) {
    DropNewListing(f.zrt);
    if (r == RewriteResult::ReadError) return Ended(AreaEnd::PassedOver(f.dir, "unable to read FILES.BBS"));
    return Ended(WriteFailure(f.dir, "unable to write FILES.ZRT", write_status));
  }

  // Finishing a cut run: a listing that comes out as it already is (an area
  // the cut run did that counts nothing) stays, and so does its FILES.BAK.
  if (journal != nullptr && journal->resuming() && DigestOfFile(f.bbs) == made) {
    DropNewListing(f.zrt);
    return Ended(AreaEnd{});
  }
  PendingArea pending;
  pending.number = number;
  pending.bbs_path = area.BbsPath();
  pending.dir = f.dir;
  pending.zrt_host = zrt_host;
  // Beside the new listing: its directory is looked up once for both.
  if (f.keep_bak) {
    std::vector<std::string> hosts = ResolveNamesBeside(zrt_host, {"FILES.BBS", "FILES.BAK"});
    pending.bbs_host = std::move(hosts[0]);
    pending.bak_host = std::move(hosts[1]);
  } else {
    pending.bbs_host = std::move(ResolveNamesBeside(zrt_host, {"FILES.BBS"})[0]);
  }
  pending.listing = made;
  pending.record = Records(f, journal);
  return AreaStep{AreaEnd{}, std::move(pending)};
}

// The rest of a rewrite into out (still open; r says how the listing was
// read and written, write_status the status of the failing write).
AreaStep EndRewrite(RewriteResult r, std::uint16_t write_status, TextWriter& out, const AreaFiles& f,
                    const ListingDigest& made, const AreaPathRecord& area, RunJournal* journal,
                    std::uint32_t number) {
  if (r == RewriteResult::Done) {
    // A failure to close the new listing is a failure to write it.
    out.Close();
    write_status = IoStatus();
    if (write_status != 0) r = RewriteResult::WriteError;
  }
  if (r != RewriteResult::Done && !EndsTheRun(r, write_status)) out.Close();
  return EndClosedRewrite(r, write_status, out.host_path(), f, made, area, journal, number);
}

}  // namespace

AreaStep RewriteArea(const AreaPathRecord& area, const UpdateSettings& s, const DownloadMatcher& matcher,
                     RunJournal* journal, std::uint32_t number) {
  const AreaFiles f(area, s);
  if (InPlaceAlready(area, f, journal, number)) return Ended(AreaEnd{});

  // Read whole: a long line must come back whole in the new listing.
  ListingReader in;
  IoStatus();
  in.Open(f.bbs);
  if (IoStatus() != 0) return Ended(AreaEnd{});  // no listing: the area stays as it is

  // A CD-ROM that is not mounted is not a disk without files: dropping
  // every entry would empty the listing, and FILES.BAK after the next run.
  if (f.drop_missing) {
    const std::string files_dir = WithBackslash(f.files_path);
    if (!DirectoryExists(files_dir) || !CanRead(files_dir)) {
      IoStatus();
      return Ended(AreaEnd::PassedOver(f.dir, "files directory " + f.files_path + " not readable"));
    }
  }

  TextWriter out;
  if (auto failed = CreateNewListing(out, f)) return Ended(std::move(*failed));

  AreaRewrite rewrite;
  rewrite.settings = &s.files_bbs;
  rewrite.matcher = &matcher;
  rewrite.files_path = f.files_path;
  rewrite.drop_missing = f.drop_missing;
  rewrite.file_exists = [](const std::string& p) { return CanRead(p); };

  PieceSource source = PiecesOf(in);
  // A write that fails, in the line itself or in the buffer it drains,
  // shows in the status of that line; the rest shows at the close.
  // The journal records the new listing by its size and hash, taken from
  // the bytes as they are written.
  std::uint16_t write_status = 0;
  ContentHash digest;
  const bool hashing = Hashes(f, journal);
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
  const RewriteResult r = RewriteListing(source, sink, text_sink, rewrite);
  in.Close();
  IoStatus();
  return EndRewrite(r, write_status, out, f, ListingDigest{digest.size(), digest.Value()}, area, journal, number);
}

ListingToRewrite ReadListingToRewrite(const AreaPathRecord& area, const UpdateSettings& s,
                                      const DownloadMatcher& matcher, RunJournal* journal, std::uint32_t number,
                                      std::size_t max_bytes, std::vector<char> room, bool hand_over) {
  const AreaFiles f(area, s);
  ListingToRewrite read;
  read.bytes = std::move(room);
  // One that asks the file system about its files is rewritten where it is.
  if (f.drop_missing) return read;
  if (InPlaceAlready(area, f, journal, number)) {
    read.kind = ListingToRewrite::Kind::kEnded;
    return read;
  }
  ListingReader in;
  IoStatus();
  in.Open(f.bbs);
  if (IoStatus() != 0) {
    read.kind = ListingToRewrite::Kind::kEnded;  // no listing: the area stays as it is
    return read;
  }
  read.rewrite.settings = &s.files_bbs;
  read.rewrite.matcher = &matcher;
  read.rewrite.files_path = f.files_path;
  read.hashing = Hashes(f, journal);
  if (hand_over) {
    if (std::optional<BufferedReader::HandedOver> given = in.HandOver(max_bytes)) {
      read.kind = ListingToRewrite::Kind::kInMemory;
      read.handed = *given;
      return read;
    }
  }
  switch (in.TakeWhole(max_bytes, read.bytes)) {
    case BufferedReader::Whole::kTaken:
      read.kind = ListingToRewrite::Kind::kInMemory;
      break;
    case BufferedReader::Whole::kReadError:
      read.kind = ListingToRewrite::Kind::kReadError;
      break;
    case BufferedReader::Whole::kTooLarge:
      break;
  }
  in.Close();
  IoStatus();
  return read;
}

void ReadHandedOver(ListingToRewrite& read, std::size_t max_bytes) {
  using Kind = ListingToRewrite::Kind;
  int err = 0;  // dropped, as the read's I/O result is at the close
  const BufferedReader::Whole whole = ReadWholeHostFile(read.handed->fd, read.handed->size, max_bytes, read.bytes, err);
  read.handed.reset();
  switch (whole) {
    case BufferedReader::Whole::kTaken: read.kind = Kind::kInMemory; break;
    case BufferedReader::Whole::kReadError: read.kind = Kind::kReadError; break;
    case BufferedReader::Whole::kTooLarge: read.kind = Kind::kStream; break;
  }
}

AreaStep WriteRewrittenArea(const AreaPathRecord& area, const UpdateSettings& s, const DownloadMatcher& matcher,
                            RunJournal* journal, std::uint32_t number, const ListingToRewrite& read,
                            const MemoryRewrite* made) {
  using Kind = ListingToRewrite::Kind;
  if (read.kind == Kind::kEnded) return Ended(AreaEnd{});
  if (read.kind == Kind::kStream || (read.kind == Kind::kInMemory && (made == nullptr || !made->done))) {
    return RewriteArea(area, s, matcher, journal, number);
  }
  const AreaFiles f(area, s);
  TextWriter out;
  if (auto failed = CreateNewListing(out, f)) return Ended(std::move(*failed));
  if (read.kind == Kind::kReadError) {
    return EndRewrite(RewriteResult::ReadError, 0, out, f, ListingDigest{}, area, journal, number);
  }
  // Handed on in pieces of the size the writer drains, as the lines
  // written one by one would be.
  constexpr std::size_t kPiece = 64 * 1024;
  std::uint16_t write_status = 0;
  RewriteResult r = RewriteResult::Done;
  const std::string_view bytes = made->bytes;
  for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
    IoStatus();
    out.Write(bytes.substr(at, kPiece));
    write_status = IoStatus();
    if (write_status != 0) {
      r = RewriteResult::WriteError;
      break;
    }
  }
  return EndRewrite(r, write_status, out, f, made->digest, area, journal, number);
}

std::optional<std::string> NewListingForWorker(const AreaPathRecord& area, std::optional<dev_t> dir_dev) {
  const std::string dir = EndingInBackslash(area.BbsPath());
  const ResolvedPath zrt = ResolveDosPath(dir + "FILES.ZRT");
  if (!zrt.ok()) return std::nullopt;
  // Watched before anything is written there, as CreateNewListing does.
  const std::size_t slash = zrt.host.rfind('/');
  WatchFileSystemOf(slash == std::string::npos || slash == 0 ? std::string("/") : zrt.host.substr(0, slash), dir_dev);
  return zrt.host;
}

AreaStep EndWrittenArea(const AreaPathRecord& area, const UpdateSettings& s, const DownloadMatcher& matcher,
                        RunJournal* journal, std::uint32_t number, const ListingToRewrite& read,
                        const MemoryRewrite& made, const std::string& zrt_host, const HostWrite& written) {
  using Failed = HostWrite::Failed;
  // A FILES.ZRT there already (left by an earlier run) is written over
  // here, as the rewrite from the start would.
  if (written.failed == Failed::kExists) return WriteRewrittenArea(area, s, matcher, journal, number, read, &made);
  const AreaFiles f(area, s);
  IoStatus();
  if (written.failed == Failed::kOpen) {
    SetIoResultForPath(written.err, zrt_host);
    return Ended(NotCreated(IoStatus(), f));
  }
  NoteHostNameCreated(zrt_host);
  RewriteResult r = RewriteResult::Done;
  if (written.failed != Failed::kNone) {
    // As the writer's buffer or its close would have set it.
    if (written.err == 0) {
      SetIoResult(kIoDiskWrite);
    } else {
      SetIoResultFromErrno(written.err);
    }
    r = RewriteResult::WriteError;
  }
  return EndClosedRewrite(r, IoStatus(), zrt_host, f, made.digest, area, journal, number);
}

std::vector<AreaEnd> PlaceAreas(std::span<AreaStep> batch, RunJournal* journal, WorkerPool* placers,
                                FlushPlan* renames) {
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

  // The old listing keeps its name until the new one takes it over. Each
  // area's names are looked at in turn; its file calls are made here or on
  // a placer, and what they met is given at its finish, in turn.
  struct Placing {
    HostReplace replace;
    bool ended = false;  // refused or failed before any file call
    bool posted = false;
    WorkerPool::Job job;
    AreaEnd end;
  };
  std::vector<Placing> placing(batch.size());
  const bool share = placers != nullptr && pending >= kFewestPlacedApart;
  // However this ends, no placer is left at work on what goes with it.
  struct AllWaited {
    WorkerPool* pool;
    std::vector<Placing>& placing;
    ~AllWaited() {
      for (Placing& a : placing) {
        if (a.job) pool->Wait(a.job);
      }
    }
  } all_waited{placers, placing};
  DeferredFlush dirs;
  // The area's end once its calls are made: the listing in place, or
  // dropped with the message of the I/O result met.
  const auto end_of = [&dirs](Placing& a, const PendingArea& p) {
    ReplaceResult placed = ReplaceResult::kFailed;
    if (!a.ended) {
      IoStatus();
      placed = a.replace.Finish(&dirs);
    }
    const std::uint16_t place_status = IoStatus();
    if (placed != ReplaceResult::kReplaced) {
      DropNewListing(p.dir + "FILES.ZRT");
      a.end = WriteFailure(p.dir, "FILES.ZRT could not be put in place", place_status);
    }
  };
  std::size_t finished = 0;  // the areas before this one are finished
  const auto finish_up_to = [&](std::size_t end) {
    for (; finished < end; ++finished) {
      Placing& a = placing[finished];
      if (!a.posted) continue;
      placers->Wait(a.job);
      end_of(a, *batch[finished].pending);
    }
  };
  // The areas looked at are handed to the placers a few at a time in a
  // large batch (one hand-off and one wake-up for several), each run in
  // area order; one at a time in a small one, so that all share it.
  const std::size_t per_hand_off = std::clamp<std::size_t>(pending / (4 * (kMostPlacers + 1)), 1, 8);
  std::vector<std::size_t> handing;
  const auto hand_out = [&] {
    if (handing.empty()) return;
    const WorkerPool::Job job = placers->Post([&placing, areas = handing] {
      for (const std::size_t at : areas) placing[at].replace.Run();
    });
    for (const std::size_t at : handing) placing[at].job = job;
    handing.clear();
  };
  // Once half the listings are placed, a flush of the disk begins on a
  // helper while the rest are: the flush after the last rename finds less
  // left to do.
  const std::size_t flush_ahead_at = pending >= kFewestFlushedAhead ? pending / 2 : pending;
  std::size_t k = 0;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const AreaStep& step = batch[i];
    Placing& a = placing[i];
    if (!step.pending) {
      a.end = step.end;
      continue;
    }
    if (k == flush_ahead_at) {
      hand_out();
      finish_up_to(i);
      FlushWatchedAhead();
    }
    const PendingArea& p = *step.pending;
    IoStatus();
    if (const int err = flushed[k++]; err != 0) {
      SetIoResultForPath(err, p.zrt_host);
      a.ended = true;
    } else {
      a.ended = a.replace.Prepare(p.zrt_host, p.bbs_host, p.bak_host, true).has_value();
    }
    if (a.ended) {
      end_of(a, p);  // the I/O result of the refusal is still unread
    } else if (share && a.replace.OneDirectory()) {
      a.posted = true;
      handing.push_back(i);
      if (handing.size() == per_hand_off) hand_out();
    } else {
      hand_out();
      finish_up_to(i);
      a.replace.Run();
      end_of(a, p);
    }
  }
  hand_out();
  finish_up_to(batch.size());
  for (Placing& a : placing) ends.push_back(std::move(a.end));

  // The renames durable (the save points move after this).
  std::sort(dirs.dirs.begin(), dirs.dirs.end());
  dirs.dirs.erase(std::unique(dirs.dirs.begin(), dirs.dirs.end()), dirs.dirs.end());
  FlushPlan entries;
  FlushPlan& plan = renames != nullptr ? *renames : entries;
  for (const std::string& dir : dirs.dirs) plan.Add(dir);
  if (entries.size() != 0) entries.Flush();  // as before, a directory that cannot be flushed is passed over
  return ends;
}

AreaEnd UpdateArea(const AreaPathRecord& area, const UpdateSettings& s, const DownloadMatcher& matcher,
                   RunJournal* journal, std::uint32_t number) {
  AreaStep step = RewriteArea(area, s, matcher, journal, number);
  return PlaceAreas(std::span<AreaStep>(&step, 1), journal).front();
}

std::optional<std::string> UpdateAllAreas(const UpdateSettings& s, const DownloadMatcher& matcher,
                                          WorkArea& screen, RunJournal* journal, FlushPlan* last_renames) {
  screen.Put(kUpdateRow, 3, kUpdateTitle, kFrameColour);
  screen.Put(kUpdateRow, kAreaCol, "N/A", kValueColour);

  AreaPipeline areas(s, matcher, journal, s.rewrite_workers);
  if (!areas.Open(AreaPathFileName(s.database_dir))) return std::string(kAreaPathFileMissing);
  // The placers, beside this thread, which places too.
  const std::size_t placer_count =
      std::min(kMostPlacers, s.rewrite_workers.value_or(WorkerPool::DefaultSize() - 1));
  WorkerPool placers(placer_count);
  std::vector<AreaStep> batch;
  std::size_t pending = 0;      // the areas of the batch with a new listing
  std::vector<FileId> waiting;  // the directories and listings the batch replaces
  // Once the areas of the first half of the records have their new
  // listings written, a flush of the disk begins on a helper while the
  // rest are done: the flush before the first rename finds less left.
  const std::uint32_t flush_ahead_at = areas.RecordCount() / 2;
  bool flushed_ahead = false;
  // Places the batch: the message that ends the run, if one does.
  const auto place = [&](FlushPlan* renames = nullptr) -> std::optional<std::string> {
    const std::vector<AreaEnd> ends = PlaceAreas(batch, journal, placer_count != 0 ? &placers : nullptr, renames);
    batch.clear();
    pending = 0;
    waiting.clear();
    return Report(ends, screen, journal);
  };
  // The run ends: the areas before it are put in place first.
  const auto end_with = [&](std::optional<std::string> message) {
    std::optional<std::string> fatal = place();
    areas.Close();
    return fatal ? fatal : message;
  };
  const auto waits = [&](const std::optional<FileId>& id) {
    return id && std::find(waiting.begin(), waiting.end(), *id) != waiting.end();
  };
  AreaPathRecord area;
  for (;;) {
    AreaRecordReader::Step step = areas.Next(area);
    if (step == AreaRecordReader::Step::End) {
      if (auto fatal = place(last_renames)) return end_with(fatal);
      if (areas.partial_tail()) screen.Message(kAreaPathFilePartialTail, kWarningAttr);
      break;
    }
    if (step == AreaRecordReader::Step::Error) return end_with(std::string(kAreaPathFileMissing));
    const std::string shown = FitWidth(area.BbsPath(), kAreaShown);
    screen.Put(kUpdateRow, kAreaCol, shown, kValueColour);
    // An area whose listing a waiting one replaces (two records naming one
    // directory, a directory spelled two ways, a listing linked into
    // another area) reads the listing put in place.
    const auto [dir_id, bbs_id] = areas.Ids();
    const std::uint32_t number = areas.Number();
    if (batch.size() >= kMaxPendingAreas || waits(dir_id) || waits(bbs_id)) {
      if (auto fatal = place()) return end_with(fatal);
    }
    AreaStep rewritten = areas.Rewrite();
    if (rewritten.end.kind == AreaEnd::Kind::Fatal) return end_with(rewritten.end.message);
    if (rewritten.pending) {
      ++pending;
      if (dir_id) waiting.push_back(*dir_id);
      if (bbs_id) waiting.push_back(*bbs_id);
    }
    batch.push_back(std::move(rewritten));
    if (!flushed_ahead && pending >= kFewestFlushedAhead && number >= flush_ahead_at) {
      FlushWatchedAhead();
      flushed_ahead = true;
    }
  }
  areas.Close();
  return std::nullopt;
}

}  // namespace zr::counter
