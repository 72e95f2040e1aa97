// The run journal ZRT.JNL in the system directory, so that every download
// is counted exactly once even when a run is cut short or fails part-way.
//
// A run reads the logs, then writes the journal whole (the state-file way:
// old or new, never torn) with the save points the logs would move to and
// the download table. Before the new listing of an area takes the old one's
// place, one record naming the area and the size and hash of the new
// listing is appended and flushed (the records of many areas in one write,
// flushed with their listings by one flush plan). After the last area the
// save points are written and the journal is removed. A run that finds a
// journal finishes the interrupted one instead of reading the logs: it
// takes the journal's downloads, passes over every area whose listing
// already is the recorded new one, rewrites the others, then writes the
// save points.
//
// Layout (little-endian): the head, then any number of area records.
//   head:   "ZRT.JNL" 1Ah, u32 version, u64 board fingerprint, u8 stop
//           reason, u8 save point count, per save point (u8 length, DOS
//           path, u32 value), u16 download count, per download (u8 length,
//           path), u64 check of all the head's bytes before it.
//   record: u8 'A', u32 area number, u8 length, BbsPath, u64 listing size,
//           u64 listing hash, u64 check of the record's bytes before it,
//           seeded with the head's check.
// A record that is cut short or fails its check ends the records (the last
// append of a run that was killed, or the zero bytes of room the file keeps
// for the next records); a head that fails its check makes the whole
// journal unreadable.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "counter/download_table.h"
#include "counter/log_reader.h"
#include "platform/dos_file.h"

namespace zr::counter {

inline constexpr std::string_view kJournalName = "ZRT.JNL";
inline constexpr std::string_view kJournalUnreadable = "ZRT.JNL unreadable: check counters, then erase it";
inline constexpr std::string_view kJournalForeign = "ZRT.JNL is of another setup: check, then erase it";
inline constexpr std::string_view kJournalResumed = "Finishing the interrupted run from ZRT.JNL";
inline constexpr std::string_view kJournalKept = "ZRT.JNL kept: failed areas are retried next run";
inline constexpr std::string_view kJournalNotErased = "Unable to erase ZRT.JNL";

// A 64-bit hash of a byte stream fed in pieces: the same bytes give the
// same value however they are cut. Not a cryptographic hash; it tells a
// rewritten listing from any other listing by accident, not by design.
class ContentHash {
 public:
  void Add(std::string_view bytes);
  void Add(std::span<const std::uint8_t> bytes);
  std::uint64_t Value() const;
  std::uint64_t size() const { return size_; }

 private:
  void Word(std::uint64_t w);
  std::uint64_t state_ = 0x27D4EB2F165667C5ull;
  std::uint64_t size_ = 0;
  std::uint64_t carry_ = 0;  // the carried_ (< 8) bytes of an unfinished word, little-endian
  std::size_t carried_ = 0;
};

// The size and hash of a listing.
struct ListingDigest {
  std::uint64_t size = 0;
  std::uint64_t hash = 0;
  bool operator==(const ListingDigest&) const = default;
};

// The digest of a file's bytes; nullopt when it cannot be opened or read.
std::optional<ListingDigest> DigestOfFile(std::string_view dos_name);

// One area whose new listing was about to take the old one's place.
struct JournalArea {
  std::uint32_t number = 0;  // its record number in ZRM_PATH.DAT
  std::string bbs_path;
  ListingDigest listing;
  bool operator==(const JournalArea&) const = default;
};

struct Journal {
  std::uint64_t fingerprint = 0;  // BoardFingerprint of the board that wrote it
  StopReason stop = StopReason::None;
  std::vector<PendingSavePoint> save_points;
  std::vector<std::string> downloads;
  std::vector<JournalArea> areas;
  bool operator==(const Journal&) const = default;
};

// What identifies the board a journal belongs to: its type, its
// directories and, for Remote Access, its logs.
std::uint64_t BoardFingerprint(const LogSettings& logs, std::string_view database_dir);

// The bytes of a journal's head, and of one area record after that head.
std::vector<std::uint8_t> EncodeJournalHead(const Journal& j);
std::vector<std::uint8_t> EncodeJournalArea(const JournalArea& a, std::uint64_t head_check);
// The check of a head (seed 0) or of an area record (seeded with its
// head's check) over the bytes before it.
std::uint64_t JournalCheck(std::span<const std::uint8_t> bytes, std::uint64_t seed);
// The check a head's bytes end with (what area records are seeded with).
std::uint64_t HeadCheck(std::span<const std::uint8_t> head);

// Reads a journal's bytes: nullopt when the head is damaged (too short,
// wrong mark or version, a count or length over its limit, a failed check).
// The area records are taken up to the first one that is cut short or
// damaged.
std::optional<Journal> ParseJournal(std::span<const std::uint8_t> bytes);

enum class JournalFound : std::uint8_t { kNone, kUnreadable, kFound };
// Reads the journal file: kNone when there is none, kUnreadable when it
// cannot be read or its head is damaged.
JournalFound ReadJournal(std::string_view dos_name, Journal& out);

// The journal as the update phase uses it: the areas an interrupted run
// already put in place, and the file new records are appended to.
class RunJournal {
 public:
  // Writes the journal whole (head, the areas already recorded, room for
  // more) in the place of any older one and opens it for appending; false
  // on failure.
  bool Start(std::string_view dos_name, const Journal& j);
  // False when no download of the journal can match a file of an area
  // whose files lie in files_dir (its FilesPath ending in '\' or ':'): no
  // counter of that area can rise, so doing it again after a cut changes
  // nothing and it needs no record. True whenever a bare file name was
  // downloaded.
  bool MayCount(std::string_view files_dir) const;
  // True when the area's listing is the new one the interrupted run
  // recorded for it: it is already in place.
  bool InPlace(std::uint32_t number, std::string_view bbs_path, std::string_view listing_name) const;
  // Appends area records in one write, not flushed: a flush plan over
  // host_path() makes them durable before the listings they name are put
  // in place. False on failure (no further record is appended then).
  bool Append(std::span<const JournalArea> areas);
  // The journal's file as the host names it (empty before Start).
  const std::string& host_path() const { return host_; }
  // The records appended could not be made durable: none is appended now.
  void MarkFailed() { failed_ = true; }
  // This run finishes an interrupted one.
  void MarkResuming() { resuming_ = true; }
  bool resuming() const { return resuming_; }
  // An area was passed over on a failure a later run may not meet again.
  void MarkRetry() { retry_ = true; }
  bool retry() const { return retry_; }
  // Closes the file; false when closing failed.
  bool Close();

 private:
  std::vector<JournalArea> done_;
  std::vector<std::string> paths_;  // the downloads with a directory part, sorted
  bool any_bare_ = false;
  std::uint64_t head_check_ = 0;
  DosFile file_;
  std::string host_;
  bool failed_ = false;
  bool retry_ = false;
  bool resuming_ = false;
};

}  // namespace zr::counter
