// The combined I/O status word of the suite. Every file operation of the host
// file layer records the run time's I/O result (low byte); a device error
// (write-protected, drive not ready, general failure) is captured, never
// prompted, and reported once in the high byte of the next IoStatus call.
//
// Usage, as the DOS programs bracket every file operation:
//   IoStatus();                       // discard a stale result
//   file.Open("C:\\BBS\\FILES.BBS", OpenMode::kReadOnly);
//   if (IoStatus() != 0) { ... failure ... }
#pragma once

#include <cstdint>

namespace zr {

// I/O results (low byte) the layer sets.
inline constexpr std::uint8_t kIoOk = 0;
inline constexpr std::uint8_t kIoFileNotFound = 2;
inline constexpr std::uint8_t kIoPathNotFound = 3;
inline constexpr std::uint8_t kIoTooManyOpenFiles = 4;
inline constexpr std::uint8_t kIoAccessDenied = 5;
inline constexpr std::uint8_t kIoInvalidHandle = 6;
inline constexpr std::uint8_t kIoInvalidDrive = 15;
inline constexpr std::uint8_t kIoNotSameDevice = 17;
inline constexpr std::uint8_t kIoNoMoreFiles = 18;
inline constexpr std::uint8_t kIoDiskRead = 100;   // short read of a record
inline constexpr std::uint8_t kIoDiskWrite = 101;  // disk full, short write
inline constexpr std::uint8_t kIoFileNotOpen = 103;

// Device errors (high byte) as recorded; a recorded 0 is reported as 13.
inline constexpr std::uint8_t kDevWriteProtected = 0;
inline constexpr std::uint8_t kDevNotReady = 2;
inline constexpr std::uint8_t kDevGeneralFailure = 12;

// Reads and clears the status: low byte the I/O result, high byte the
// captured device error (0 when none since the previous call).
std::uint16_t IoStatus();

// Records an I/O result for the last operation. A failure stays until
// IoStatus reads it: a later success does not hide it, a later failure
// does not replace it.
void SetIoResult(std::uint8_t result);

// Records a device error for the next IoStatus call (the first one
// recorded since the last call is kept).
void CaptureDeviceError(std::uint8_t code);

// Records the outcome of a failed host call from its errno: an I/O result
// and/or a device error per the suite's errno table. missing_dir_on_way
// turns ENOENT into 3 (path not found) instead of 2.
void SetIoResultFromErrno(int err, bool missing_dir_on_way = false);

// Test seam: the next host file call of the layer that would change the
// disk (an open for writing or creating, write, truncate, erase, rename, set
// time, make dir) fails with this errno, as if the medium answered it (EROFS:
// a read-only mount, which refuses the open for writing already). count calls
// fail, then the seam disarms. 0 disarms it at once.
void InjectWriteErrno(int err, int count = 1);
// Test seam: the next count opens (any mode) fail with this errno.
void InjectOpenErrno(int err, int count = 1);

// Test seam: after `reads` more host reads of a text file have succeeded,
// the next one fails with this errno (a bad sector part-way through a file).
// 0 disarms it.
void InjectReadErrno(int err, int reads = 0);

// Used by the layer: the injected errno for a write, open or read, or 0.
int TakeInjectedWriteErrno();
int TakeInjectedOpenErrno();
int TakeInjectedReadErrno();
// Whether an injected write or open failure is still to come: work that
// would write a file elsewhere (on another thread) is then done where the
// seam sees it.
bool InjectedWriteFaultsArmed();
// The same for an injected read failure.
bool InjectedReadFaultsArmed();

// The DOS version the suite reports to code that asks (7.0, as major * 256 + minor).
inline constexpr std::uint16_t kDosVersion = 0x0700;

}  // namespace zr
