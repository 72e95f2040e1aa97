// The counter's rewrite of a listing over any bytes, read as the counter
// reads FILES.BBS (long lines whole): the rewrite of a readable file ends
// done, copying the lines that stand as they would be written gives the
// bytes that composing every line gives, and rewriting its own output again
// with no new downloads changes nothing in a listing of plain text (the
// counters and layout it writes read back as they stand). Every rewrite
// is also made from the listing read whole into memory, as a worker makes
// it, which must give the same bytes and digest.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/files_bbs.h"
#include "counter/download_matcher.h"
#include "counter/listing_lines.h"
#include "counter/listing_rewrite.h"
#include "counter/memory_rewrite.h"
#include "counter/run_journal.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace zr;
using namespace zr::counter;

std::string Rewrite(const std::string& path, const FilesBbsSettings& s, const DownloadMatcher& matcher,
                    bool copy = true) {
  ListingReader in;
  if (!in.OpenHost(path)) fuzz::Broken("the listing does not open");
  AreaRewrite area;
  area.settings = &s;
  area.matcher = &matcher;
  area.files_path = "C:\\FILES\\";
  area.copy_settled_lines = copy;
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
  // The same listing read whole and rewritten in memory, as a worker does.
  ListingReader whole;
  std::vector<char> bytes;
  if (!whole.OpenHost(path) || whole.TakeWhole(std::size_t{1} << 26, bytes) != BufferedReader::Whole::kTaken) {
    fuzz::Broken("the listing is not read whole");
  }
  whole.Close();
  MemoryRewrite made;
  RewriteInMemory(bytes, area, true, std::size_t{1} << 28, made);
  ContentHash digest;
  digest.Add(std::string_view(out));
  if (!made.done || made.bytes != out || !(made.digest == ListingDigest{digest.size(), digest.Value()})) {
    std::size_t at = 0;
    while (at < out.size() && at < made.bytes.size() && out[at] == made.bytes[at]) ++at;
    const std::size_t from = at < 80 ? 0 : at - 80;
    fuzz::Broken("the rewrite in memory differs from the rewrite of the file",
                 out.substr(from, 160) + "\n--- in memory ---\n" + made.bytes.substr(from, 160));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::WriteScratch("FILES.BBS", data, size);
  const DownloadMatcher some({"C:\\FILES\\A.ZIP", "B.ZIP", "C:\\FILES\\A.ZIP", "README.TXT"});
  const DownloadMatcher none({});
  // Where two rewrites of the same bytes first differ, shown around it.
  auto differ = [](const char* what, const std::string& a, const std::string& b) {
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    const std::size_t from = at < 80 ? 0 : at - 80;
    fuzz::Broken(what, a.substr(from, 160) + "\n--- against ---\n" + b.substr(from, 160));
  };
  FilesBbsSettings s;
  FilesBbsSettings blank_fill;
  blank_fill.counter_format = "(##) dl";
  blank_fill.counter_spaces = 0;
  blank_fill.max_comment_len = 30;
  blank_fill.fido_fam_comment = true;
  for (const FilesBbsSettings* settings : {&s, &blank_fill}) {
    const std::string copied = Rewrite(path, *settings, some);
    const std::string composed = Rewrite(path, *settings, some, false);
    if (copied != composed) differ("copying settled lines changed the listing", copied, composed);
  }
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
  if (plain_text && twice != once) differ("a second rewrite without downloads changed the listing", once, twice);
  return 0;
}
