// The areas of ZRM_PATH.DAT in turn, their listings rewritten ahead on
// worker threads. The calling (main) thread reads the listings of the next
// few areas whole into memory, resolves each one's FILES.ZRT and hands both
// to a worker, which rewrites the listing and makes, writes and closes the
// new FILES.ZRT (host calls only). The main thread then takes the areas in
// order and turns what each worker met into the I/O results and ends the
// rewrite on this thread would have given, so messages, records and every
// end state come as they would one area after the other. A FILES.ZRT that
// is there already is written over on this thread at the area's turn, and
// one made for an area the run does not reach (it ended before) goes
// again. Areas that ask the file system about their files
// (CD-ROM areas that drop missing files), listings too large to be held,
// and an area whose directory or listing an area before it in this run
// had, are rewritten from the file at their turn.
//
// Usage:
//   AreaPipeline areas(settings, matcher, journal);
//   if (!areas.Open(AreaPathFileName(dir))) ...;
//   AreaPathRecord area;
//   while (areas.Next(area) == AreaRecordReader::Step::Record) {
//     AreaStep step = areas.Rewrite();
//     ...
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/area_records.h"
#include "counter/area_ahead.h"
#include "counter/counter_update.h"
#include "counter/worker_pool.h"
#include "platform/file_ops.h"

namespace zr::counter {

// The largest listing held in memory for a worker.
inline constexpr std::size_t kMostListingInMemory = 256 * 1024;
// The bytes of listings (read, and room for what they become) in flight.
inline constexpr std::size_t kMostBytesInFlight = 2 * 1024 * 1024;

class AreaPipeline {
 public:
  // workers: the size of the pool (nullopt: WorkerPool::DefaultSize());
  // 0 rewrites every area from its file, one after the other.
  AreaPipeline(const UpdateSettings& s, const DownloadMatcher& matcher, RunJournal* journal,
               std::optional<std::size_t> workers = std::nullopt);
  ~AreaPipeline();

  // Opens ZRM_PATH.DAT; false when it cannot be read.
  bool Open(std::string_view dos_path);
  // The next area's record (Record), or the end of the records (End, or
  // Error when they cannot be read), as AreaRecordReader::Next gives them.
  AreaRecordReader::Step Next(AreaPathRecord& area);
  // The directory and FILES.BBS of the area Next gave, as FileIdOf gives
  // them now: those taken when it was read ahead where no other area of the
  // run has either (nothing the run does changes them before its turn).
  std::pair<std::optional<FileId>, std::optional<FileId>> Ids() const;
  // The rewrite of the area Next gave: what RewriteArea gives.
  AreaStep Rewrite();
  bool partial_tail() const { return reader_.partial_tail(); }
  // The record number of the area Next gave, and the records ZRM_PATH.DAT
  // holds now (its header among them): how far through the areas it is.
  std::uint32_t Number() const;
  std::uint32_t RecordCount() const { return reader_.Count(); }
  // Closes ZRM_PATH.DAT. The areas read ahead and not taken are left as
  // they were: a FILES.ZRT made for one goes again.
  void Close();

 private:
  struct Slot;
  void TopUp();
  std::unique_ptr<Slot> Read();
  void Recycle(Slot& done);

  const UpdateSettings& s_;
  const DownloadMatcher& matcher_;
  RunJournal* journal_;
  bool sequential_;
  std::size_t most_ahead_;
  AreaRecordReader reader_;
  AreaDirectoriesAhead* ahead_ = nullptr;  // once open: the run's, or own_ahead_
  std::optional<AreaDirectoriesAhead> own_ahead_;
  bool records_ended_ = false;
  std::size_t in_flight_ = 0;  // bytes
  bool deferred_ = false;      // the last job was posted without a wake
  // The directories and listings of the areas read so far.
  std::set<std::pair<std::uint64_t, std::uint64_t>> seen_;
  std::deque<std::unique_ptr<Slot>> window_;
  // Buffers of listings done with, for the next ones (fresh memory costs
  // more to come by than the rewrite of what it holds).
  std::vector<std::vector<char>> spare_read_;
  std::vector<std::string> spare_made_;
  std::size_t spare_bytes_ = 0;
  // Last: destroyed first, so that no worker runs once the slots go.
  std::unique_ptr<WorkerPool> pool_;
};

}  // namespace zr::counter
