// The door's seventeen colour roles: what each of the installation record's
// 17 colour attributes (Colours) is drawn with, in their order in the
// record, and the attribute each has in a record never installed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/pc_colour.h"

namespace zr {

enum class ColourRole : std::uint8_t {
  Error = 0,       // error and warning lines, the time-out line
  NewFiles,        // the "*" of a new file
  MissingFiles,    // the missing-file text
  HeadersLow,      // banner text, statistics block
  HeadersHigh,     // version in the banner, statistics numbers
  QuestionsLow,    // question text
  QuestionsHigh,   // default answer letters and the answer area
  NormalFiles,     // file names
  InArcFiles,      // archive member names
  NormalFileSize,  // file sizes
  InArcFileSize,   // member sizes
  NormalFileDate,  // file dates
  InArcFileDate,   // member dates
  NormalComments,  // comments and their continuation lines
  InArcComments,   // text after archive members
  ArtWork,         // listing lines that are not file entries
  AreaSeparators,  // area names in the all-areas modes
};
inline constexpr int kColourRoleCount = 17;

constexpr std::size_t RoleIndex(ColourRole role) { return static_cast<std::size_t>(role); }

// The attributes of a record never installed, one per role.
inline constexpr std::array<std::uint8_t, kColourRoleCount> kDefaultRoleColours = {
    Attr(PcColour::LightRed),                           // Error
    Attr(PcColour::LightGreen, PcColour::Black, true),  // NewFiles, blinking
    Attr(PcColour::LightRed),                           // MissingFiles
    Attr(PcColour::Cyan),                               // HeadersLow
    Attr(PcColour::LightCyan),                          // HeadersHigh
    Attr(PcColour::Cyan),                               // QuestionsLow
    Attr(PcColour::LightCyan),                          // QuestionsHigh
    Attr(PcColour::Yellow),                             // NormalFiles
    Attr(PcColour::Brown),                              // InArcFiles
    Attr(PcColour::LightMagenta),                       // NormalFileSize
    Attr(PcColour::Magenta),                            // InArcFileSize
    Attr(PcColour::LightGreen),                         // NormalFileDate
    Attr(PcColour::Green),                              // InArcFileDate
    Attr(PcColour::LightCyan),                          // NormalComments
    Attr(PcColour::Cyan),                               // InArcComments
    Attr(PcColour::White),                              // ArtWork
    Attr(PcColour::LightGreen),                         // AreaSeparators
};

}  // namespace zr
