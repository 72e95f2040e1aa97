// The area directories of a counter run read ahead, in the order of
// ZRM_PATH.DAT, so that reading them overlaps the work before their turn.
//
// Usage:
//   AreaDirectoriesAhead ahead(s.database_dir);
//   ahead.Keep(0);                     // the first areas, before the logs
//   ... for each area number n the run updates: ahead.Keep(n);
// (It asks for more every few areas, and wakes the helpers once for them.)
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "common/area_records.h"

namespace zr::counter {

// How many areas past the one being updated have their directory asked for:
// their listings hold only the names below, so a board's worth of them is
// held in a few hundred kilobytes.
inline constexpr std::size_t kAreasAhead = 256;
// Asked for every this many areas (and whenever none is asked); the helpers
// are woken once the first this many of an ask are asked, and at its end.
inline constexpr std::size_t kAskEvery = 8;
// The names the update looks up in an area's directory: its listing, the
// new one made beside it and the old one kept.
inline constexpr std::string_view kAreaDirectoryNames[] = {"FILES.BBS", "FILES.ZRT", "FILES.BAK"};

class AreaDirectoriesAhead {
 public:
  // Reads ZRM_PATH.DAT in database_dir on its own: a failure there ends the
  // look-ahead quietly (the run's own reader reports it).
  explicit AreaDirectoriesAhead(std::string_view database_dir);
  // Asks for the directories of the areas after area number `current`
  // until kAreasAhead of them are asked or the read-ahead is full. Before
  // the first area (current 0: the logs are read meanwhile, on several
  // threads) only a few helpers read them, from the first area on all.
  void Keep(std::uint32_t current);

 private:
  // Asks for directories while there is room.
  void AskMore(std::uint32_t current);

  AreaRecordLookAhead records_;
  std::size_t since_asked_ = 0;  // calls of Keep since the last asks
  bool shared_all_ = false;      // every helper reads
  std::deque<std::uint32_t> asked_;  // area numbers asked, in order
  struct Waiting {
    std::uint32_t number = 0;
    std::string dir;
    std::string host_dir;  // found by the first ask
  };
  std::optional<Waiting> waiting_;  // read but not yet asked for: no room then
};

}  // namespace zr::counter
