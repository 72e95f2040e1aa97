// Looks up, on two helper threads, the files an area's listing is about to
// ask for: the helpers read the area's FILES.BBS on their own, pick the
// file lines whose names the listing will look up (in capitals, the way a
// lookup tries first), and stat those names through the open area
// directory while the door formats and sends the lines before them. The
// door takes each answer in the order of the listing; a name the helpers
// did not pick (or have passed) is simply looked up by the door itself.
// An answer is used only while the directory's modification time is the
// settled one it had when the helper looked: a file made, removed or
// renamed since then moves it, and the door looks that name up itself. (A
// file rewritten in place moves no directory time: its size and date are
// those of the helper's look, made at most a listing's lookups earlier.)
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/files_bbs.h"
#include "platform/dir_search.h"

namespace zr::finder {

class StatAhead {
 public:
  // Which file names (upper-cased, ASCII, without a path or wildcard) the
  // listing will look up. Called on a helper thread: it must only read
  // what does not change while the area is listed.
  using Wanted = std::function<bool(std::string_view name)>;

  // The most names picked from one listing: the rest are the door's to
  // look up, so a listing of any length holds a bounded memory.
  static constexpr std::size_t kMaxPicked = 32768;

  StatAhead() = default;
  ~StatAhead() { Shutdown(); }
  StatAhead(const StatAhead&) = delete;
  StatAhead& operator=(const StatAhead&) = delete;

  // Starts the helpers on one area (they are made on the first area and
  // kept): dir_fd is the open area directory, which must stay open until
  // Stop; listing_host_path the host path of its FILES.BBS.
  void Start(int dir_fd, const std::string& listing_host_path, const FilesBbsSettings& settings, Wanted wanted);
  // Ends the area's work and waits until no helper uses its directory;
  // Take then answers nothing until the next Start.
  void Stop();
  // Stop, then ends and joins the helpers (when the door ends).
  void Shutdown();

  // The lookup of name (upper-cased) as StatDirEntryAt(dir_fd, name, name,
  // kAttrAnyFile) gives it, when a helper has made it or is making it: the
  // outer optional is empty when no helper has (the name was not picked,
  // or not reached yet, or the directory changed since the helper looked),
  // and the caller looks the name up itself. Waits only for a lookup
  // already under way.
  std::optional<std::optional<DirEntry>> Take(std::string_view name);
  // Waits until the helpers have read the whole listing and looked up
  // every picked name at or after the door's place (tests).
  void WaitUntilIdle();

  // Calls picked with the upper-cased name of each file line of a listing
  // that wanted picks, in order, until it returns false (the helpers'
  // reading of FILES.BBS).
  static void PickNames(std::string_view listing, const FilesBbsSettings& settings, const Wanted& wanted,
                        const std::function<bool(const std::string&)>& picked);

 private:
  enum class State : std::uint8_t { Queued, Busy, Done, Door };
  struct Slot {
    std::string name;
    std::optional<DirEntry> found;
    // The directory's modification time when found was looked up, -1 when
    // it was not settled then (found is not to be trusted).
    std::int64_t dir_time = -1;
    State state = State::Queued;
  };
  void Run();
  // A slot at or after the door's place that no helper has looked at yet.
  bool StatWork() const;

  static constexpr int kHelpers = 2;
  // Waits on door_ for ready, counted in door_waiting_.
  template <typename Ready>
  void DoorWait(std::unique_lock<std::mutex>& lock, Ready ready);

  std::mutex mutex_;
  std::condition_variable work_;  // helpers wait for work here (idle_ of them)
  std::condition_variable door_;  // the door waits here (door_waiting_)
  int idle_ = 0;
  int door_waiting_ = 0;
  std::vector<std::thread> helpers_;
  bool shutting_down_ = false;
  // The area's work: a new generation for each Start.
  std::uint64_t generation_ = 0;
  bool active_ = false;
  bool picking_ = false;   // a helper reads the listing
  bool all_picked_ = false;
  int busy_ = 0;           // helpers at work on this area
  // The picked names in listing order (a deque: a slot stays where it is
  // while more are added).
  std::deque<Slot> slots_;
  std::size_t next_stat_ = 0;  // the next slot a helper looks at
  std::size_t next_take_ = 0;  // the door's place in slots_
  int dir_fd_ = -1;
  // The door's own look at the directory's time, taken again once a tick
  // of the coarse clock has passed: a change is seen within a tick, as a
  // line sent that much earlier would show it, at one fstat a tick instead
  // of one per answer. Touched by the door's thread only.
  std::int64_t door_dir_time_ = -1;
  std::int64_t door_looked_ms_ = -1;
  std::string listing_path_;
  FilesBbsSettings settings_;
  Wanted wanted_;
};

}  // namespace zr::finder
