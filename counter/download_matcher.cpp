// The hashed matching of download entries against full paths.
#include "counter/download_matcher.h"

#include <algorithm>
#include <cstring>

#include "counter/log_line.h"

namespace zr::counter {
namespace {

std::uint64_t Load64(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

std::uint32_t Load32(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The hash of a part of a key (its directory, its file name): its length,
// then eight bytes at a time (the last eight may overlap the word before),
// each multiplied in. A few instructions a word, against the library's
// hash of the bytes, which is made for any length of text.
// Also tells, from the same words, whether the part holds a '\' or a ':'.
std::uint64_t PartHash(std::string_view part, bool* splits = nullptr) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  const char* p = part.data();
  const std::size_t n = part.size();
  std::uint64_t h = (n + 1) * 0xC2B2AE3D27D4EB4Full;
  std::uint64_t stops = 0;
  auto mix = [&](std::uint64_t w) {
    h = (h ^ w) * kMul;
    h ^= h >> 32;
    if (splits != nullptr) stops |= BytesEqual(w, '\\') | BytesEqual(w, ':');
  };
  if (n >= 8) {
    std::size_t at = 0;
    for (; at + 8 <= n; at += 8) mix(Load64(p + at));
    if (at < n) mix(Load64(p + n - 8));
  } else if (n >= 4) {
    mix(Load32(p) | std::uint64_t{Load32(p + n - 4)} << 32);
  } else if (n > 0) {
    mix(static_cast<unsigned char>(p[0]) | static_cast<std::uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8 |
        static_cast<std::uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16);
  }
  if (splits != nullptr) *splits = stops != 0;
  return h;
}

// The hash of a key from those of its parts, with a final mix that spreads
// every bit over the whole word (the filter takes its bits from the top).
std::size_t KeyHash(std::uint64_t dir_hash, std::uint64_t name_hash) {
  std::uint64_t h = (dir_hash ^ 0x165667B19E3779F9ull) * 0x9E3779B97F4A7C15ull ^ name_hash;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return static_cast<std::size_t>(h);
}

std::size_t KeyHash(std::string_view key) {
  const std::size_t name_at = FileNameStart(key);
  return KeyHash(PartHash(key.substr(0, name_at)), PartHash(key.substr(name_at)));
}

}  // namespace

std::size_t DownloadMatcher::CountTable::Find(std::string_view key, std::size_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.index == kEmpty || (s.hash == hash && keys_[s.index] == key)) return i;
  }
}

void DownloadMatcher::CountTable::Grow() {
  // At most half full, so every probe ends at an empty slot soon.
  std::vector<Slot> old(std::max<std::size_t>(16, slots_.size() * 2));
  old.swap(slots_);
  for (const Slot& s : old) {
    if (s.index != kEmpty) slots_[Find(keys_[s.index], s.hash)] = s;
  }
}

void DownloadMatcher::CountTable::Add(std::string_view key) {
  if ((keys_.size() + 1) * 2 > slots_.size()) Grow();
  const std::size_t hash = KeyHash(key);
  Slot& s = slots_[Find(key, hash)];
  if (s.index != kEmpty) {
    ++counts_[s.index];
    return;
  }
  s = {hash, static_cast<std::uint32_t>(keys_.size())};
  if (filter_.empty()) filter_.assign(kFilterBits / 64, 0);
  for (const std::size_t bit : {FilterBit(hash), SecondFilterBit(hash)}) filter_[bit / 64] |= std::uint64_t{1} << (bit % 64);
  keys_.emplace_back(key);
  counts_.push_back(1);
}

std::uint32_t DownloadMatcher::CountTable::Count(std::string_view key) const {
  if (keys_.empty()) return 0;
  const std::size_t hash = KeyHash(key);
  if (!InFilter(hash)) return 0;
  const Slot& s = slots_[Find(key, hash)];
  return s.index == kEmpty ? 0 : counts_[s.index];
}

std::uint32_t DownloadMatcher::CountTable::Probe(std::string_view dir, std::string_view name,
                                                 std::size_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.index == kEmpty) return 0;
    const std::string_view key = keys_[s.index];
    if (s.hash == hash && key.size() == dir.size() + name.size() && key.starts_with(dir) && key.ends_with(name)) {
      return counts_[s.index];
    }
  }
}

DownloadMatcher::InDirectory::InDirectory(const DownloadMatcher& m, std::string_view dir)
    : matcher_(m),
      dir_(dir),
      dir_hash_(PartHash(dir)),
      splits_(dir.empty() || dir.back() == '\\' || dir.back() == ':') {}

std::uint32_t DownloadMatcher::InDirectory::Matches(std::string_view name) const {
  // A path that does not split between the directory and the name (a name
  // with a directory part of its own, a directory without its backslash):
  // the whole path, the rare way.
  bool has_stop = false;
  const std::uint64_t name_hash = PartHash(name, &has_stop);
  if (!splits_ || has_stop) return matcher_.Matches(std::string(dir_).append(name));
  std::uint32_t n = 0;
  // As in Matches: in a directory the path has a directory part; in none
  // it is a bare name, counted by the bare entries alone.
  if (!dir_.empty()) n += matcher_.by_path_.Count(dir_, name, KeyHash(dir_hash_, name_hash));
  n += matcher_.by_name_.Count({}, name, KeyHash(PartHash({}), name_hash));
  return n;
}

DownloadMatcher::DownloadMatcher(const std::vector<std::string>& entries) {
  for (const std::string& e : entries) (FileNameStart(e) == 0 ? by_name_ : by_path_).Add(e);
}

std::uint32_t DownloadMatcher::Matches(std::string_view full_path) const {
  std::uint32_t n = 0;
  // A bare entry can equal the full path only when the path is itself a
  // bare name, and then the path is its own file-name part: one lookup in
  // by_name_ covers both rules without counting an entry twice.
  const std::size_t name_at = FileNameStart(full_path);
  if (name_at != 0) n += by_path_.Count(full_path);
  n += by_name_.Count(full_path.substr(name_at));
  return n;
}

std::uint32_t CountMatchesByScan(const std::vector<std::string>& entries, std::string_view full_path) {
  std::string_view name = full_path.substr(FileNameStart(full_path));
  std::uint32_t n = 0;
  for (const std::string& e : entries) {
    if (e == full_path || (FileNameStart(e) == 0 && e == name)) ++n;
  }
  return n;
}

}  // namespace zr::counter
