// The settings of the door's installation record, read once at start-up:
// the door keeps no other configuration.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/files_bbs.h"
#include "finder/colour_code.h"

namespace zr {
class InstallRecord;
}

namespace zr::finder {

struct DoorConfig {
  std::string SystemDir;
  std::string DatabaseDir = "C:\\ZRSERIES\\";
  std::string AreaFile = "C:\\QUICKBBS\\FLSEARCH.CTL";
  std::uint16_t BbsType = 1;
  bool NoAreaChangeTest = false;
  bool FossilBoot = false;
  bool OfferInArc = true;
  bool OfferNewOnly = true;
  bool OfferShortComments = true;
  bool ShowAreaStats = true;
  bool AlienExtensions = false;
  std::string MissingText = "MISSING";
  std::string InArcCommentText = "\xF7\xF7";
  std::string LowSecText = "SECURITY DOES NOT ALLOW";
  std::string DateFormat = "mm-dd-yy";
  std::uint16_t MaxSecLevel = 0;
  std::array<std::uint8_t, kColourRoleCount> Colours = kDefaultRoleColours;
  FilesBbsSettings FilesBbs;         // counter characters, spacing, MaxCommentLen, mark lines
  std::vector<std::uint8_t> Record;  // the 2172 bytes, for /CFG

  std::uint8_t colour(ColourRole role) const { return Colours[RoleIndex(role)]; }
  std::uint16_t MaxCommentLen() const { return FilesBbs.max_comment_len; }
};

// The door's settings as the installation record holds them.
DoorConfig DoorConfigFrom(const InstallRecord& rec);

}  // namespace zr::finder
