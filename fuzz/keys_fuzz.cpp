// The key decoder over any bytes, from a terminal and from a pipe: the keys
// are the same however the bytes are split into reads, the keys taken
// between reads as the programs take them.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/keys.h"

namespace {

using namespace zr;

std::vector<Key> Drain(KeyDecoder& d, std::vector<Key>& out) {
  while (auto k = d.Next()) out.push_back(*k);
  return out;
}

// The keys of the bytes fed in pieces cut at the given points.
std::vector<Key> Decode(KeyDecoder::Source source, std::string_view bytes, const std::vector<std::size_t>& cuts) {
  KeyDecoder d(source);
  std::vector<Key> keys;
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    d.Feed(bytes.substr(from, cut - from));
    Drain(d, keys);
    from = cut;
  }
  d.Feed(bytes.substr(from));
  d.Flush();
  Drain(d, keys);
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the cut points; the rest are the keys' bytes.
  const std::uint8_t pick = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::size_t> every;
  std::vector<std::size_t> some;
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    every.push_back(i);
    if ((i * 7 + pick) % 5 == 0) some.push_back(i);
  }
  for (auto source : {KeyDecoder::Source::kTerminal, KeyDecoder::Source::kPipe}) {
    const std::vector<Key> whole = Decode(source, bytes, {});
    if (Decode(source, bytes, every) != whole) fuzz::Broken("the keys differ when read byte by byte");
    if (Decode(source, bytes, some) != whole) fuzz::Broken("the keys differ when read in pieces");
    if (bytes.size() > 1) {
      const std::vector<std::size_t> one{1 + pick % (bytes.size() - 1)};
      if (Decode(source, bytes, one) != whole) fuzz::Broken("the keys differ when read in two pieces");
    }
  }
  return 0;
}
