// The door's in-archive listing: after each file entry, the members of the
// file when it is an archive. In the listing modes every member is written
// under its entry; in search mode every member whose name matches the mask
// is written with a pointer to the archive that holds it.
#pragma once

#include <string>
#include <string_view>

#include "archive/archive_entry.h"
#include "archive/archive_reader.h"
#include "common/area_records.h"
#include "finder/door_io.h"
#include "finder/listing_text.h"

namespace zr::finder {

inline constexpr std::string_view kContainedIn = "CONTAINED IN --> ";

// True when a member gets a line: every ZIP local header whatever its
// method, and the members of the other formats whose kind is listed (1-11,
// 100-151, 200-251). Directory entries and members without a name get none.
bool ListedMember(const archive::ArchiveEntry& e);

// ShowArchiveMembers for the entry in hand (DoorState's ArchiveFileName in
// the area's FilesPath), with the door's own reader or a given one. The
// archive is closed on every way out, the door's exits included.
void ShowArchiveMembers(Door& door, const AreaPathRecord& area);
void ShowArchiveMembers(Door& door, const AreaPathRecord& area, archive::ArchiveReader& reader);

// The door's one archive reader (one archive open at a time, only inside
// ShowArchiveMembers).
archive::ArchiveReader& DoorArchiveReader();

}  // namespace zr::finder
