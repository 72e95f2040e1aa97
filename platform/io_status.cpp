// The I/O result and the captured device error, and the errno mapping.
#include "platform/io_status.h"

#include <cerrno>

namespace zr {
namespace {

// The run time's I/O result and the critical-error state of the program.
std::uint8_t g_io_result = 0;
// Kept apart from the code because kDevWriteProtected is 0, so the code alone cannot tell a
// captured error from none.
bool g_error_seen = false;
std::uint8_t g_error_code = 0;

int g_inject_write_errno = 0;
int g_inject_write_count = 0;
int g_inject_open_errno = 0;
int g_inject_open_count = 0;
int g_inject_read_errno = 0;
int g_inject_read_skip = 0;

}  // namespace

// Both halves are cleared as they are read, so a second call in a row gives 0. Access denied alone
// reads as 0x0005.
std::uint16_t IoStatus() {
  std::uint16_t word = g_io_result;
  g_io_result = 0;
  if (g_error_seen) {
    // A write-protected error (code 0) becomes 13, giving 0x0D00; left at 0 it would look like
    // success.
    std::uint8_t code = g_error_code == 0 ? 13 : g_error_code;
    word = static_cast<std::uint16_t>(word | (code << 8));
    g_error_seen = false;
    g_error_code = 0;
  }
  return word;
}

void SetIoResult(std::uint8_t result) {
  if (g_io_result == 0) g_io_result = result;
}

void CaptureDeviceError(std::uint8_t code) {
  if (g_error_seen) return;
  g_error_seen = true;
  g_error_code = code;
}

// The device cases leave the low byte alone, so callers must test the whole word: a failure can
// have an I/O result of 0.
void SetIoResultFromErrno(int err, bool missing_dir_on_way) {
  switch (err) {
    // Without this case a success would fall to the default and count as a general failure.
    case 0: return;
    case ENOENT: SetIoResult(missing_dir_on_way ? kIoPathNotFound : kIoFileNotFound); return;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: SetIoResult(kIoPathNotFound); return;
    case EMFILE:
    case ENFILE: SetIoResult(kIoTooManyOpenFiles); return;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
    case ENOTEMPTY:
    case EBUSY: SetIoResult(kIoAccessDenied); return;
    case EBADF: SetIoResult(kIoInvalidHandle); return;
    case EXDEV: SetIoResult(kIoNotSameDevice); return;
    case ENOSPC:
    case EDQUOT: SetIoResult(kIoDiskWrite); return;
    case EROFS: CaptureDeviceError(kDevWriteProtected); return;
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV: CaptureDeviceError(kDevNotReady); return;
    default: CaptureDeviceError(kDevGeneralFailure); return;
  }
}

void InjectWriteErrno(int err, int count) {
  g_inject_write_errno = err;
  g_inject_write_count = err == 0 ? 0 : count;
}

void InjectOpenErrno(int err, int count) {
  g_inject_open_errno = err;
  g_inject_open_count = err == 0 ? 0 : count;
}

int TakeInjectedWriteErrno() {
  // The count alone decides whether a fault is due; the errno stays stored after the last one is
  // taken.
  if (g_inject_write_count <= 0) return 0;
  --g_inject_write_count;
  return g_inject_write_errno;
}

void InjectReadErrno(int err, int reads) {
  g_inject_read_errno = err;
  g_inject_read_skip = reads;
}

int TakeInjectedReadErrno() {
  if (g_inject_read_errno == 0) return 0;
  // With reads = 2, two calls return 0, the third returns the errno and the fourth returns 0
  // again.
  if (g_inject_read_skip > 0) {
    --g_inject_read_skip;
    return 0;
  }
  const int err = g_inject_read_errno;
  // Clearing the errno disarms the seam, so a read fault fires once, whereas write and open faults
  // repeat by count.
  g_inject_read_errno = 0;
  return err;
}

bool InjectedWriteFaultsArmed() { return g_inject_write_count > 0 || g_inject_open_count > 0; }
bool InjectedReadFaultsArmed() { return g_inject_read_errno != 0; }

int TakeInjectedOpenErrno() {
  if (g_inject_open_count <= 0) return 0;
  --g_inject_open_count;
  return g_inject_open_errno;
}

}  // namespace zr
