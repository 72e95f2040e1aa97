// The update phase of the counter: every area of ZRM_PATH.DAT in turn gets
// its FILES.BBS rewritten into FILES.ZRT with raised files counters, and
// the new listing is put in the place of the old one, the old one kept as
// FILES.BAK unless the installation says not to.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/files_bbs.h"
#include "counter/download_matcher.h"
#include "counter/memory_rewrite.h"
#include "counter/run_journal.h"
#include "counter/work_area.h"
#include "platform/text_file.h"

namespace zr {
class AreaPathRecord;
class FlushPlan;
}

namespace zr::counter {

class WorkerPool;
class AreaDirectoriesAhead;

inline constexpr std::string_view kAreaPathFileMissing = "I/O error (not found) on ZRM_PATH.DAT";
inline constexpr int kUpdateRow = 15;
inline constexpr int kAreaCol = 50;
inline constexpr int kAreaShown = 28;

struct UpdateSettings {
  FilesBbsSettings files_bbs;
  std::string database_dir;         // ZRM_PATH.DAT lies here
  bool remove_cdrom_missing = false;
  bool no_files_bak = false;
  // The threads that rewrite listings (nullopt: as many as the processors
  // are worth); 0: every area is rewritten from its file in turn.
  std::optional<std::size_t> rewrite_workers;
  // The run's read-ahead of the area directories, begun before the logs
  // were read: the update goes on with it (none: it begins its own).
  AreaDirectoriesAhead* directories_ahead = nullptr;
};

// How the update of one area ended.
struct AreaEnd {
  enum class Kind : std::uint8_t {
    Done,        // rewritten and in place, or no FILES.BBS (left alone)
    PassedOver,  // left as it was, named in message; the run goes on
    Fatal,       // message ends the run (the disk is full)
  };
  Kind kind = Kind::Done;
  std::string message;
  // Passed over on a failure to write or place the new listing, which a
  // later run may not meet again.
  bool retry = false;

  static AreaEnd PassedOver(std::string_view area_dir, std::string_view why) {
    return AreaEnd{Kind::PassedOver, "Area " + std::string(area_dir) + " passed over: " + std::string(why)};
  }
  static AreaEnd WriteFailed(std::string_view area_dir, std::string_view why) {
    AreaEnd end = PassedOver(area_dir, why);
    end.retry = true;
    return end;
  }
  static AreaEnd Fatal(std::string_view text) { return AreaEnd{Kind::Fatal, std::string(text)}; }
  bool operator==(const AreaEnd&) const = default;
};

// A new listing written into FILES.ZRT and closed, waiting to take the
// place of FILES.BBS.
struct PendingArea {
  std::uint32_t number = 0;  // the area's record number in ZRM_PATH.DAT
  std::string bbs_path;      // its BbsPath, as the journal records it
  std::string dir;           // BbsPath ending in a backslash
  std::string zrt_host;      // FILES.ZRT as it was made, and the names it
  std::string bbs_host;      // is to take (FILES.BBS) and to keep the old
  std::string bak_host;      // one under (FILES.BAK, empty for none)
  ListingDigest listing;     // the bytes written
  bool record = false;       // recorded in the journal before it is placed
};

// One area of a batch: ended already (left as it is, or passed over), or
// its new listing pending.
struct AreaStep {
  AreaEnd end;
  std::optional<PendingArea> pending;
};

// Rewrites one area's listing into FILES.ZRT. An area that cannot be
// rewritten (its listing unreadable, FILES.ZRT not made or written, the
// files directory of a CD-ROM area missing) keeps its old listing, without
// a FILES.ZRT beside it, and is passed over; a full disk ends the run (the
// part written stays beside the untouched listing).
//
// With a journal (number is the area's record number in ZRM_PATH.DAT): an
// area whose listing already is the new one the journal recorded is left
// as it is, and so is one (finishing a cut run) whose new listing comes out
// as it already is; the new listing of every other area whose counters may
// rise is to be recorded before it takes the old one's place.
AreaStep RewriteArea(const AreaPathRecord& area, const UpdateSettings& s, const DownloadMatcher& matcher,
                     RunJournal* journal = nullptr, std::uint32_t number = 0);

// An area's listing as the main thread reads it for a rewrite elsewhere
// (RewriteInMemory on a worker): what WriteRewrittenArea then needs.
struct ListingToRewrite {
  enum class Kind : std::uint8_t {
    kStream,     // rewritten from the file (too large, or a CD-ROM area that drops missing files)
    kEnded,      // nothing to do: no listing, or in place by the cut run
    kInMemory,   // bytes hold the whole listing, rewrite says how
    kReadError,  // the listing could not be read
  };
  Kind kind = Kind::kStream;
  std::vector<char> bytes;
  AreaRewrite rewrite;
  bool hashing = false;  // the new listing's digest is needed
  // The open listing, handed over to be read elsewhere (ReadHandedOver):
  // kind is kInMemory until that read says otherwise.
  std::optional<BufferedReader::HandedOver> handed;
};

// Reads an area's listing whole when it holds at most max_bytes (into
// room, a buffer used before). The area is left to RewriteArea by
// WriteRewrittenArea unless it is read whole. With hand_over, a listing
// that would be read whole is opened and handed over instead (read.handed).
ListingToRewrite ReadListingToRewrite(const AreaPathRecord& area, const UpdateSettings& s,
                                      const DownloadMatcher& matcher, RunJournal* journal, std::uint32_t number,
                                      std::size_t max_bytes, std::vector<char> room = {}, bool hand_over = false);

// The read of a listing handed over by ReadListingToRewrite (same
// max_bytes), with host calls only, so on any thread: the kind and bytes
// the read there would have given; the descriptor is closed.
void ReadHandedOver(ListingToRewrite& read, std::size_t max_bytes);

// The rest of the area's rewrite after ReadListingToRewrite, with what was
// made of its bytes (nullptr or not done: rewritten from the file): what
// RewriteArea would give, with the same file calls from FILES.ZRT's
// creation on.
AreaStep WriteRewrittenArea(const AreaPathRecord& area, const UpdateSettings& s, const DownloadMatcher& matcher,
                            RunJournal* journal, std::uint32_t number, const ListingToRewrite& read,
                            const MemoryRewrite* made);

// The host name of an area's FILES.ZRT (an existing spelling kept), for a
// worker to make it new with WriteNewHostFile, its file system watched for
// the flush (WatchFileSystemOf; dir_dev, when known, is the device of the
// area's directory); nullopt when the name does not resolve
// (WriteRewrittenArea then meets that at the area's turn).
std::optional<std::string> NewListingForWorker(const AreaPathRecord& area, std::optional<dev_t> dir_dev);

// The rest of the area's rewrite after ReadListingToRewrite when a worker
// made and wrote FILES.ZRT (zrt_host, from NewListingForWorker) from made
// (done) and answered written: what WriteRewrittenArea would give, with the
// same I/O results and the same file calls from the listing's close on. A
// FILES.ZRT that was there already is written over by WriteRewrittenArea.
AreaStep EndWrittenArea(const AreaPathRecord& area, const UpdateSettings& s, const DownloadMatcher& matcher,
                        RunJournal* journal, std::uint32_t number, const ListingToRewrite& read,
                        const MemoryRewrite& made, const std::string& zrt_host, const HostWrite& written);

// Puts the new listings of a batch in place and gives the end of each area
// of it, in order. The flushes are one plan for the batch: the journal's
// records of the batch appended in one write, then one flush of every new
// listing and the journal, then every listing put in place, then one flush
// of the directories. A new listing that cannot be flushed or put in place
// (the listing is read-only, a rename failed) is dropped and the old one
// stays as it was. Records that cannot be written or flushed end the run
// (kSavePointWriteError, the last end given): no listing of the batch is
// placed then, and the new ones are dropped.
//
// With placers, the renames of a batch of at least kFewestPlacedApart
// areas are made on its workers, several areas at once (the areas of a
// batch share no directory and no listing); the names are looked at, and
// every end, I/O result and message given, here, in area order, as
// without. An area whose new listing, listing and backup do not lie in
// one directory is placed here, after the areas before it and before
// those after it.
//
// With renames, the directories are added to it instead of flushed here:
// the caller flushes it before anything that counts on them is written.
std::vector<AreaEnd> PlaceAreas(std::span<AreaStep> batch, RunJournal* journal = nullptr,
                                WorkerPool* placers = nullptr, FlushPlan* renames = nullptr);

// The fewest areas of a batch whose renames are shared among the placers
// (fewer are placed sooner than a worker is woken), and the most placers.
inline constexpr std::size_t kFewestPlacedApart = 4;
inline constexpr std::size_t kMostPlacers = 4;

// The fewest new listings of a batch for which a flush of the disk is
// begun ahead on a helper (FlushWatchedAhead), once half are written and
// again once half are placed, while the rest are done: the flush that
// answers for them all then finds less left to write. Fewer cost little
// to flush at once.
inline constexpr std::size_t kFewestFlushedAhead = 4;

// At most this many areas wait to be placed at once.
inline constexpr std::size_t kMaxPendingAreas = 256;

// One area rewritten and put in place (a batch of one).
AreaEnd UpdateArea(const AreaPathRecord& area, const UpdateSettings& s, const DownloadMatcher& matcher,
                   RunJournal* journal = nullptr, std::uint32_t number = 0);

// Every area in turn; an area passed over is named in a message and marks
// the run incomplete (and, for a failure to write, the journal for a retry).
// The new listings are placed in batches: at the end, before the run ends
// on a full disk, when kMaxPendingAreas wait, and before an area whose
// directory or FILES.BBS is one a waiting area will replace (that area
// reads the listing the earlier one put in place).
// nullopt at the end, else the message that ends the run.
//
// With last_renames, the directories of the batch placed at the end of the
// records are added to it instead of flushed (the workers are gone once
// this returns): the caller flushes it, with what it writes next, before
// anything that counts on those renames. Every other batch (and the last
// one of a run that ends early) is flushed here.
std::optional<std::string> UpdateAllAreas(const UpdateSettings& s, const DownloadMatcher& matcher,
                                          WorkArea& screen, RunJournal* journal = nullptr,
                                          FlushPlan* last_renames = nullptr);

}  // namespace zr::counter
