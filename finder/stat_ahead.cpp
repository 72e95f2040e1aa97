// Lookups of an area's files on helper threads, ahead of the listing.
#include "finder/stat_ahead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/caller_link.h"
#include "platform/cp437.h"
#include "platform/dos_path.h"
#include "platform/quiet_thread.h"

namespace zr::finder {
namespace {

// The most of a FILES.BBS the helpers read; the rest is looked up by the
// door as it comes.
constexpr std::size_t kMaxListingBytes = 16 * 1024 * 1024;
// How far past the door's place an answer is looked for.
constexpr std::size_t kTakeWindow = 64;
// Names are handed on, and looked up, this many at a time.
constexpr std::size_t kGroup = 8;

bool IsGap(char c) { return c == ' ' || c == '\t'; }

// The bytes of a host file, at most kMaxListingBytes; empty when it cannot
// be read. Plain system calls: the helpers touch no I/O result.
std::string ReadListing(const std::string& host_path) {
  std::string bytes;
  const int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return bytes;
  char buf[65536];
  while (bytes.size() < kMaxListingBytes) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

// The modification time of the open directory, -1 when it cannot be had.
std::int64_t DirectoryTime(int dir_fd) {
  struct stat st {};
  if (::fstat(dir_fd, &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

}  // namespace

void StatAhead::PickNames(std::string_view listing, const FilesBbsSettings& settings, const Wanted& wanted,
                          const std::function<bool(const std::string&)>& picked) {
  std::string name;
  std::size_t at = 0;
  while (at < listing.size()) {
    std::size_t end = at;
    while (end < listing.size() && listing[end] != '\r' && listing[end] != '\n') ++end;
    const std::string_view line = listing.substr(at, std::min(end - at, kMaxLineLength));
    at = end + 1;
    if (ClassifyDoorLine(line, settings) != LineKind::FileEntry) continue;
    std::size_t b = 0;
    while (b < line.size() && IsGap(line[b])) ++b;
    std::size_t e = b;
    while (e < line.size() && !IsGap(line[e])) ++e;
    const std::string_view word = line.substr(b, e - b);
    // Only names a lookup tries in capitals first: ASCII, no path, no
    // wildcard.
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x80 && c != '\\' && c != '/' && c != ':' && c != '*' && c != '?';
    });
    if (!plain) continue;
    AssignCp437Upper(name, word);
    if (wanted(name) && !picked(name)) return;
  }
}

void StatAhead::Start(int dir_fd, const std::string& listing_host_path, const FilesBbsSettings& settings,
                      Wanted wanted) {
  Stop();
  if (helpers_.empty() && !shutting_down_) {
    // The helpers take no signals: a hang-up or SIGTERM reaches the door's
    // own thread, which waits in poll for exactly that. With no thread to
    // be had (a process limit) the door looks everything up itself.
    helpers_.reserve(kHelpers);
    for (int h = 0; h < kHelpers; ++h) {
      std::optional<std::thread> made = StartQuietThread([this] { Run(); });
      if (!made) break;
      helpers_.push_back(std::move(*made));
    }
  }
  if (helpers_.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dir_fd_ = dir_fd;
    listing_path_ = listing_host_path;
    settings_ = settings;
    wanted_ = std::move(wanted);
    slots_.clear();
    next_stat_ = next_take_ = 0;
    door_looked_ms_ = -1;  // another directory: looked at afresh
    picking_ = all_picked_ = false;
    active_ = true;
    ++generation_;
  }
  work_.notify_all();
}

void StatAhead::Stop() {
  std::unique_lock<std::mutex> lock(mutex_);
  active_ = false;
  // No helper may go on using the area's directory once Stop returns.
  DoorWait(lock, [this] { return busy_ == 0; });
  slots_.clear();
}

void StatAhead::Shutdown() {
  Stop();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    shutting_down_ = true;
  }
  work_.notify_all();
  for (std::thread& t : helpers_) t.join();
  helpers_.clear();
}

void StatAhead::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ++idle_;
    work_.wait(lock, [this] { return shutting_down_ || (active_ && ((!picking_ && !all_picked_) || StatWork())); });
    --idle_;
    if (shutting_down_) return;
    ++busy_;
    const std::uint64_t generation = generation_;
    if (!picking_ && !all_picked_) {
      // This helper reads the listing; the names go to the other as they
      // are found, so the first lookups of the area need not wait for it.
      picking_ = true;
      const std::string path = listing_path_;
      const FilesBbsSettings settings = settings_;
      const Wanted wanted = wanted_;
      lock.unlock();
      const std::string listing = ReadListing(path);
      // The names go out in small groups (one lock for each).
      std::vector<std::string> group;
      auto publish = [&] {
        std::lock_guard<std::mutex> add(mutex_);
        if (generation_ != generation || !active_) return false;
        for (std::string& n : group) {
          if (slots_.size() == kMaxPicked) break;
          slots_.emplace_back().name = std::move(n);
        }
        group.clear();
        if (idle_ > 0) work_.notify_one();
        return slots_.size() < kMaxPicked;
      };
      PickNames(listing, settings, wanted, [&](const std::string& name) {
        group.push_back(name);
        return group.size() < kGroup || publish();
      });
      if (!group.empty()) publish();
      lock.lock();
      if (generation_ == generation) all_picked_ = true;
    } else {
      // The next few names nobody has looked up yet (below the door's
      // place is passed); the slots stay where they are while this helper
      // is busy.
      Slot* mine[kGroup];
      std::size_t taken = 0;
      while (taken < kGroup && StatWork()) {
        const std::size_t i = std::max(next_stat_, next_take_);
        next_stat_ = i + 1;
        if (slots_[i].state != State::Queued) continue;
        slots_[i].state = State::Busy;
        mine[taken++] = &slots_[i];
      }
      const int dir_fd = dir_fd_;
      lock.unlock();
      // The directory's time before the lookups: the door takes an answer
      // only while the directory still has it, and only when that time was
      // settled then (a change in the same tick would not move it).
      const std::int64_t dir_time = DirectoryTime(dir_fd);
      const bool settled = dir_time >= 0 && DirectoryTimeSettled(dir_time);
      std::optional<DirEntry> found[kGroup];
      for (std::size_t k = 0; k < taken; ++k) found[k] = StatDirEntryAt(dir_fd, mine[k]->name, mine[k]->name, kAttrAnyFile);
      lock.lock();
      for (std::size_t k = 0; k < taken; ++k) {
        mine[k]->found = std::move(found[k]);
        mine[k]->dir_time = settled ? dir_time : -1;
        mine[k]->state = State::Done;
      }
    }
    --busy_;
    // Wake the door only when it waits (a lookup under way, Stop).
    if (door_waiting_ > 0) door_.notify_all();
  }
}

template <typename Ready>
void StatAhead::DoorWait(std::unique_lock<std::mutex>& lock, Ready ready) {
  ++door_waiting_;
  door_.wait(lock, ready);
  --door_waiting_;
}

void StatAhead::WaitUntilIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  DoorWait(lock, [this] { return helpers_.empty() || !active_ || (all_picked_ && !StatWork() && busy_ == 0); });
}

bool StatAhead::StatWork() const { return std::max(next_stat_, next_take_) < slots_.size(); }

std::optional<std::optional<DirEntry>> StatAhead::Take(std::string_view name) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!active_) return std::nullopt;
  // The name among the next few picked so far.
  const std::size_t last = std::min(slots_.size(), next_take_ + kTakeWindow);
  std::size_t at = next_take_;
  while (at < last && slots_[at].name != name) ++at;
  if (at == last) return std::nullopt;
  next_take_ = at + 1;
  Slot& slot = slots_[at];
  if (slot.state == State::Queued) {
    slot.state = State::Door;  // not reached yet: the door looks it up itself
    return std::nullopt;
  }
  DoorWait(lock, [&slot] { return slot.state == State::Done; });
  std::optional<DirEntry> found = std::move(slot.found);
  const std::int64_t dir_time = slot.dir_time;
  const int dir_fd = dir_fd_;
  lock.unlock();
  // A file made, removed or renamed in the directory since the helper
  // looked moves the directory's time: the door then looks up itself.
  if (dir_time < 0) return std::nullopt;
  if (const std::int64_t now = HostCoarseMs(); now != door_looked_ms_) {
    door_dir_time_ = DirectoryTime(dir_fd);
    door_looked_ms_ = now;
  }
  if (door_dir_time_ != dir_time) return std::nullopt;
  return found;
}

}  // namespace zr::finder
