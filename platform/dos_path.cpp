// Resolution of DOS paths on the host: drive mapping, separators, lexical
// "." and "..", and case-insensitive component matching over a cached
// listing of each directory.
#include "platform/dos_path.h"

#include <sys/stat.h>
#include <dirent.h>
#include <unistd.h>


#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <new>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "platform/quiet_thread.h"

namespace zr {
namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

std::string HostCwd() {
  std::vector<char> buf(4096);
  for (int tries = 0; tries < 8; ++tries) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) return std::string(buf.data());
    if (errno != ERANGE) break;
    buf.resize(buf.size() * 2);
  }
  return "/";
}

// Splits a host path into its directory and last name.
void SplitHost(const std::string& path, std::string& dir, std::string& name) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  auto slash = p.rfind('/');
  if (slash == std::string::npos) {
    dir.assign(1, '.');
    name = p;
  } else {
    dir = slash == 0 ? "/" : p.substr(0, slash);
    name = p.substr(slash + 1);
  }
}

// The lookup key of a name: CP437, upper-cased the suite's way.
std::string KeyOfCp437(std::string_view cp437) { return Cp437Upper(cp437); }
std::string KeyOfHost(std::string_view utf8) {
  // Printable ASCII is the same in UTF-8 and CP437: no conversion needed.
  for (char c : utf8) {
    if (c < 0x20 || c > 0x7E) return Cp437Upper(Utf8ToCp437(utf8));
  }
  return Cp437Upper(utf8);
}

// The names of one directory by lookup key. Every name and its key (unless
// the name is its own key, as an upper-case ASCII name is) are kept in one
// text, and a flat table (open addressing, a power-of-two size, at most half
// full, the key's hash kept with each name) finds them: no allocation per
// name, so a large directory is read and dropped cheaply. A name removed
// stays in the text, marked gone.
class NameIndex {
 public:
  // Adds a name the directory holds (once: a name already there is kept).
  void Add(std::string_view name) { Insert(name, KeyOfHost(name), true); }
  // Adds a name read from the directory, which lists each name once.
  void AddListed(std::string_view name) { Insert(name, KeyOfHost(name), false); }
  void Remove(std::string_view name) {
    const std::string key = KeyOfHost(name);
    const std::size_t hash = std::hash<std::string_view>{}(key);
    ForKey(key, hash, [&](Entry& e) {
      if (NameOf(e) == name) e.gone = true;
    });
  }
  // The spelling of a key to use: exact when the directory holds it, else
  // the first in byte order of those it holds; nullopt when it holds none.
  std::optional<std::string> Spelling(std::string_view key, std::string_view exact) {
    std::optional<std::string_view> first;
    bool has_exact = false;
    ForKey(key, std::hash<std::string_view>{}(key), [&](Entry& e) {
      const std::string_view n = NameOf(e);
      if (n == exact) has_exact = true;
      if (!first || n < *first) first = n;
    });
    if (has_exact) return std::string(exact);
    if (first) return std::string(*first);
    return std::nullopt;
  }
  // Room for count names of name_bytes in all, so that a directory read
  // whole is held in no more memory than it needs, with some to spare for
  // the few names (spare) the program then makes there (a full index would
  // double its memory for the first).
  void Reserve(std::size_t count, std::size_t name_bytes, std::size_t spare) {
    count += count / 32 + spare;
    text_.reserve(2 * (name_bytes + name_bytes / 32) + 64 * spare);
    entries_.reserve(count);
    const std::size_t slots = SlotsFor(count);
    if (slots > slots_.size()) {
      slots_.assign(slots, 0);
      for (std::uint32_t j = 0; j < entries_.size(); ++j) {
        if (!entries_[j].gone) Place(j);
      }
    }
  }
  // About the memory an index of count names of name_bytes in all holds.
  static std::size_t BytesFor(std::size_t count, std::size_t name_bytes) {
    return 2 * name_bytes + count * sizeof(Entry) + SlotsFor(count) * sizeof(std::uint32_t);
  }
  // The memory the index holds.
  std::size_t Bytes() const {
    return text_.capacity() + entries_.capacity() * sizeof(Entry) + slots_.capacity() * sizeof(std::uint32_t);
  }

 private:
  struct Entry {
    std::uint32_t hash = 0;  // of the key (its low bits)
    std::uint32_t at = 0;    // the name in text_, its key right after it
    std::uint16_t name_len = 0;
    std::uint16_t key_len = 0;
    bool key_is_name = false;  // no key text: the name is its own key
    bool gone = false;
  };
  // A table at most half full.
  static std::size_t SlotsFor(std::size_t count) {
    std::size_t slots = 64;
    while (slots < 2 * (count + 1)) slots *= 2;
    return slots;
  }
  std::string_view NameOf(const Entry& e) const { return std::string_view(text_).substr(e.at, e.name_len); }
  std::string_view KeyOf(const Entry& e) const {
    return std::string_view(text_).substr(e.key_is_name ? e.at : e.at + e.name_len, e.key_len);
  }

  // Calls f for every name still there whose key is key.
  template <typename F>
  void ForKey(std::string_view key, std::size_t hash, F f) {
    if (slots_.empty()) return;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask; slots_[i] != 0; i = (i + 1) & mask) {
      Entry& e = entries_[slots_[i] - 1];
      if (e.hash == static_cast<std::uint32_t>(hash) && !e.gone && KeyOf(e) == key) f(e);
    }
  }

  void Place(std::uint32_t index) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = entries_[index].hash & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = index + 1;
  }

  void Insert(std::string_view name, const std::string& key, bool unless_there) {
    // Host names are at most 255 bytes; a longer one could not be opened.
    if (name.size() > 0xFFFF || key.size() > 0xFFFF) return;
    const std::size_t hash = std::hash<std::string_view>{}(key);
    if (unless_there) {
      bool there = false;
      ForKey(key, hash, [&](Entry& e) { there = there || NameOf(e) == name; });
      if (there) return;
    }
    if ((entries_.size() + 1) * 2 > slots_.size()) {
      slots_.assign(std::max<std::size_t>(64, slots_.size() * 2), 0);
      for (std::uint32_t j = 0; j < entries_.size(); ++j) {
        if (!entries_[j].gone) Place(j);
      }
    }
    Entry e;
    e.hash = static_cast<std::uint32_t>(hash);
    e.at = static_cast<std::uint32_t>(text_.size());
    e.name_len = static_cast<std::uint16_t>(name.size());
    e.key_len = static_cast<std::uint16_t>(key.size());
    e.key_is_name = key == name;
    text_.append(name);
    if (!e.key_is_name) text_.append(key);
    entries_.push_back(e);
    Place(static_cast<std::uint32_t>(entries_.size() - 1));
  }

  std::string text_;
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> slots_;  // an index into entries_ plus one, 0 when empty
};

struct DirStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  std::int64_t mtime_ns = 0;
  bool operator==(const DirStamp&) const = default;
};

std::int64_t ToNs(const struct timespec& ts) {
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

bool StampOf(const std::string& dir, DirStamp& out) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  out.dev = st.st_dev;
  out.ino = st.st_ino;
  out.mtime_ns = ToNs(st.st_mtim);
  return true;
}

std::int64_t NowNs() {
  struct timespec ts {};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return ToNs(ts);
}

// A listing is "unsettled" when the directory changed so shortly before it
// was read that a change in the same time-stamp tick could be missing. The
// tick is at most a few milliseconds on the usual file systems; a directory
// time of whole seconds comes from a file system that keeps only seconds (or
// two of them), and there the window is two seconds. A miss in an unsettled
// listing reads the directory again; inside the long window of such a file
// system not more often than every 20 ms, so a burst of lookups of new names
// stays cheap.
constexpr std::int64_t kUnsettledNs = 20000000LL;
constexpr std::int64_t kUnsettledCoarseNs = 2000000000LL;
constexpr std::int64_t kCoarseRereadGapNs = 20000000LL;

bool CoarseTime(std::int64_t mtime_ns) { return mtime_ns % 1000000000LL == 0; }

std::int64_t UnsettledWindow(std::int64_t mtime_ns) {
  return CoarseTime(mtime_ns) ? kUnsettledCoarseNs : kUnsettledNs;
}

std::int64_t RereadGap(std::int64_t mtime_ns) { return CoarseTime(mtime_ns) ? kCoarseRereadGapNs : 0; }

// The keys a listing is kept for: empty for every name the directory
// holds, else only the names of these keys (a caller that looks up a few
// names in a large directory needs no more, and such a listing is small).
using ListingKeys = std::vector<std::string>;

bool Covers(const ListingKeys& keys, std::string_view key) {
  return keys.empty() || std::find(keys.begin(), keys.end(), key) != keys.end();
}

// True when a name read from a directory is one a listing of keys keeps.
// A printable ASCII name is its key's length, so most names of a large
// directory are passed over by their length alone.
bool Kept(const ListingKeys& keys, std::string_view name) {
  if (keys.empty()) return true;
  if (std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c <= 0x7E; }) &&
      std::none_of(keys.begin(), keys.end(), [&](const std::string& k) { return k.size() == name.size(); })) {
    return false;
  }
  return Covers(keys, KeyOfHost(name));
}

struct Listing {
  DirStamp stamp;
  bool unsettled = false;
  std::int64_t read_ns = 0;  // when the listing was read
  std::uint64_t used = 0;    // the cache's use count when it was last used
  // The host names by their upper-cased CP437 key: every one, or those of
  // keys only. It answers for the keys it covers exactly as a listing of
  // every name would; a lookup of any other key reads the directory.
  ListingKeys keys;
  NameIndex names;
  bool covers(std::string_view key) const { return Covers(keys, key); }
};

// The listings of the directories in use: a run that goes through many
// large directories one after the other keeps only the last few, so its
// memory does not grow with the board. They are bounded in number and in
// bytes: a few directories of 100,000 files each would otherwise be held
// together (some 8 MB apiece); the listing in use is kept whatever its size.
constexpr std::size_t kMaxListings = 16;
constexpr std::size_t kMaxListingBytes = 6 * 1024 * 1024;
std::unordered_map<std::string, Listing> g_cache;
std::uint64_t g_uses = 0;
std::atomic<std::uint64_t> g_reads{0};


Listing* Used(Listing& l) {
  l.used = ++g_uses;
  return &l;
}

// The listings other than keep's go, least recently used first, while
// there are more than the cache keeps, or they hold more than most bytes.
void Trim(const std::string& keep, std::size_t most = kMaxListingBytes) {
  for (;;) {
    std::size_t bytes = 0;
    auto oldest = g_cache.end();
    for (auto it = g_cache.begin(); it != g_cache.end(); ++it) {
      bytes += it->second.names.Bytes();
      if (it->first != keep && (oldest == g_cache.end() || it->second.used < oldest->second.used)) oldest = it;
    }
    if (oldest == g_cache.end() || (g_cache.size() <= kMaxListings && bytes <= most)) return;
    g_cache.erase(oldest);
  }
}

// What reading a directory gives, before the names are indexed: only host
// calls and the names' bytes, so a helper thread can do it.
struct DirectoryNames {
  DirStamp stamp;
  std::int64_t read_ns = 0;
  std::string names;  // each name followed by a NUL
};

// Reads the names of a directory (only those of keys, when some are given).
// go_on, when given, is told the bytes kept so far every 64 KB of them; the
// read is given up (false) when it says no.
bool ReadNames(const std::string& dir, DirectoryNames& out, const ListingKeys& keys,
               const std::function<bool(std::size_t)>& go_on = nullptr) {
  if (!StampOf(dir, out.stamp)) return false;
  const std::unique_ptr<DIR, int (*)(DIR*)> open(::opendir(dir.c_str()), ::closedir);
  DIR* const d = open.get();
  if (d == nullptr) return false;
  ++g_reads;
  out.read_ns = NowNs();
  out.names.clear();
  constexpr std::size_t kTellEvery = 64 * 1024;
  std::size_t told = 0;
  while (struct dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == ".." || !Kept(keys, name)) continue;
    out.names.append(name).push_back('\0');
    if (go_on && out.names.size() - told >= kTellEvery) {
      told = out.names.size();
      if (!go_on(told)) {
        out.names = std::string();
        return false;
      }
    }
  }
  return true;
}

Listing IndexNames(const DirectoryNames& read, ListingKeys keys) {
  Listing l;
  l.keys = std::move(keys);
  l.stamp = read.stamp;
  l.read_ns = read.read_ns;
  l.unsettled = read.read_ns - read.stamp.mtime_ns < UnsettledWindow(read.stamp.mtime_ns);
  std::string_view rest = read.names;
  const auto count = static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\0'));
  // Room for the names the program makes there: a few, or one per key.
  l.names.Reserve(count, rest.size() - count, l.keys.empty() ? 16 : l.keys.size());
  while (!rest.empty()) {
    const std::size_t end = rest.find('\0');
    l.names.AddListed(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  return l;
}

bool ReadListing(const std::string& dir, Listing& out, const ListingKeys& keys = {}) {
  DirectoryNames read;
  if (!ReadNames(dir, read, keys)) return false;
  out = IndexNames(read, keys);
  return true;
}

// Listings read ahead on a few helper threads: the directories the program
// will look in next (the next areas of a counter run), read while it works
// on the ones before, so the wait for the disk overlaps that work. They are
// read in the order asked, several at once; a listing is taken into the
// cache when the program looks there, and there checked against the
// directory like any cached listing.
//
// What is asked and not yet taken is bounded: at most kMaxAhead directories
// (asked, being read or read) of which at most kMaxWhole are listed whole
// (the others only for a few keys: a few hundred bytes each), and a new
// read begins only while the listings held come to less than half of
// kMaxBytes; a read that would take them past kMaxBytes is given up (that
// directory is read where it is used).
class ReadAhead {
 public:
  static constexpr std::size_t kMaxAhead = 256;
  static constexpr std::size_t kMaxWhole = 32;
  static constexpr std::size_t kMaxBytes = 2 * 1024 * 1024;

  // False when there is no room for it now (asked again later, it may be).
  // wake false leaves the helpers asleep until Wake. keys: those the
  // listing is kept for, none for every name.
  bool Want(const std::string& dir, bool wake, ListingKeys keys) {
    std::unique_lock lock(m_);
    if (limit_ == 0 || (made_ == 0 && cannot_make_)) return true;  // no helper: read where it is used
    if (const auto there = by_dir_.find(dir); there != by_dir_.end()) {
      // Asked again for other keys: read for both, unless its read began.
      Job& j = *there->second;
      if (j.state == State::kAsked && !j.keys.empty() &&
          (keys.empty() || !std::all_of(keys.begin(), keys.end(), [&](const std::string& k) { return Covers(j.keys, k); }))) {
        if (keys.empty() && whole_ >= kMaxWhole) return false;
        if (keys.empty()) {
          j.keys.clear();
          ++whole_;
        } else {
          for (std::string& k : keys) {
            if (!Covers(j.keys, k)) j.keys.push_back(std::move(k));
          }
        }
      }
      return true;
    }
    if (jobs_.size() >= kMaxAhead || (keys.empty() && whole_ >= kMaxWhole)) return false;
    Job& job = jobs_.emplace_back();
    job.dir = dir;
    job.keys = std::move(keys);
    const auto it = std::prev(jobs_.end());
    by_dir_.emplace(dir, it);
    if (next_ == jobs_.end()) next_ = it;
    ++asked_;
    if (job.keys.empty()) ++whole_;
    // The first helper is made here, the others by the helpers (Run).
    if (made_ == 0 && Wanted() > 0) MakeHelper();
    if (made_ == 0) {
      Erase(it);
      return true;
    }
    if (wake) WakeOne();
    return true;
  }

  // A helper begins on what was asked, if any is: it wakes more of them
  // while there is more to read.
  void Wake() {
    std::unique_lock lock(m_);
    if (next_ != jobs_.end()) WakeOne();
  }

  // What was read ahead for dir (waiting for it while it is read), or
  // nullopt when the caller is to read it itself. Directories asked before
  // it and not yet taken are passed by: they are dropped.
  std::optional<Listing> Take(const std::string& dir) {
    std::unique_lock lock(m_);
    const auto there = by_dir_.find(dir);
    if (there == by_dir_.end()) return std::nullopt;
    const auto it = there->second;
    for (auto before = jobs_.begin(); before != it;) before = Drop(before);
    if (it->state == State::kAsked) {  // not begun: the caller reads it as soon
      Erase(it);
      return std::nullopt;
    }
    it->taker = true;
    Await(lock, [&] { return it->state != State::kReading; });
    std::optional<Listing> out;
    if (it->state == State::kRead) {
      Release(it->bytes);
      it->bytes = 0;
      out = std::move(it->read);
    }
    Erase(it);
    return out;
  }

  // What was read ahead for dir, when it is the first directory asked and
  // its read is over: nothing asked before it is passed by, and nothing is
  // waited for. nullopt otherwise (it stays asked).
  std::optional<Listing> TakeIfFirstAndRead(const std::string& dir) {
    std::unique_lock lock(m_);
    auto it = std::find_if(jobs_.begin(), jobs_.end(), [](const Job& j) { return !j.dropped; });
    if (it == jobs_.end() || it->dir != dir || it->state != State::kRead) return std::nullopt;
    for (auto before = jobs_.begin(); before != it;) before = Drop(before);
    Release(it->bytes);
    it->bytes = 0;
    std::optional<Listing> out = std::move(it->read);
    Erase(it);
    return out;
  }

  // Drops everything asked (the cache is forgotten), once the reads under
  // way are over.
  void Forget() {
    std::unique_lock lock(m_);
    for (auto it = jobs_.begin(); it != jobs_.end();) it = Drop(it);
    Await(lock, [&] { return jobs_.empty(); });
  }

  // How many of the helpers read from now on: all, or a few.
  void Share(AheadHelpers share) {
    std::unique_lock lock(m_);
    share_ = share == AheadHelpers::kAll ? kNoLimit : Few();
    work_.notify_all();  // those woken make more as needed
  }

  // At most n helpers read from now on (a negative n: as many as made).
  void Limit(int n) {
    Forget();
    std::unique_lock lock(m_);
    limit_ = n < 0 ? kNoLimit : static_cast<std::size_t>(n);
    work_.notify_all();
  }

 private:
  static constexpr std::size_t kNoLimit = ~std::size_t{0};
  enum class State : std::uint8_t { kAsked, kReading, kRead, kFailed };
  struct Job {
    std::string dir;
    ListingKeys keys;  // those its listing is kept for
    State state = State::kAsked;
    bool dropped = false;  // passed by while being read: erased when the read ends
    bool taker = false;    // the program waits for it
    std::size_t bytes = 0;  // held by its listing, counted in bytes_
    Listing read;
  };
  using JobIt = std::list<Job>::iterator;

  // Erases a job; the bytes of its listing are released already.
  JobIt Erase(JobIt it) {
    if (it == next_) next_ = std::next(it);
    if (it->state == State::kAsked) --asked_;
    if (it->keys.empty()) --whole_;
    if (!it->dropped) by_dir_.erase(it->dir);
    return jobs_.erase(it);
  }

  // Erases a job, or marks it to be erased by the helper that reads it.
  JobIt Drop(JobIt it) {
    if (it->state == State::kReading) {
      if (!it->dropped) by_dir_.erase(it->dir);
      it->dropped = true;
      return std::next(it);
    }
    if (it->state == State::kRead) Release(it->bytes);
    return Erase(it);
  }

  // The bytes of a listing no longer held: a helper that waits for room
  // may begin.
  void Release(std::size_t bytes) {
    const bool was_full = bytes_ >= kMaxBytes / 2;
    bytes_ -= bytes;
    if (was_full && bytes_ < kMaxBytes / 2) work_.notify_all();
  }

  // The program waits for the helpers, which wake it when a read ends.
  template <typename Until>
  void Await(std::unique_lock<std::mutex>& lock, Until until) {
    awaited_ = true;
    done_.wait(lock, until);
    awaited_ = false;
  }

  // The helpers: half the processors the program may use, up to eight. Reading a large
  // directory is mostly the kernel's work (about a millisecond for 2,000
  // names), and the update asks for one per area: with four helpers the
  // update waited for them.
  static std::size_t Helpers() {
    static const std::size_t n = std::clamp<std::size_t>(UsableProcessors() / 2, 1, 8);
    return n;
  }

  // The helpers while only a few read: one for every three processors. A
  // counter run reads its logs on the main thread with a few helpers of
  // their own: with all seven directory helpers of fifteen processors
  // beside them the logs took up to a third longer on a busy machine, once
  // three times as long.
  static std::size_t Few() {
    static const std::size_t n = std::clamp<std::size_t>(UsableProcessors() / 3, 1, Helpers());
    return n;
  }
  // How many helpers there are to be now.
  std::size_t Wanted() const { return std::min({Helpers(), limit_, share_}); }
  // Wakes a helper that may read: any one while all may.
  void WakeOne() {
    if (made_ > Wanted()) {
      work_.notify_all();
    } else {
      work_.notify_one();
    }
  }

  // Helpers are made as the directories asked need them, so a run of a
  // few areas makes few threads: the first by the program, each other one
  // by a helper that finds more asked than there are helpers idle (the
  // program has not to wait for the making of threads).
  void MakeHelper() {
    if (cannot_make_) return;
    const std::size_t index = made_;
    std::optional<std::thread> made = StartHelper(index);
    if (!made) {
      cannot_make_ = true;
      return;
    }
    made->detach();
    ++made_;
  }
  // Called by a helper that holds lock, which it lets go while the thread
  // is made.
  void MakeMoreHelpers(std::unique_lock<std::mutex>& lock) {
    if (cannot_make_ || asked_ <= idle_ || made_ >= Wanted()) return;
    const std::size_t index = made_++;  // its place kept while it is made
    lock.unlock();
    std::optional<std::thread> made = StartHelper(index);
    if (made) made->detach();
    lock.lock();
    if (!made) {
      --made_;
      cannot_make_ = true;
    }
  }
  // The helpers take no signals: they stay the main thread's. With no more
  // threads to be had (a process limit), those made read ahead; with none
  // every directory is read where it is used.
  std::optional<std::thread> StartHelper(std::size_t index) {
    return StartQuietThread([this, index] { Run(index); });
  }

  void Run(std::size_t index) {
    std::unique_lock lock(m_);
    for (;;) {
      ++idle_;
      work_.wait(lock, [&] {
        return index < limit_ && index < share_ && bytes_ < kMaxBytes / 2 && next_ != jobs_.end();
      });
      --idle_;
      // The jobs after the first one asked are all asked: the next is
      // the one after it.
      const JobIt job = next_++;
      job->state = State::kReading;
      --asked_;
      // More to read: another helper reads it meanwhile (woken or made
      // from here, the program asking has not to).
      if (idle_ > 0 && next_ != jobs_.end()) WakeOne();
      MakeMoreHelpers(lock);
      const std::string dir = job->dir;
      const ListingKeys keys = job->keys;
      lock.unlock();
      // Host calls and the index of the names: nothing that goes when the
      // program ends, which it may do while this thread reads (the CP437
      // tables the names' keys need are constant or never destroyed).
      std::size_t counted = 0;  // of this read, in bytes_
      Listing r;
      bool ok = false;
      try {
        DirectoryNames names;
        ok = ReadNames(dir, names, keys, [&](std::size_t n) {
          std::lock_guard hold(m_);
          bytes_ += n - counted;
          counted = n;
          return !job->dropped && (job->taker || bytes_ <= kMaxBytes);
        });
        if (ok) {
          // A listing that could not be kept is not indexed: that would
          // hold its memory for nothing.
          const auto count = static_cast<std::size_t>(std::count(names.names.begin(), names.names.end(), '\0'));
          std::unique_lock hold(m_);
          ok = job->taker || bytes_ - counted + NameIndex::BytesFor(count, names.names.size() - count) <= kMaxBytes;
          hold.unlock();
          if (ok) r = IndexNames(names, keys);
        }
      } catch (const std::bad_alloc&) {
        ok = false;  // no memory for it: read where it is used
        r = Listing{};
      }
      const std::size_t bytes = r.names.Bytes();
      lock.lock();
      bytes_ -= counted;
      if (job->dropped) {
        Erase(job);
      } else if (ok && (job->taker || bytes_ + bytes <= kMaxBytes)) {
        job->read = std::move(r);
        job->bytes = bytes;
        bytes_ += bytes;
        job->state = State::kRead;
      } else {
        job->state = State::kFailed;
      }
      if (awaited_) done_.notify_one();
    }
  }

  std::mutex m_;
  std::condition_variable work_;  // the helpers wait here for work
  std::condition_variable done_;  // the program waits here for a read
  bool awaited_ = false;          // and does now
  std::size_t made_ = 0;      // helpers made
  bool cannot_make_ = false;  // and no more can be
  std::size_t idle_ = 0;      // waiting for work
  std::size_t limit_ = kNoLimit;
  std::size_t share_ = kNoLimit;  // of them reading (Share)
  std::list<Job> jobs_;  // in the order asked
  // The first job still asked (those after it are all asked), or the end.
  JobIt next_ = jobs_.end();
  std::size_t asked_ = 0;  // jobs not begun
  std::size_t whole_ = 0;  // jobs listing every name
  // The jobs not dropped, by directory.
  std::unordered_map<std::string, JobIt> by_dir_;
  std::size_t bytes_ = 0;  // held by the listings read and being read
};

// Made once and never destroyed: the helpers may still wait on it while
// the program ends.
ReadAhead& TheReadAhead() {
  static ReadAhead* r = new ReadAhead;
  return *r;
}
bool g_read_ahead_used = false;

// A listing read ahead for dir goes into the cache, where none is.
void AdoptReadAhead(const std::string& dir) {
  if (!g_read_ahead_used || g_cache.count(dir) != 0) return;
  // Room before the listing comes: it may be as large as those held.
  Trim(dir, kMaxListingBytes / 2);
  std::optional<Listing> l = TheReadAhead().Take(dir);
  if (!l) return;
  g_cache[dir] = std::move(*l);
  Trim(dir);
}

// The cached listing of a host directory that covers key, read again (with
// every name) when the directory changed behind the program's back or the
// listing held is of other keys; nullptr when it cannot be read.
Listing* ListingOf(const std::string& dir, std::string_view key) {
  AdoptReadAhead(dir);
  DirStamp now;
  if (!StampOf(dir, now)) {
    g_cache.erase(dir);
    return nullptr;
  }
  auto it = g_cache.find(dir);
  if (it != g_cache.end() && it->second.stamp == now && it->second.covers(key)) return Used(it->second);
  // One out of date is read again for the same keys; one of other keys
  // gives way to one of every name.
  const ListingKeys keys = it != g_cache.end() && it->second.covers(key) ? it->second.keys : ListingKeys{};
  // Room before the read: the listing read may be as large as those held.
  Trim(dir, kMaxListingBytes / 2);
  Listing l;
  if (!ReadListing(dir, l, keys)) return nullptr;
  Listing& held = it != g_cache.end() ? it->second : g_cache[dir];
  held = std::move(l);
  Trim(dir);
  return Used(held);
}

// The host spelling of one component (CP437) inside a host directory.
// The cached listing of a directory when it is still current, else nullptr.
// stamp, when given, is the directory's own, taken just now.
Listing* CurrentListing(const std::string& dir, const DirStamp* stamp) {
  AdoptReadAhead(dir);
  auto it = g_cache.find(dir);
  if (it == g_cache.end()) return nullptr;
  DirStamp now;
  if (stamp != nullptr) now = *stamp;
  else if (!StampOf(dir, now)) return nullptr;
  if (!(it->second.stamp == now)) return nullptr;
  return Used(it->second);
}

// The cached listing of dir read again, for the same keys; nullptr (and
// out of the cache) when it cannot be read. Its old names go first: a large
// directory is not held twice over.
Listing* ReadAgain(const std::string& dir, Listing& l) {
  l.names = NameIndex{};
  const ListingKeys keys = l.keys;
  if (ReadListing(dir, l, keys)) return &l;
  g_cache.erase(dir);
  return nullptr;
}

// dir_stamp, when given, is the directory's stamp, taken just now. absent,
// when given, is set when the directory is known to hold no such name: a
// listing that holds every name has none of its key, or an unsettled one
// none and the host none of the exact spelling.
std::string MatchComponent(const std::string& dir, const std::string& cp437, const DirStamp* dir_stamp,
                           bool* absent = nullptr) {
  if (absent != nullptr) *absent = false;
  std::string utf8 = Cp437ToUtf8(cp437);
  const std::string key = KeyOfCp437(cp437);
  // A current, settled listing answers alone: it holds every name of the
  // directory of the key, the exact spelling included. Otherwise the exact
  // spelling is tried on the host first, which needs no listing at all. A
  // listing kept for other keys is of no use here: as none.
  Listing* l = CurrentListing(dir, dir_stamp);
  if (l != nullptr && !l->covers(key)) l = nullptr;
  if (l != nullptr && l->unsettled && NowNs() - l->stamp.mtime_ns >= UnsettledWindow(l->stamp.mtime_ns)) {
    // Read in the tick of the last change, but that tick is over: one more
    // read gives a listing that nothing can have slipped past.
    l = ReadAgain(dir, *l);
  }
  bool exact_missing = false;
  if (l == nullptr || l->unsettled) {
    struct stat st {};
    if (::lstat(JoinHostPath(dir, utf8).c_str(), &st) == 0) return utf8;  // the exact spelling wins
    exact_missing = errno == ENOENT;
    if (l == nullptr) l = ListingOf(dir, key);
    if (l == nullptr) {
      if (absent != nullptr) *absent = exact_missing;
      return utf8;
    }
  }
  std::optional<std::string> hit = l->names.Spelling(key, utf8);  // the exact spelling wins
  if (!hit && l->unsettled && NowNs() - l->read_ns >= RereadGap(l->stamp.mtime_ns)) {
    // Something may have been made in the same tick as the listing was read.
    if ((l = ReadAgain(dir, *l)) != nullptr) hit = l->names.Spelling(key, utf8);
  }
  if (!hit && absent != nullptr) *absent = exact_missing || (l != nullptr && !l->unsettled);
  return hit ? *hit : utf8;
}

// The cached listing of dir when it holds every name the directory held at
// its stamp (it is settled), without a host call: nullptr when there is
// none. One read ahead is taken into the cache when it is the first asked
// and read already, so that nothing asked before it is passed by and
// nothing is waited for.
// The directory whose cached listing the program's own last change noted
// there has just stamped, for the very next lookup only: nothing but
// another program can have changed the directory since that stat, so the
// lookup takes the listing as current without one more.
std::optional<std::string> g_restamped;

// True when dir's listing was stamped just now by the program's own change
// (its stamp is then the directory's), with nothing asked of the host.
bool StampedJustNow(const std::string& dir) { return g_restamped && *g_restamped == dir; }

// keys: those it is to answer for (it covers them all, or it is not used).
Listing* SettledListingHeld(const std::string& dir, const ListingKeys& keys) {
  auto it = g_cache.find(dir);
  if (it == g_cache.end() && g_read_ahead_used) {
    std::optional<Listing> l = TheReadAhead().TakeIfFirstAndRead(dir);
    if (!l) return nullptr;
    Trim(dir, kMaxListingBytes / 2);
    it = g_cache.emplace(dir, std::move(*l)).first;
    Trim(dir);
  }
  if (it == g_cache.end() || it->second.unsettled) return nullptr;
  for (const std::string& key : keys) {
    if (!it->second.covers(key)) return nullptr;
  }
  return &it->second;
}

// Host directory of a drive root as given by the environment.
std::optional<std::string> RootFromEnv(char letter) {
  std::string var = "ZR_DRIVE_";
  var += letter;
  const char* v = std::getenv(var.c_str());
  if (v == nullptr || *v == '\0') {
    if (letter == 'C') return std::string("/");
    return std::nullopt;
  }
  std::string root = v;
  if (root.front() != '/') root = JoinHostPath(HostCwd(), root);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

// True when host path p lies in (or is) root; rest receives what follows.
bool Within(const std::string& p, const std::string& root, std::string& rest) {
  if (root == "/") {
    rest = p.size() > 1 ? p.substr(1) : std::string();
    return !p.empty() && p[0] == '/';
  }
  if (p.compare(0, root.size(), root) != 0) return false;
  if (p.size() == root.size()) { rest.clear(); return true; }
  if (p[root.size()] != '/') return false;
  rest = p.substr(root.size() + 1);
  return true;
}

// The drive whose root holds the host path (longest root), C as last resort.
char DriveOf(const std::string& host, std::string& root, std::string& rest) {
  char best = 0;
  std::size_t best_len = 0;
  for (char l = 'A'; l <= 'Z'; ++l) {
    auto r = RootFromEnv(l);
    if (!r) continue;
    std::string rr;
    if (Within(host, *r, rr) && (best == 0 || r->size() > best_len)) {
      best = l;
      best_len = r->size();
      root = *r;
      rest = rr;
    }
  }
  if (best == 0) {
    best = 'C';
    root = RootFromEnv('C').value_or("/");
    rest = host.size() > 1 ? host.substr(1) : std::string();
  }
  return best;
}

std::vector<std::string> SplitComponents(std::string_view s, char sep1, char sep2) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep1 || c == sep2) {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

}  // namespace

std::optional<std::string> DriveRoot(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  return RootFromEnv(letter);
}

char CurrentDrive() {
  std::string root, rest;
  return DriveOf(HostCwd(), root, rest);
}

namespace {

// held and found are null for a caller that wants no stat of what is found.
ResolvedPath ResolveNow(std::string_view dos_path, struct stat* held, bool* found) {
  if (found != nullptr) *found = false;
  ResolvedPath out;
  std::string_view rest = dos_path;
  bool drive_given = false;
  char drive = 0;
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    drive = static_cast<char>(rest[0] & ~0x20);
    drive_given = true;
    rest.remove_prefix(2);
  }
  const bool rooted = !rest.empty() && IsSep(rest.front());
  // The current directory and drive matter only to a name without a drive
  // or without a root (a full path, the usual case, needs neither).
  std::string cwd;
  char cur_drive = 0;
  if (!drive_given || !rooted) {
    cwd = HostCwd();
    std::string cur_root, cur_rest;
    cur_drive = DriveOf(cwd, cur_root, cur_rest);
    if (!drive_given) drive = cur_drive;
  }
  auto root = DriveRoot(drive);
  if (!root) {
    out.io_result = 15;
    return out;
  }

  // Host components below the root that need no matching (the current
  // directory), then the DOS components that do.
  std::vector<std::string> fixed;
  std::vector<std::string> dos;
  std::string base = *root;
  if (!rooted) {
    if (!drive_given || drive == cur_drive) {
      std::string r;
      if (Within(cwd, *root, r)) {
        fixed = SplitComponents(r, '/', '/');
      } else {
        // The current directory lies outside every mapped drive (C: is then
        // the current drive): a relative name still means the current
        // directory, as it does for the program's own files (ZRL.CFG).
        base.assign(1, '/');
        fixed = SplitComponents(cwd, '/', '/');
      }
    }
  }
  for (const std::string& c : SplitComponents(rest, '\\', '/')) {
    if (c == ".") continue;
    if (c == "..") {
      if (!dos.empty()) dos.pop_back();
      else if (!fixed.empty()) fixed.pop_back();
      continue;
    }
    dos.push_back(c);
  }

  std::string host = base;
  for (const std::string& f : fixed) host = JoinHostPath(host, f);
  // A component whose own spelling the host holds resolves to it, whatever
  // the listing holds besides (the exact spelling wins). So a path that
  // lstat finds as given is the answer with no listing looked at; and when
  // only its directory is found as given, that stat is also the stamp that
  // checks the directory's listing for the last name.
  //
  // A caller that wants no stat of the path is answered by the listing of
  // its directory, where one that holds every name is cached: one stat of
  // the directory tells that it is current, and it tells whether the name
  // is there, in whatever case. A listing found out of date is dropped (it
  // would be read again at its next use anyway), so the lookups after it
  // take the way below.
  std::string parent = host;
  for (std::size_t i = 0; i + 1 < dos.size(); ++i) parent = JoinHostPath(parent, Cp437ToUtf8(dos[i]));
  std::optional<DirStamp> dir_stamp;
  if (held == nullptr && !dos.empty()) {
    if (Listing* l = SettledListingHeld(parent, {KeyOfCp437(dos.back())})) {
      DirStamp stamp = l->stamp;
      const bool stamped = StampedJustNow(parent) || StampOf(parent, stamp);
      if (stamped && l->stamp == stamp) {
        out.host = JoinHostPath(parent, MatchComponent(parent, dos.back(), &stamp, &out.absent));
        if (!rest.empty() && IsSep(rest.back()) && out.host.back() != '/') out.host += '/';
        return out;
      }
      g_cache.erase(parent);
      if (stamped) dir_stamp = stamp;
    }
  }
  std::string exact = dos.empty() ? host : JoinHostPath(parent, Cp437ToUtf8(dos.back()));
  struct stat st {};
  std::size_t matched = 0;
  if (!dos.empty() && ::lstat(exact.c_str(), held != nullptr ? held : &st) == 0) {
    host = std::move(exact);
    matched = dos.size();
    if (found != nullptr) *found = true;
  } else if (dos.size() >= 2) {
    if (!dir_stamp) {
      if (DirStamp stamp; StampOf(parent, stamp)) dir_stamp = stamp;
    }
    if (dir_stamp) {
      host = std::move(parent);
      matched = dos.size() - 1;
    }
  } else if (dos.size() == 1 && dir_stamp) {
    matched = 0;  // host is the directory the stamp is of
  }
  for (std::size_t i = matched; i < dos.size(); ++i) {
    const bool last = i + 1 == dos.size();
    host = JoinHostPath(host, MatchComponent(host, dos[i], i == matched && dir_stamp ? &*dir_stamp : nullptr,
                                             last ? &out.absent : nullptr));
  }
  bool trailing = !rest.empty() && IsSep(rest.back()) && !dos.empty();
  if (trailing && host.back() != '/') host += '/';
  out.host = host;
  return out;
}

// What a lookup that stats what it resolves found for a full path (drive
// and root given), kept for the very next lookup only: a caller that takes
// a file's identity and then opens it resolves the same path twice in a
// row, and nothing but another program can have changed the answer in
// between. Any other lookup, and every change the program notes, drops it.
struct LastResolved {
  std::string dos;
  std::string root;  // the drive's host directory then
  ResolvedPath path;
};
std::optional<LastResolved> g_last;

bool FullPath(std::string_view p) {
  return p.size() >= 3 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && IsSep(p[2]);
}

ResolvedPath Resolve(std::string_view dos_path, struct stat* held, bool* found) {
  const std::optional<LastResolved> last = std::exchange(g_last, std::nullopt);
  const bool full = FullPath(dos_path);
  const std::optional<std::string> root = full ? DriveRoot(dos_path[0]) : std::nullopt;
  if (held == nullptr && last && full && last->dos == dos_path && root && *root == last->root) return last->path;
  ResolvedPath r = ResolveNow(dos_path, held, found);
  g_restamped.reset();
  if (held != nullptr && full && root && r.ok()) g_last = LastResolved{std::string(dos_path), *root, r};
  return r;
}

}  // namespace

ResolvedPath ResolveDosPath(std::string_view dos_path) { return Resolve(dos_path, nullptr, nullptr); }

ResolvedPath ResolveDosPath(std::string_view dos_path, struct stat& held, bool& found) {
  return Resolve(dos_path, &held, &found);
}

std::vector<std::string> ResolveNamesBeside(const std::string& host_file,
                                            std::initializer_list<std::string_view> names) {
  g_last.reset();
  std::string dir, file;
  SplitHost(host_file, dir, file);
  std::vector<std::string> out;
  out.reserve(names.size());
  const bool just_now = StampedJustNow(dir);
  g_restamped.reset();
  ListingKeys keys;
  keys.reserve(names.size());
  for (std::string_view name : names) keys.push_back(KeyOfCp437(name));
  if (Listing* l = SettledListingHeld(dir, keys)) {
    DirStamp stamp = l->stamp;
    if ((just_now || StampOf(dir, stamp)) && l->stamp == stamp) {
      for (std::string_view name : names) out.push_back(JoinHostPath(dir, MatchComponent(dir, std::string(name), &stamp)));
      return out;
    }
    g_cache.erase(dir);  // out of date: read again where it is used
  }
  // As ResolveDosPath takes the last component of a path.
  for (std::string_view name : names) {
    const std::string cp437(name);
    const std::string exact = JoinHostPath(dir, Cp437ToUtf8(cp437));
    struct stat st {};
    out.push_back(::lstat(exact.c_str(), &st) == 0 ? exact : JoinHostPath(dir, MatchComponent(dir, cp437, nullptr)));
  }
  return out;
}

std::string HostToDosPath(std::string_view host_path) {
  std::string host(host_path);
  if (host.empty() || host.front() != '/') host = JoinHostPath(HostCwd(), host);
  std::string root, rest;
  char drive = DriveOf(host, root, rest);
  std::string out;
  out += drive;
  out += ":\\";
  bool first = true;
  for (const std::string& c : SplitComponents(rest, '/', '/')) {
    if (!first) out += '\\';
    out += Utf8ToCp437(c);
    first = false;
  }
  return out;
}

void NoteHostNameCreated(const std::string& host_path) {
  g_last.reset();
  g_restamped.reset();
  std::string dir, name;
  SplitHost(host_path, dir, name);
  AdoptReadAhead(dir);
  auto it = g_cache.find(dir);
  if (it == g_cache.end()) return;
  // A listing of other keys stays right without it.
  if (it->second.covers(KeyOfHost(name))) it->second.names.Add(name);
  if (!StampOf(dir, it->second.stamp)) {
    g_cache.erase(it);
  } else {
    g_restamped = dir;
  }
}

void NoteHostNameRemoved(const std::string& host_path) {
  g_last.reset();
  g_restamped.reset();
  std::string dir, name;
  SplitHost(host_path, dir, name);
  AdoptReadAhead(dir);
  g_cache.erase(host_path);  // a removed directory's own listing
  auto it = g_cache.find(dir);
  if (it == g_cache.end()) return;
  it->second.names.Remove(name);
  if (!StampOf(dir, it->second.stamp)) {
    g_cache.erase(it);
  } else {
    g_restamped = dir;
  }
}

bool ReadDirectoryAhead(std::string_view dos_dir, std::string* host_dir, AheadWake wake,
                        std::span<const std::string_view> names) {
  std::string dir;
  if (host_dir != nullptr && !host_dir->empty()) {
    dir = *host_dir;
  } else {
    ResolvedPath r = ResolveDosPath(dos_dir);
    if (!r.ok()) return true;
    dir = r.host;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (host_dir != nullptr) *host_dir = dir;
  }
  if (g_cache.count(dir) != 0) return true;
  g_read_ahead_used = true;
  ListingKeys keys;
  keys.reserve(names.size());
  for (std::string_view name : names) {
    std::string key = KeyOfCp437(name);
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(std::move(key));
  }
  return TheReadAhead().Want(dir, wake == AheadWake::kNow, std::move(keys));
}

void WakeReadAhead() {
  if (g_read_ahead_used) TheReadAhead().Wake();
}

void ShareReadAhead(AheadHelpers share) { TheReadAhead().Share(share); }

void LimitReadAheadHelpers(int n) { TheReadAhead().Limit(n); }

void ForgetDirectoryCache() {
  g_last.reset();
  g_restamped.reset();
  if (g_read_ahead_used) TheReadAhead().Forget();
  g_cache.clear();
}

bool DirectoryTimeSettled(std::int64_t mtime_ns) {
  return NowNs() - mtime_ns >= UnsettledWindow(mtime_ns);
}

std::uint64_t DirectoryReadCount() { return g_reads; }
void ResetDirectoryReadCount() { g_reads = 0; }

std::string WithBackslash(std::string_view path) {
  std::string out(path);
  if (!out.empty() && out.back() != '\\' && out.back() != ':') out += '\\';
  return out;
}

std::string EndingInBackslash(std::string_view path) {
  std::string out(path);
  if (!out.empty() && out.back() != '\\') out += '\\';
  return out;
}

std::string JoinDosPath(std::string_view dir, std::string_view name) {
  std::string out = WithBackslash(dir);
  out.append(name);
  return out;
}

std::string JoinHostPath(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (!out.empty() && out.back() != '/') out += '/';
  out.append(name);
  return out;
}

std::string StripBackslash(std::string_view path) {
  constexpr std::size_t kMaxPath = 79;
  std::string s(path.substr(0, kMaxPath));
  if (s.size() > 1 && s[s.size() - 2] == ':') return s;  // a drive root keeps it
  if (!s.empty() && s.back() == '\\') s.pop_back();
  return s;
}

namespace {

// A resolved directory in one form for comparing: CP437, upper case, with
// '\\' between components and none at the end.
std::string DirectoryKey(std::string_view dos_path) {
  ResolvedPath r = ResolveDosPath(dos_path);
  std::string key = Cp437Upper(r.ok() ? Utf8ToCp437(r.host) : std::string(dos_path));
  for (char& c : key) {
    if (c == '/') c = '\\';
  }
  while (key.size() > 1 && key.back() == '\\') key.pop_back();
  return key;
}

}  // namespace

bool SameDosDirectory(std::string_view a, std::string_view b) { return DirectoryKey(a) == DirectoryKey(b); }

}  // namespace zr
