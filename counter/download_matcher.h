// Counts how many entries of the download table match a file of a listing.
// An entry matches a full path when it equals it character for character
// (case included), and a bare file name (no directory part) also matches
// when it equals the file-name part of the full path. The counts are those
// of comparing the path with every entry, found through two hash tables so
// that an update costs in proportion to its lines plus its entries. The
// tables are flat (open addressing, a power-of-two size, the hash kept
// beside each slot), with a bit filter of 8 KB in front of them: a look-up
// of a name that is not there, the common case, costs one hash and mostly
// two bit reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zr::counter {

class DownloadMatcher {
 public:
  explicit DownloadMatcher(const std::vector<std::string>& entries);

  // The number of entries that match the full path of one file.
  std::uint32_t Matches(std::string_view full_path) const;

  // The matching of the files of one directory (a listing's), its part of
  // the hash made once: Matches(name) is the matcher's Matches(dir + name),
  // at its quickest for a directory that ends in '\' or ':' (or none) and a
  // name without either. The matcher and dir must outlive it.
  class InDirectory {
   public:
    std::uint32_t Matches(std::string_view name) const;

   private:
    friend class DownloadMatcher;
    InDirectory(const DownloadMatcher& m, std::string_view dir);
    const DownloadMatcher& matcher_;
    std::string_view dir_;
    std::uint64_t dir_hash_;
    bool splits_;  // FileNameStart(dir + name) is the size of dir
  };
  InDirectory ForDirectory(std::string_view dir) const { return InDirectory(*this, dir); }

 private:
  // Distinct entries and how often each occurs, found by hash. The hash of
  // a key is made of the hashes of its directory part and its file-name
  // part, so that the files of one directory share the first.
  class CountTable {
   public:
    void Add(std::string_view key);
    std::uint32_t Count(std::string_view key) const;
    // The count of the key dir + name (split where FileNameStart splits it)
    // of the given hash; the usual answer, none, without a call.
    std::uint32_t Count(std::string_view dir, std::string_view name, std::size_t hash) const {
      return keys_.empty() || !InFilter(hash) ? 0 : Probe(dir, name, hash);
    }

   private:
    struct Slot {
      std::size_t hash = 0;
      std::uint32_t index = kEmpty;  // into keys_ and counts_
    };
    static constexpr std::uint32_t kEmpty = ~std::uint32_t{0};
    // Two bits for every key, each chosen by 16 bits of its hash: a name
    // with a bit clear is not there, found without a look at the slots
    // (two bits let through one name in some 200 where one lets through
    // one in 25, with 2,500 entries).
    static constexpr std::size_t kFilterBits = 1 << 16;
    static std::size_t FilterBit(std::size_t hash) { return (hash >> 40) & (kFilterBits - 1); }
    static std::size_t SecondFilterBit(std::size_t hash) { return (hash >> 20) & (kFilterBits - 1); }
    bool InFilter(std::size_t hash) const {
      const std::size_t a = FilterBit(hash), b = SecondFilterBit(hash);
      return (filter_[a / 64] >> (a % 64) & filter_[b / 64] >> (b % 64) & 1) != 0;
    }
    std::uint32_t Probe(std::string_view dir, std::string_view name, std::size_t hash) const;
    std::size_t Find(std::string_view key, std::size_t hash) const;  // a slot: its key's or empty
    void Grow();
    std::vector<std::uint64_t> filter_;
    std::vector<Slot> slots_;
    std::vector<std::string> keys_;
    std::vector<std::uint32_t> counts_;
  };
  CountTable by_path_;  // entries with a directory part
  CountTable by_name_;  // bare file names
};

// The reference rule, one comparison per entry; the matcher gives the same.
std::uint32_t CountMatchesByScan(const std::vector<std::string>& entries, std::string_view full_path);

}  // namespace zr::counter
