// The patch unit: the backward marker search, block reads and writes at an
// offset, and closing with today's date and the old time of day.
#include "common/patch_file.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "platform/clock.h"
#include "platform/dos_time.h"
#include "platform/io_status.h"
#include "platform/memory.h"

namespace zr {
namespace {

// Finds a marker in a file, then reads or writes blocks at the offset found, with one PatchFile
// carrying the open file and its old time between the calls. Each operation leaves its result in
// the shared g_status, so a caller has to look at PatchStatus before the next operation overwrites
// it. IoStatus is called ahead of a file step to drop a result still pending, and after it to
// collect the step's own.
std::uint16_t g_status = 0;

std::int32_t ToOffset(std::int64_t v) {
  return v > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(v);
}

}  // namespace

std::uint16_t PatchStatus() { return g_status; }

void OpenPatchFile(std::string_view name, PatchFile& pf) {
  IoStatus();
  pf.file.Open(name, OpenMode::kReadWrite, 1);
  g_status = IoStatus();
  pf.time = g_status == 0 ? pf.file.GetTime() : 0;
}

std::int32_t FindMarker(PatchFile& pf, std::span<const std::uint8_t> marker) {
  g_status = 0;
  if (!CanAllocate(kPatchWindow)) {
    g_status = kPatchNoMemory;
    return 0;
  }
  const std::int64_t n = static_cast<std::int64_t>(marker.size());
  // The marker must be shorter than the window, or the next window would not lie nearer the start.
  // A refused length gives 0 with status 0, the same answer as not found.
  if (n == 0 || n >= kPatchWindow) return 0;
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(kPatchWindow));

  std::int64_t start = std::max<std::int64_t>(pf.file.ByteSize() - kPatchWindow, 0);
  std::int64_t end = start + std::min<std::int64_t>(kPatchWindow, pf.file.ByteSize());
  // Each step moves the window at least 4096 - n bytes towards the start,
  // so the loop ends after size / (4096 - n) + 1 windows.
  for (;;) {
    IoStatus();
    pf.file.Seek(start);
    std::size_t got = 0;
    if ((g_status = IoStatus()) == 0) {
      pf.file.BlockRead(buf, static_cast<std::size_t>(end - start), &got);
      g_status = IoStatus();
    }
    if (g_status != 0) return 0;
    auto hit = std::search(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(got), marker.begin(), marker.end());
    if (hit != buf.begin() + static_cast<std::ptrdiff_t>(got)) return ToOffset(start + (hit - buf.begin()));
    if (start == 0) return 0;
    // The overlap of n bytes catches a marker cut by a window's edge. In a 10000-byte file with n
    // = 16 the windows are 5904 to 10000, 1824 to 5920 and 0 to 1840.
    end = start + n;
    start = std::max<std::int64_t>(end - kPatchWindow, 0);
  }
}

std::int32_t LocateRecord(std::string_view name, PatchFile& pf, std::span<const std::uint8_t> marker) {
  OpenPatchFile(name, pf);
  if (g_status != 0) return 0;
  return FindMarker(pf, marker);
}

void ReadPatch(PatchFile& pf, std::int32_t pos, std::span<std::uint8_t> buf) {
  IoStatus();
  pf.file.Seek(pos);
  if ((g_status = IoStatus()) != 0) return;
  std::size_t got = 0;
  pf.file.BlockRead(buf, buf.size(), &got);
  g_status = IoStatus();
  // The count matters only when the transfer itself reported no error, so a real I/O result is not
  // replaced by 100.
  if (g_status == 0 && got < buf.size()) g_status = kPatchShortRead;
}

void WritePatch(PatchFile& pf, std::int32_t pos, std::span<const std::uint8_t> buf) {
  IoStatus();
  pf.file.Seek(pos);
  if ((g_status = IoStatus()) != 0) return;
  std::size_t put = 0;
  pf.file.BlockWrite(buf, buf.size(), &put);
  g_status = IoStatus();
  if (g_status == 0 && put < buf.size()) g_status = kPatchShortWrite;
}

void ClosePatchFile(PatchFile& pf) {
  DosDateTime dt = UnpackDosDateTime(pf.time);
  std::time_t now = TheClock().Now();
  std::tm today{};
  localtime_r(&now, &today);
  // tm_year counts from 1900 and tm_mon from 0. The hour, minute and second unpacked from pf.time
  // stay untouched.
  dt.year = today.tm_year + 1900;
  dt.month = today.tm_mon + 1;
  dt.day = today.tm_mday;
  IoStatus();
  // Stamped after the caller's writes and while the file is still open, since SetTime works on the
  // open file.
  pf.file.SetTime(PackDosDateTime(dt));
  IoStatus();  // the date step's result is not examined
  pf.file.Close();
  g_status = IoStatus();
}

}  // namespace zr
