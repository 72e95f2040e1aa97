// The patch unit: finds, reads and writes a block inside a file (the
// installation record inside an executable) and keeps the file's time of
// day. PatchStatus is the result of the unit's last operation: 0, a run-time
// I/O result, 100 (short read), 101 (short write) or 203 (no memory for the
// 4096-byte search buffer).
//
// Usage (the installer's order):
//   PatchFile pf;
//   std::int32_t pos = LocateRecord(name, pf, MarkerFor(RecordOwner::kZrl));
//   if (PatchStatus() != 0) ...open failed...; if (pos == 0) ...no marker...;
//   ReadPatch(pf, pos, record.mutable_bytes());
//   ... change record ...
//   WritePatch(pf, pos, record.bytes());
//   ClosePatchFile(pf);   // date today, time of day as found
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/dos_file.h"

namespace zr {

inline constexpr std::uint16_t kPatchShortRead = 100;
inline constexpr std::uint16_t kPatchShortWrite = 101;
inline constexpr std::uint16_t kPatchNoMemory = 203;
// The size of the backward search window.
inline constexpr std::int64_t kPatchWindow = 4096;

// An untyped file of 1-byte records and the date and time it had at open.
struct PatchFile {
  DosFile file;
  std::uint32_t time = 0;  // packed local DOS date (high word) and time
};

// The result of the unit's last operation.
std::uint16_t PatchStatus();

// Opens the file for reading and writing with record size 1 and keeps its
// date and time.
void OpenPatchFile(std::string_view name, PatchFile& pf);

// Searches the open file from its end backwards, in 4096-byte windows that
// overlap by the marker's length, for the marker; the offset of its first
// byte, or 0 when not found or on error. Within a window the earliest
// occurrence wins; the window nearest the end of the file wins overall.
std::int32_t FindMarker(PatchFile& pf, std::span<const std::uint8_t> marker);

// OpenPatchFile, then FindMarker when the open succeeded; 0 when it failed.
std::int32_t LocateRecord(std::string_view name, PatchFile& pf, std::span<const std::uint8_t> marker);

// Reads buf.size() bytes at pos into buf; 100 on a short read.
void ReadPatch(PatchFile& pf, std::int32_t pos, std::span<std::uint8_t> buf);
// Writes buf at pos; 101 on a short write.
void WritePatch(PatchFile& pf, std::int32_t pos, std::span<const std::uint8_t> buf);

// Sets the file's date to today (the clock's), keeping the time of day found
// at open, then closes the file; PatchStatus is the close's result.
void ClosePatchFile(PatchFile& pf);

}  // namespace zr
