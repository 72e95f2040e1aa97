// The menu entry rules of ZRN.
#include "tools/menu_record.h"

#include <string_view>

#include "common/pascal_string.h"
#include "platform/blanks.h"

namespace zr::tools {
namespace {

}  // namespace

bool ApplyMenuRules(std::span<std::uint8_t> rec, const MenuAnswers& a) {
  if (rec.size() < kMenuRecordSize) return false;
  const std::uint8_t type = rec[kMenuEntryTypeOffset];
  std::string data;
  if (a.list_files && type == kMenuListFiles) {
    // No blank between /A and the old data: the old data is the area path
    // the board listed, and ZRL reads it glued to the switch.
    const std::string old = GetPString(rec, kMenuEntryDataOffset, kMenuEntryDataMax);
    data = a.zrl_dir + "ZRL.EXE /A" + std::string(TrimSpaces(old));
  } else if (a.new_files && type == kMenuNewFiles) {
    data = a.zrl_dir + "ZRL.EXE /N";
  } else if (a.search && (type == kMenuKeywordSearch || type == kMenuFileSearch)) {
    if (a.combined)
      data = a.zrl_dir + "ZRL.EXE /S";
    else if (type == kMenuKeywordSearch)
      data = a.zrl_dir + "ZRL.EXE /KW";
    else
      data = a.zrl_dir + "ZRL.EXE /FL";
  } else {
    return false;
  }
  rec[kMenuEntryTypeOffset] = kMenuRunProgram;
  PutPString(rec, kMenuEntryDataOffset, kMenuEntryDataMax, data);  // cut to 80
  return true;
}

}  // namespace zr::tools
