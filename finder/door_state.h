// DoorState, the door's single state record: what the switches, the drop
// files and the caller's answers decided, and the listing state of the entry
// in hand. One run serves one caller.
#pragma once

#include <cstdint>
#include <string>

namespace zr::finder {

// Line end of everything the door sends: LF then CR.
inline constexpr std::string_view kLfCr = "\n\r";
// A SearchFromDate that no file's date reaches: nothing counts as new.
inline constexpr std::uint32_t kNothingIsNew = 0x7FFFFFFF;

struct DoorState {
  bool LocalMode = false;          // no remote caller (EXITINFO.BBS baud 0): no link call at all
  std::int16_t BaudRate = -1;      // /B, else EXITINFO.BBS; -1 not yet known
  std::int16_t PortNumber = -1;    // /F, else DORINFO1.DEF; 0 = COM1
  std::int16_t PageLines = 24;     // EXITINFO.BBS screen length, at least 10
  std::int16_t PageLineCounter = 0;
  std::uint16_t CallerLevel = 65000;
  bool AnsiEnabled = false;
  bool MorePrompt = true;
  std::uint32_t LastCallDate = 0;    // packed DOS date-time, time 0
  bool HasLastCall = true;           // false when the drop file gives no last call (DOOR32.SYS)
  std::uint32_t SearchFromDate = 0;  // files dated on or after it are new
  std::string AreaPath;              // /A: upper case, ending in a backslash
  bool AllAreas = true;              // false only in area listing mode
  bool SearchMode = false;           // /S, /FL or /KW given
  std::uint8_t SearchKind = 0;       // 0 caller chooses, 1 file names, 2 keywords
  bool NewFilesSwitch = false;       // /N given
  std::string DropPath;              // /D: the drop file or its node directory, as written
  int HandedDescriptor = -1;         // DOOR32.SYS: the caller's inherited descriptor
  bool KeywordSearch = false;
  std::string SearchText;            // keyword or file mask, at most 20
  bool IncludeInArc = false;
  bool OnlyNew = false;
  bool LongComments = true;
  // Clears the caller's screen and homes the cursor (today's terminals do
  // not home it on ESC [2J as ANSI.SYS did); a form feed without ANSI.
  std::string ClearScreen = "\x1b[2J\x1b[H";
  bool FilesBbsOpen = false;
  // Listing state of the current entry.
  bool EntryShown = false;
  std::string CurrentFileName;     // whole; the listing shows at most 12 (ShownFileName)
  // The name the entry's lookup found in FilesPath, as the host spells it
  // and however long; empty when the file was not found (or its name could
  // lead out of the area). The archive reader opens this name.
  std::string ArchiveFileName;
  std::string ContinuationIndent;  // at most 40
  std::string LineBuffer;          // at most 255
};

}  // namespace zr::finder
