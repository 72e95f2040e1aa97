// The counter's rewrite of a listing over any bytes, read as the counter
// reads FILES.BBS (long lines whole): the rewrite of a readable file ends
// done, and rewriting its own output again with no new downloads changes
// nothing in a listing of plain text (the counters and layout it writes
// read back as they stand).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/files_bbs.h"
#include "counter/download_matcher.h"
#include "counter/listing_lines.h"
#include "counter/listing_rewrite.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace zr;
using namespace zr::counter;

std::string Rewrite(const std::string& path, const FilesBbsSettings& s, const DownloadMatcher& matcher) {
  ListingReader in;
  if (!in.OpenHost(path)) fuzz::Broken("the listing does not open");
  AreaRewrite area;
  area.settings = &s;
  area.matcher = &matcher;
  area.files_path = "C:\\FILES\\";
  std::string out;
  LineSink sink = [&](std::string_view line) {
    out.append(line);
    out.append("\r\n");
    return true;
  };
  TextSink text_sink = [&](std::string_view text) {
    out.append(text);
    return true;
  };
  RewriteResult r = RewriteListing(PiecesOf(in), sink, text_sink, area);
  in.Close();
  if (r != RewriteResult::Done) fuzz::Broken("the rewrite of a readable listing failed");
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::WriteScratch("FILES.BBS", data, size);
  const DownloadMatcher some({"C:\\FILES\\A.ZIP", "B.ZIP", "C:\\FILES\\A.ZIP", "README.TXT"});
  const DownloadMatcher none({});
  FilesBbsSettings s;
  Rewrite(path, s, some);
  FilesBbsSettings plain;
  plain.max_comment_len = 0;
  plain.zrl_lists = false;
  const std::string once = Rewrite(path, plain, some);
  const std::string again_path = fuzz::WriteScratch(
      "FILES.ZRT", reinterpret_cast<const std::uint8_t*>(once.data()), once.size());
  const std::string twice = Rewrite(again_path, plain, none);
  // A control byte in a line may be read as a separator the second time
  // (the counter's own blanks then close up to the next word): only plain
  // text is held to the same listing.
  bool plain_text = true;
  for (std::size_t i = 0; i < size; ++i) {
    if ((data[i] < 0x20 && data[i] != '\r' && data[i] != '\n') || data[i] == 0x7F) plain_text = false;
  }
  if (plain_text && twice != once) {
    std::size_t at = 0;
    while (at < once.size() && at < twice.size() && once[at] == twice[at]) ++at;
    const std::size_t from = at < 80 ? 0 : at - 80;
    fuzz::Broken("a second rewrite without downloads changed the listing",
                 once.substr(from, 160) + "\n--- became ---\n" + twice.substr(from, 160));
  }
  return 0;
}
