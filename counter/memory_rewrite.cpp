// A listing's rewrite from memory into memory.
#include "counter/memory_rewrite.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace zr::counter {

void RewriteInMemory(std::vector<char>& listing, const AreaRewrite& area, bool hashing, std::size_t out_max,
                     MemoryRewrite& made) {
  made.done = false;
  made.digest = {};
  std::string& out = made.bytes;
  out.clear();
  // Most listings come out a little longer than they went in.
  out.reserve(std::min(out_max, listing.size() + listing.size() / 8 + 256));
  ListingReader in;
  in.OpenMemory(std::move(listing));
  const RewriteResult r = RewriteListingInto(in, out, out_max, area);
  listing = in.TakeMemory();
  if (r != RewriteResult::Done) {
    out.clear();
    return;
  }
  ContentHash digest;
  if (hashing) digest.Add(std::string_view(out));
  made.digest = ListingDigest{digest.size(), digest.Value()};
  made.done = true;
}

}  // namespace zr::counter
