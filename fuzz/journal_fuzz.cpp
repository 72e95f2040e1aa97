// The run journal over any bytes, read as zrt reads it at the start of a
// run: a journal that reads keeps every count and length within its limit,
// its bytes written again are the input's own first bytes (nothing is read
// that was not there, nothing read is lost), and the file gives what the
// bytes give.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "counter/run_journal.h"
#include "fuzz/fuzz_support.h"
#include "platform/dos_path.h"

namespace {

using namespace zr;
using namespace zr::counter;

void CheckLimits(const Journal& j) {
  if (j.save_points.size() > kMaxLines) fuzz::Broken("more save points than lines");
  if (j.downloads.size() > kMaxDownloads) fuzz::Broken("more downloads than the table holds");
  for (const std::string& d : j.downloads) {
    if (d.size() > kMaxDownloadPath) fuzz::Broken("a download over its limit", d);
  }
  if (j.stop > StopReason::MemoryShort) fuzz::Broken("an unknown stop reason");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const std::optional<Journal> j = ParseJournal(bytes);
  if (j) {
    CheckLimits(*j);
    std::vector<std::uint8_t> again = EncodeJournalHead(*j);
    const std::uint64_t head_check = HeadCheck(again);
    for (const JournalArea& a : j->areas) {
      const std::vector<std::uint8_t> rec = EncodeJournalArea(a, head_check);
      again.insert(again.end(), rec.begin(), rec.end());
    }
    if (again.size() > size || !std::equal(again.begin(), again.end(), data)) {
      fuzz::Broken("the journal written again is not the bytes it was read from");
    }
  }
  fuzz::WriteScratch("ZRT.JNL", data, size);
  ForgetDirectoryCache();
  Journal from_file;
  const JournalFound found = ReadJournal("C:\\ZRT.JNL", from_file);
  if (found == JournalFound::kNone) fuzz::Broken("the journal file was not found");
  if ((found == JournalFound::kFound) != j.has_value()) fuzz::Broken("the file and the bytes read differently");
  if (j && !(from_file == *j)) fuzz::Broken("the file gave another journal");
  return 0;
}
