// The update's areas read ahead, their listings rewritten on workers.
#include "counter/area_pipeline.h"

#include <unistd.h>

#include <algorithm>
#include <new>

#include "platform/dos_path.h"
#include "platform/file_ops.h"
#include "platform/io_status.h"

namespace zr::counter {

struct AreaPipeline::Slot {
  AreaRecordReader::Step step = AreaRecordReader::Step::Record;
  AreaPathRecord area;
  std::uint32_t number = 0;
  bool from_file = false;  // rewritten from the file at its turn
  // The directory and FILES.BBS as read ahead, when they hold at its turn.
  bool ids_hold = false;
  std::optional<FileId> dir_id, bbs_id;
  ListingToRewrite read;
  MemoryRewrite made;  // the worker's
  // FILES.ZRT, when the worker makes and writes it too, and how that went.
  std::optional<std::string> zrt_host;
  HostWrite written;  // the worker's
  WorkerPool::Job job;
  std::size_t counted = 0;  // bytes in flight
};

namespace {

// A new listing larger than this is made from the file instead.
std::size_t MostMadeOf(std::size_t listing) { return 2 * listing + 64 * 1024; }

// A listing handed over and not read: closed.
void DropHandedOver(ListingToRewrite& read) {
  if (!read.handed) return;
  ::close(read.handed->fd);
  read.handed.reset();
}

}  // namespace

AreaPipeline::AreaPipeline(const UpdateSettings& s, const DownloadMatcher& matcher, RunJournal* journal,
                           std::optional<std::size_t> workers)
    : s_(s), matcher_(matcher), journal_(journal) {
  const std::size_t n = workers.value_or(WorkerPool::DefaultSize());
  sequential_ = n == 0;
  // A few areas per worker, and no more than the resolver keeps the
  // directories of.
  most_ahead_ = std::clamp<std::size_t>(2 * n + 2, 2, 8);
  if (!sequential_) pool_ = std::make_unique<WorkerPool>(n);
}

AreaPipeline::~AreaPipeline() {
  pool_.reset();
  // Jobs dropped with the pool leave their listings open.
  for (const std::unique_ptr<Slot>& slot : window_) DropHandedOver(slot->read);
}

bool AreaPipeline::Open(std::string_view dos_path) {
  if (!reader_.Open(dos_path)) return false;
  ahead_ = s_.directories_ahead;
  if (ahead_ == nullptr) ahead_ = &own_ahead_.emplace(s_.database_dir);
  return true;
}

std::unique_ptr<AreaPipeline::Slot> AreaPipeline::Read() {
  auto slot = std::make_unique<Slot>();
  slot->step = reader_.Next(slot->area);
  if (slot->step != AreaRecordReader::Step::Record) {
    records_ended_ = true;
    return slot;
  }
  slot->number = reader_.AreaNumber();
  // The next areas' directories are read while this one is.
  ahead_->Keep(slot->number);
  // An area whose directory or listing an earlier one of the run had (two
  // records naming one directory, a directory spelled two ways, a listing
  // linked into another area) reads what that one left: at its turn.
  const std::string dir = EndingInBackslash(slot->area.BbsPath());
  bool seen = false;
  const std::optional<FileId> dir_id = FileIdOf(dir);
  slot->dir_id = dir_id;
  slot->bbs_id = FileIdOf(dir + "FILES.BBS");
  for (const std::optional<FileId>& id : {slot->dir_id, slot->bbs_id}) {
    if (id && !seen_.insert({id->dev, id->ino}).second) seen = true;
  }
  IoStatus();
  if (seen) {
    slot->from_file = true;
    return slot;
  }
  // No other area of the run has either: nothing the run does before this
  // area's turn changes them.
  slot->ids_hold = true;
  std::vector<char> room;
  if (!spare_read_.empty()) {
    room = std::move(spare_read_.back());
    spare_read_.pop_back();
    spare_bytes_ -= room.capacity();
  }
  // The listing is opened here and read where it is rewritten, unless a
  // test seam waits for its read or write on this thread.
  const bool elsewhere = !InjectedWriteFaultsArmed() && !InjectedReadFaultsArmed();
  slot->read = ReadListingToRewrite(slot->area, s_, matcher_, journal_, slot->number, kMostListingInMemory,
                                    std::move(room), elsewhere);
  if (slot->read.kind != ListingToRewrite::Kind::kInMemory) return slot;
  // Counted at the size its open saw when it is read elsewhere.
  const std::size_t size =
      slot->read.handed ? static_cast<std::size_t>(slot->read.handed->size) : slot->read.bytes.size();
  slot->counted = size + MostMadeOf(size);
  in_flight_ += slot->counted;
  if (!spare_made_.empty()) {
    slot->made.bytes = std::move(spare_made_.back());
    spare_made_.pop_back();
    spare_bytes_ -= slot->made.bytes.capacity();
  }
  // The new listing is made and written where it is rewritten, too.
  if (elsewhere) {
    slot->zrt_host =
        NewListingForWorker(slot->area, dir_id ? std::optional<dev_t>(static_cast<dev_t>(dir_id->dev)) : std::nullopt);
  }
  Slot* const job = slot.get();
  // Every second job wakes a worker (which wakes one more for the job
  // before it): the areas ahead cost this thread half the wakes.
  const bool wake = deferred_;
  deferred_ = !deferred_;
  slot->job = pool_->Post([job] {
    ListingToRewrite& read = job->read;
    try {
      if (read.handed) ReadHandedOver(read, kMostListingInMemory);
      if (read.kind == ListingToRewrite::Kind::kInMemory) {
        RewriteInMemory(read.bytes, read.rewrite, read.hashing, MostMadeOf(read.bytes.size()), job->made);
      }
    } catch (const std::bad_alloc&) {
      job->made = MemoryRewrite{};  // made from the file instead
      DropHandedOver(read);
    }
    if (job->made.done && job->zrt_host) job->written = WriteNewHostFile(*job->zrt_host, job->made.bytes, true);
  }, wake);
  return slot;
}

void AreaPipeline::Recycle(Slot& done) {
  // What the spares may hold at most.
  constexpr std::size_t kMostSpare = 1024 * 1024;
  if (done.read.bytes.capacity() != 0 && spare_bytes_ + done.read.bytes.capacity() <= kMostSpare) {
    spare_bytes_ += done.read.bytes.capacity();
    spare_read_.push_back(std::move(done.read.bytes));
  }
  if (done.made.bytes.capacity() != 0 && spare_bytes_ + done.made.bytes.capacity() <= kMostSpare) {
    spare_bytes_ += done.made.bytes.capacity();
    spare_made_.push_back(std::move(done.made.bytes));
  }
}

void AreaPipeline::TopUp() {
  while (!records_ended_ && window_.size() < most_ahead_ && (window_.empty() || in_flight_ < kMostBytesInFlight)) {
    // Room is made in the window before a worker gets the slot's job: a
    // bad_alloc there would free the slot under the worker.
    window_.emplace_back();
    try {
      window_.back() = Read();
    } catch (...) {
      window_.pop_back();
      throw;
    }
  }
}

AreaRecordReader::Step AreaPipeline::Next(AreaPathRecord& area) {
  if (sequential_) {
    const AreaRecordReader::Step step = reader_.Next(area);
    if (step == AreaRecordReader::Step::Record) {
      auto slot = std::make_unique<Slot>();
      slot->area = area;
      slot->number = reader_.AreaNumber();
      slot->from_file = true;
      window_.push_back(std::move(slot));
      // The next areas' directories are read while this one is rewritten.
      ahead_->Keep(reader_.AreaNumber());
    }
    return step;
  }
  TopUp();
  const Slot& head = *window_.front();
  if (head.step == AreaRecordReader::Step::Record) area = head.area;
  return head.step;
}

std::pair<std::optional<FileId>, std::optional<FileId>> AreaPipeline::Ids() const {
  const Slot& head = *window_.front();
  if (head.ids_hold) return {head.dir_id, head.bbs_id};
  const std::string dir = EndingInBackslash(head.area.BbsPath());
  return {FileIdOf(dir), FileIdOf(dir + "FILES.BBS")};
}

std::uint32_t AreaPipeline::Number() const { return window_.front()->number; }

AreaStep AreaPipeline::Rewrite() {
  std::unique_ptr<Slot> head = std::move(window_.front());
  window_.pop_front();
  if (head->from_file) {
    if (pool_) pool_->Wake();  // the jobs ahead are not kept waiting by this one
    return RewriteArea(head->area, s_, matcher_, journal_, head->number);
  }
  const MemoryRewrite* made = nullptr;
  if (head->job) {
    pool_->Wait(head->job);
    made = &head->made;
  } else {
    pool_->Wake();
  }
  AreaStep step = made != nullptr && made->done && head->zrt_host
                      ? EndWrittenArea(head->area, s_, matcher_, journal_, head->number, head->read, *made,
                                       *head->zrt_host, head->written)
                      : WriteRewrittenArea(head->area, s_, matcher_, journal_, head->number, head->read, made);
  in_flight_ -= head->counted;
  Recycle(*head);
  return step;
}

void AreaPipeline::Close() {
  // Areas read ahead of an end that came before them: a new listing a
  // worker made for one goes again (the area is left as it was).
  for (const std::unique_ptr<Slot>& slot : window_) {
    if (!slot->job) continue;
    if (!pool_->Drop(slot->job)) {
      DropHandedOver(slot->read);  // never run
      continue;
    }
    if (slot->zrt_host && slot->made.done && slot->written.made() && ::unlink(slot->zrt_host->c_str()) == 0) {
      NoteHostNameRemoved(*slot->zrt_host);
    }
  }
  window_.clear();
  reader_.Close();
}

}  // namespace zr::counter
