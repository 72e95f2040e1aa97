// The patch unit: the backward marker search in overlapping windows, block
// reads and writes at an offset, and the close that sets today's date.
#include "common/patch_file.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <string>
#include <vector>

#include "common/install_record.h"
#include "platform/clock.h"
#include "platform/dos_path.h"
#include "platform/dos_time.h"
#include "platform/file_ops.h"
#include "platform/io_status.h"
#include "platform/memory.h"
#include "tests/support/temp_board.h"

namespace zr {
namespace {

// Nine bytes in all: the leading 0x08 equals the number of letters after it. The escape ends at Z,
// which is not a hex digit.
const std::string kMarker = "\x08ZRLPATCH";

// A view into kMarker, not a copy. It stays valid because kMarker lives as long as the program.
std::span<const std::uint8_t> MarkerBytes() {
  return {reinterpret_cast<const std::uint8_t*>(kMarker.data()), kMarker.size()};
}

class PatchTest : public ::testing::Test {
 protected:
  // Both settings are global. The clock matters most: a test may install the address of a local
  // VirtualClock, which no longer exists once its body returns.
  ~PatchTest() override {
    SetLargestFreeBlock(std::nullopt);
    SetClock(nullptr);
  }
  // A file of size filler bytes with the marker written at each position.
  void MakeFile(std::size_t size, const std::vector<std::size_t>& at) {
    // The filler letter doesn't occur in the marker, so no match can arise by chance. Replacing
    // nine bytes with nine keeps the size, provided each position leaves room for the whole
    // marker.
    std::string bytes(size, 'x');
    for (std::size_t p : at) bytes.replace(p, kMarker.size(), kMarker);
    dir_.write("ZRL.EXE", bytes);
    ForgetDirectoryCache();
  }
  // Position 0 is also the answer for "not found", so the status is checked each time to tell a
  // finished search from a failed one.
  std::int32_t Find() {
    PatchFile pf;
    std::int32_t pos = LocateRecord("C:\\ZRL.EXE", pf, MarkerBytes());
    EXPECT_EQ(PatchStatus(), 0);
    return pos;
  }
  test::TempBoard dir_{test::TempBoard::Mapping::kDrive};
};

// Each window is up to 4096 bytes and ends nine bytes, one marker length, past the start of the
// window read before it: 5904 + 9 = 5913, and 5913 - 4096 = 1817. A marker at 5900 ends at 5909,
// so it is cut in the first window read but whole in the second. Windows go from the end of the
// file backwards, while inside a window the earliest match wins: 6000 beats 9000, yet 7000 beats
// 100 and 3000.
TEST_F(PatchTest, FindMarkerSearchesBackwardsInOverlappingWindows) {
  // A 10000-byte file is read as [5904, 10000), [1817, 5913), [0, 1826).
  struct Case {
    const char* what;
    std::size_t size;
    std::vector<std::size_t> at;
    std::int32_t found;
  } cases[] = {
      {"at the very end", 10000, {10000 - 9}, 10000 - 9},
      {"inside the last window", 10000, {7000}, 7000},
      {"across the first window border", 10000, {5900}, 5900},
      {"across the second window border", 10000, {1815}, 1815},
      {"near the start", 10000, {100}, 100},
      {"at offset 0 reads as not found", 10000, {0}, 0},
      {"absent", 10000, {}, 0},
      {"earliest within one window", 10000, {6000, 9000}, 6000},
      {"the window nearest the end wins", 10000, {100, 3000, 7000}, 7000},
      {"a file shorter than a window", 3000, {2000}, 2000},
      {"a file of exactly one window", 4096, {4087}, 4087},
      {"exactly at the first window start", 10000, {5904}, 5904},
      {"a marker cut by the end of the file", 10000, {}, 0},
      {"a large file", 200000, {12345}, 12345},
  };
  for (const auto& c : cases) {
    MakeFile(c.size, c.at);
    EXPECT_EQ(Find(), c.found) << c.what;
  }
  // Only the first 8 marker bytes at the end: no match.
  std::string cut(500, 'x');
  // The search must compare all nine bytes and must not accept a prefix that runs into the end of
  // the file.
  cut += kMarker.substr(0, 8);
  dir_.write("ZRL.EXE", cut);
  EXPECT_EQ(Find(), 0);
}

TEST_F(PatchTest, OpenFailuresAndNoMemory) {
  PatchFile pf;
  EXPECT_EQ(LocateRecord("C:\\NONE.EXE", pf, MarkerBytes()), 0);
  EXPECT_EQ(PatchStatus(), kIoFileNotFound);
  EXPECT_EQ(LocateRecord("C:\\NODIR\\ZRL.EXE", pf, MarkerBytes()), 0);
  EXPECT_EQ(PatchStatus(), kIoPathNotFound);
  MakeFile(5000, {4000});
  // One byte less than the 4096-byte window, so the search buffer can't be had.
  SetLargestFreeBlock(4095);
  EXPECT_EQ(LocateRecord("C:\\ZRL.EXE", pf, MarkerBytes()), 0);
  EXPECT_EQ(PatchStatus(), kPatchNoMemory);
  SetLargestFreeBlock(std::nullopt);
  // The file was opened before memory ran short and is still open, so the search can be repeated
  // on the same pf without locating it again.
  EXPECT_EQ(FindMarker(pf, MarkerBytes()), 4000);
  EXPECT_EQ(PatchStatus(), 0);
}

TEST_F(PatchTest, ReadAndWriteAtThePosition) {
  MakeFile(5000, {4000});
  PatchFile pf;
  const std::int32_t pos = LocateRecord("C:\\ZRL.EXE", pf, MarkerBytes());
  ASSERT_EQ(pos, 4000);
  std::vector<std::uint8_t> buf(9);
  ReadPatch(pf, pos, buf);
  EXPECT_EQ(PatchStatus(), 0);
  EXPECT_EQ(std::string(buf.begin(), buf.end()), kMarker);
  const std::vector<std::uint8_t> patch = {'N', 'E', 'W'};
  // Offset 4009 is the first byte after the marker, so the marker itself must survive the write.
  WritePatch(pf, pos + 9, patch);
  EXPECT_EQ(PatchStatus(), 0);
  // A read past the end of the file is short.
  std::vector<std::uint8_t> big(2172);
  // Only 1000 bytes remain from offset 4000, fewer than the 2172 asked for.
  ReadPatch(pf, pos, big);
  EXPECT_EQ(PatchStatus(), kPatchShortRead);
  ClosePatchFile(pf);
  EXPECT_EQ(PatchStatus(), 0);
  const std::string after = dir_.read("ZRL.EXE");
  ASSERT_EQ(after.size(), 5000u);
  EXPECT_EQ(after.substr(4000, 12), kMarker + "NEW");
  EXPECT_EQ(after.substr(4012), std::string(988 - 0, 'x').substr(0, 988));
}

TEST_F(PatchTest, ShortWritesAre101) {
  MakeFile(5000, {4000});
  PatchFile pf;
  ASSERT_EQ(LocateRecord("C:\\ZRL.EXE", pf, MarkerBytes()), 4000);
  const std::vector<std::uint8_t> record(2172, 'r');
  InjectWriteErrno(ENOSPC);  // a full disk
  WritePatch(pf, 4000, record);
  EXPECT_EQ(PatchStatus(), kPatchShortWrite);
  // A write that stops part-way at the file size limit.
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  // The record would end at 4000 + 2172 = 6172, so only its first 1500 bytes fit under the limit.
  // SIGXFSZ has to be ignored, because its default action ends the process before the write can
  // report anything.
  small.rlim_cur = 5500;
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  WritePatch(pf, 4000, record);
  const std::uint16_t status = PatchStatus();
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(status, kPatchShortWrite);
  ClosePatchFile(pf);
  // The part that fitted stays in the file, which has grown from 5000 to 5500 bytes; a short write
  // is not rolled back.
  EXPECT_EQ(dir_.read("ZRL.EXE").size(), 5500u);
}

TEST_F(PatchTest, CloseSetsTodaysDateAndKeepsTheTimeOfDay) {
  MakeFile(5000, {4000});
  // DOS times count in steps of two seconds, so the even 58 comes back unchanged.
  ASSERT_TRUE(SetFileTime("C:\\ZRL.EXE", PackDosDateTime({1994, 3, 15, 13, 45, 58})));
  VirtualClock clock(1797933600);  // 2026-12-22 10:00:00 UTC
  SetClock(&clock);
  PatchFile pf;
  ASSERT_EQ(LocateRecord("C:\\ZRL.EXE", pf, MarkerBytes()), 4000);
  // Locating the record also saves the file's old stamp in pf. Closing takes the time of day from
  // it and the date from the clock, which is why the result reads 13:45:58 and not 10:00:00.
  EXPECT_EQ(pf.time, PackDosDateTime({1994, 3, 15, 13, 45, 58}));
  ClosePatchFile(pf);
  EXPECT_EQ(PatchStatus(), 0);
  EXPECT_EQ(GetFileTime("C:\\ZRL.EXE"), PackDosDateTime({2026, 12, 22, 13, 45, 58}));
  // Closing again: the file is not open.
  ClosePatchFile(pf);
  EXPECT_EQ(PatchStatus(), kIoFileNotOpen);
}

TEST_F(PatchTest, InstallsARecordIntoAFileThatCarriesOne) {
  // Code bytes, the factory record, more data: the installer's whole round.
  const InstallRecord factory = FactoryRecord(RecordOwner::kZrl);
  // The 30000 bytes before the record fix the offset expected below. The 1000 after it put the
  // record away from the end of the file.
  std::string exe(30000, '\x90');
  exe.append(reinterpret_cast<const char*>(factory.bytes().data()), factory.bytes().size());
  exe.append(1000, '\0');
  dir_.write("ZRL.EXE", exe);
  PatchFile pf;
  const auto marker = MarkerFor(RecordOwner::kZrl);
  const std::int32_t pos = LocateRecord("C:\\ZRL.EXE", pf, marker);
  ASSERT_EQ(pos, 30000);
  InstallRecord r;
  ReadPatch(pf, pos, r.mutable_bytes());
  ASSERT_EQ(PatchStatus(), 0);
  EXPECT_EQ(r, factory);
  r.SetSystemDir("C:\\QUICKBBS\\");
  WritePatch(pf, pos, r.bytes());
  ClosePatchFile(pf);
  ASSERT_EQ(PatchStatus(), 0);
  const std::string after = dir_.read("ZRL.EXE");
  // The record is replaced in place: an unchanged size shows that nothing was inserted or cut off.
  ASSERT_EQ(after.size(), exe.size());
  EXPECT_EQ(InstallRecord(std::span<const std::uint8_t>(
                reinterpret_cast<const std::uint8_t*>(after.data()) + 30000, kInstallRecordSize))
                .SystemDir(),
            "C:\\QUICKBBS\\");
  // A different program's marker is not found.
  EXPECT_EQ(LocateRecord("C:\\ZRL.EXE", pf, MarkerFor(RecordOwner::kZrt)), 0);
  // Status 0 with position 0 means the file was read through without a match, not that opening it
  // failed.
  EXPECT_EQ(PatchStatus(), 0);
}

}  // namespace
}  // namespace zr
