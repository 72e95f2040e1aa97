// Area entries from the two kinds of area file: a line of FLSEARCH.CTL-alike
// text, or a 126-byte FILES.RA record.
#include "common/area_list.h"

#include "common/files_bbs.h"
#include "common/pascal_string.h"
#include "common/runtime.h"
#include "platform/blanks.h"
#include "platform/byte_reader.h"
#include "platform/cp437.h"
#include "platform/dos_path.h"

namespace zr {
namespace {

// Upper case, trimmed, a backslash added unless empty or ending in a
// backslash or colon, cut to 67 characters.
std::string NormaliseAreaPath(std::string_view raw) {
  std::string p = WithBackslash(Trim(Cp437Upper(raw)));
  if (p.size() > kAreaPathMax) p.resize(kAreaPathMax);
  return p;
}

// A decimal whole number with an optional sign, low 16 bits kept; 0 when the
// text is empty or not a number.
std::uint16_t ParseSecurity(std::string_view word) {
  word = Trim(word);
  std::size_t i = 0;
  bool negative = false;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) {
    negative = word[i] == '-';
    ++i;
  }
  if (i == word.size()) return 0;
  std::uint32_t value = 0;  // kept modulo 2^16
  for (; i < word.size(); ++i) {
    if (word[i] < '0' || word[i] > '9') return 0;
    value = (value * 10 + static_cast<std::uint32_t>(word[i] - '0')) & 0xFFFF;
  }
  if (negative) value = (0x10000 - value) & 0xFFFF;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

AreaEntry ParseAreaLine(std::string_view line) {
  AreaEntry e;
  std::int16_t pos = 0;
  e.path = NormaliseAreaPath(ExtractWord(line, 1, pos));
  std::string name(Trim(ExtractWord(line, 3, pos)));
  if (name.size() > kAreaNameMax) name.resize(kAreaNameMax);
  for (char& c : name) {
    if (c == '_') c = ' ';
  }
  e.name = name;
  e.security = ParseSecurity(ExtractWord(line, 2, pos));
  return e;
}

std::optional<AreaEntry> ParseFilesRaRecord(std::span<const std::uint8_t> record) {
  if (record.size() < files_ra::kRecordSize) return std::nullopt;
  std::string name = GetPString(record, files_ra::kName, files_ra::kNameMax);
  std::string path = GetPString(record, files_ra::kPath, files_ra::kPathMax);
  if (name.empty() || path.empty()) return std::nullopt;
  AreaEntry e;
  e.path = NormaliseAreaPath(path);
  if (e.path.empty()) return std::nullopt;  // a path of blanks names no directory
  e.name = std::string(Trim(name));
  if (e.name.size() > kAreaNameMax) e.name.resize(kAreaNameMax);
  e.security = get_le16(record, files_ra::kSecurity);
  return e;
}

}  // namespace zr
