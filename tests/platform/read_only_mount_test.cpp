// A real read-only file system: a child process mounts a tmpfs of its own,
// makes it read-only and writes to it through the file layer. Every refused
// write reads as the write-protected disk (high byte 13), never as a prompt.
// Skipped where the machine lets no process make a mount namespace.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/file_ops.h"
#include "platform/io_status.h"
#include "platform/text_file.h"
#include "tests/support/temp_dir.h"

namespace zr {
namespace {

constexpr int kNoNamespace = 77;

bool WriteFileText(const char* path, const std::string& text) {
  int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// A private mount namespace (as root, or through a user namespace).
bool EnterMountNamespace() {
  if (::unshare(CLONE_NEWNS) != 0) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    WriteFileText("/proc/self/setgroups", "deny");
    if (!WriteFileText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")) return false;
    if (!WriteFileText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) return false;
  }
  // Nothing mounted here is seen outside the child.
  return ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Runs in the child: 0 when every check held, else the number of the first
// failed check, kNoNamespace when no read-only mount could be made.
int ChildChecks(const std::string& dir) {
  if (!EnterMountNamespace()) return kNoNamespace;
  if (::mount("none", dir.c_str(), "tmpfs", 0, "size=1m") != 0) return kNoNamespace;
  std::ofstream(dir + "/DATA.DAT") << "x";
  if (::mount("none", dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return kNoNamespace;
  ::setenv("ZR_DRIVE_C", dir.c_str(), 1);
  ForgetDirectoryCache();
  IoStatus();

  DosFile f;
  f.Open("C:\\DATA.DAT", OpenMode::kReadWrite, 1);
  if (IoStatus() != (13 << 8)) return 1;
  f.Open("C:\\NEW.DAT", OpenMode::kCreate, 1);
  if (IoStatus() != (13 << 8)) return 2;
  TextWriter w;
  w.Create("C:\\NEW.TXT");
  if (IoStatus() != (13 << 8)) return 3;
  EraseFile("C:\\DATA.DAT");
  if (IoStatus() != (13 << 8)) return 4;
  RenameFile("C:\\DATA.DAT", "C:\\OTHER.DAT");
  if (IoStatus() != (13 << 8)) return 5;
  // Reading still works, and the status after the failures is clean.
  f.Open("C:\\DATA.DAT", OpenMode::kReadOnly, 1);
  if (IoStatus() != 0) return 6;
  std::uint8_t b[1] = {0};
  f.BlockRead(b, 1);
  if (IoStatus() != 0 || b[0] != 'x') return 7;
  return 0;
}

TEST(ReadOnlyMount, WritesGiveTheWriteProtectedDeviceError) {
  test::TempDir dir;
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(ChildChecks(dir.path().string()));
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kNoNamespace) GTEST_SKIP() << "no mount namespace on this machine";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "check " << WEXITSTATUS(status) << " failed";
}

}  // namespace
}  // namespace zr
