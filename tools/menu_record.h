// One entry of a QuickBBS menu file (*.MNU) and the rules by which ZRN turns
// the board's file listing and file search entries into entries that start
// ZRL. A menu file is a plain sequence of 167-byte records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zr::tools {

// MenuRecord, 167 bytes; only two fields are interpreted, every other byte
// is carried unchanged:
//
//   offset  width  field
//   0       1      MenuEntryType   31 list files, 37 new files, 35 keyword
//                                  search, 36 file search; 7 runs a program
//   1       83     (the board's: display text, security, keys ...)
//   84      81     MenuEntryData   string[80]; for type 7 the command line
//   165     2      (the board's)
inline constexpr std::size_t kMenuRecordSize = 167;
inline constexpr std::size_t kMenuEntryTypeOffset = 0;
inline constexpr std::size_t kMenuEntryDataOffset = 84;
inline constexpr std::size_t kMenuEntryDataMax = 80;

// Entry types the board knows and ZRN handles.
inline constexpr std::uint8_t kMenuRunProgram = 7;
inline constexpr std::uint8_t kMenuListFiles = 31;
inline constexpr std::uint8_t kMenuKeywordSearch = 35;
inline constexpr std::uint8_t kMenuFileSearch = 36;
inline constexpr std::uint8_t kMenuNewFiles = 37;

// The operator's answers, held for the run.
struct MenuAnswers {
  std::string zrl_dir;      // upper case, ends in a backslash or a colon
  bool list_files = false;  // change type 31
  bool new_files = false;   // change type 37
  bool search = false;      // change types 35 and 36
  bool combined = false;    // 35 and 36 both start the combined search
};

// Applies the first matching rule to one record in place; true when the
// record was changed. A changed record has type 7, so running ZRN again with
// the same answers leaves it alone. rec must hold kMenuRecordSize bytes.
bool ApplyMenuRules(std::span<std::uint8_t> rec, const MenuAnswers& answers);

}  // namespace zr::tools
