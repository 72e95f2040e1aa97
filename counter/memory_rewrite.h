// The rewrite of a listing held in memory, for a thread that makes no file
// call: the bytes of FILES.BBS in, the bytes of the new listing out, the
// same as the rewrite of the file gives.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "counter/listing_rewrite.h"
#include "counter/run_journal.h"

namespace zr::counter {

struct MemoryRewrite {
  // False when the listing could not be rewritten in memory (the new one
  // would be larger than allowed): the file is to be rewritten instead.
  bool done = false;
  std::string bytes;     // the new listing
  ListingDigest digest;  // of bytes when asked for, else of nothing
};

// Rewrites the whole of a listing's bytes with the line rules of the
// file (ListingReader); area.drop_missing must be clear. The new listing
// may hold at most out_max bytes. made.bytes is the buffer it is made in
// (its room kept for the next use); listing is as it was afterwards.
void RewriteInMemory(std::vector<char>& listing, const AreaRewrite& area, bool hashing, std::size_t out_max,
                     MemoryRewrite& made);

}  // namespace zr::counter
