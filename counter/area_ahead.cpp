// The area directories of a counter run read ahead.
#include "counter/area_ahead.h"

#include "platform/dos_path.h"

namespace zr::counter {

AreaDirectoriesAhead::AreaDirectoriesAhead(std::string_view database_dir) {
  records_.Open(AreaPathFileName(database_dir));
}

void AreaDirectoriesAhead::Keep(std::uint32_t current) {
  // Before the first area (the logs are read then) a few helpers read,
  // from its turn on all of them.
  if (current == 0 || !shared_all_) {
    ShareReadAhead(current == 0 ? AheadHelpers::kFew : AheadHelpers::kAll);
    shared_all_ = current != 0;
  }
  while (!asked_.empty() && asked_.front() <= current) asked_.pop_front();
  // Asked a few at a time and the helpers woken once for them: a wake
  // costs this thread more than the asks.
  if (!asked_.empty() && ++since_asked_ < kAskEvery) return;
  since_asked_ = 0;
  AskMore(current);
  WakeReadAhead();
}

void AreaDirectoriesAhead::AskMore(std::uint32_t current) {
  // The first few asked are read while the rest are asked.
  std::size_t asked_now = 0;
  while (asked_.size() < kAreasAhead) {
    if (!waiting_) {
      AreaPathRecord rec;
      std::uint32_t number = 0;
      if (!records_.Next(rec, number)) return;
      if (number <= current) continue;  // its turn is past
      waiting_ = Waiting{number, EndingInBackslash(rec.BbsPath()), {}};
    }
    if (waiting_->number > current) {
      // No room: asked again next time, where it was found this time.
      if (!ReadDirectoryAhead(waiting_->dir, &waiting_->host_dir, AheadWake::kLater, kAreaDirectoryNames)) return;
      asked_.push_back(waiting_->number);
      if (++asked_now == kAskEvery) WakeReadAhead();
    }
    waiting_.reset();
  }
}

}  // namespace zr::counter
