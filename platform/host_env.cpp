// Environment, own path and the lookup of DOS program files on the host.
#include "platform/host_env.h"

#include <sys/stat.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/cp437.h"
#include "platform/dos_path.h"

namespace zr {
namespace {

// Follows symbolic links, so a link to a regular file counts; a directory, a device or a dangling
// link does not.
bool IsRegular(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Tries a real open, so the answer covers read permission for the process as it runs; execute
// permission is not looked at.
bool CanOpen(const std::string& p) {
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

// A variable set to nothing gives an empty string; nullopt means it is not set at all.
std::optional<std::string> GetEnv(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

std::string OwnExePath() {
  std::string buf(4096, '\0');
  // readlink writes no terminator, so the count it returns is what sets the string's length below.
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  buf.resize(static_cast<std::size_t>(n));
  return buf;
}

std::string OwnExeDir() {
  std::string p = OwnExePath();
  auto slash = p.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : p.substr(0, slash);
}

std::vector<std::string> PathDirs() {
  std::vector<std::string> out;
  auto path = GetEnv("PATH");
  if (!path) return out;
  std::size_t start = 0;
  // Empty entries are skipped: "/bin::/usr/bin" gives "/bin" and "/usr/bin". The last entry ends
  // at the string's size, and start then goes one past it, which ends the loop.
  while (start <= path->size()) {
    std::size_t colon = path->find(':', start);
    if (colon == std::string::npos) colon = path->size();
    if (colon > start) out.push_back(path->substr(start, colon - start));
    start = colon + 1;
  }
  return out;
}

std::optional<std::string> FindProgramFileIn(const std::string& host_dir, std::string_view dos_name,
                                             bool allow_host_name) {
  std::string want = Cp437Upper(dos_name);
  // The host name of a program: lower case, no extension ("zrl").
  std::string host_name;
  if (allow_host_name) {
    // Only the last extension goes: "ZRL.EXE" looks for "zrl", "A.B.EXE" for "a.b". A name with no
    // dot is kept whole, and ".EXE" leaves nothing to look for.
    std::string_view stem = dos_name.substr(0, dos_name.rfind('.'));
    for (char c : stem) host_name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    std::string p = JoinHostPath(host_dir, host_name);
    if (!host_name.empty() && IsRegular(p)) return p;
  }
  // The name as spelled wins over other spellings and spares reading the directory.
  std::string exact = JoinHostPath(host_dir, Cp437ToUtf8(dos_name));
  if (IsRegular(exact)) return exact;
  DIR* d = ::opendir(host_dir.empty() ? "." : host_dir.c_str());
  if (d == nullptr) return std::nullopt;
  std::vector<std::string> hits;
  while (struct dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    // Both sides are folded in CP437, so accented letters of that code page are compared as the
    // DOS name has them.
    if (Cp437Upper(Utf8ToCp437(n)) == want && IsRegular(JoinHostPath(host_dir, n))) hits.push_back(n);
  }
  ::closedir(d);
  if (hits.empty()) return std::nullopt;
  // readdir gives no fixed order; sorting makes the choice repeatable. Of "zrl.EXE" and "Zrl.exe"
  // the second is taken, as capitals sort first.
  std::sort(hits.begin(), hits.end());
  return JoinHostPath(host_dir, hits.front());
}

std::optional<std::string> FindProgramFile(std::string_view dos_name, bool allow_host_name) {
  // A name with a drive or directory is looked for in that one place, with no search and no
  // host-name form.
  if (dos_name.find_first_of("\\/:") != std::string_view::npos) {
    ResolvedPath r = ResolveDosPath(dos_name);
    if (r.ok() && IsRegular(r.host) && CanOpen(r.host)) return r.host;
    return std::nullopt;
  }
  std::vector<std::string> dirs;
  char cwd[4096];
  // Searched in DOS order: the current directory first, then the program's own, then PATH.
  dirs.push_back(::getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) : std::string("."));
  std::string own = OwnExeDir();
  if (!own.empty()) dirs.push_back(own);
  for (const std::string& d : PathDirs()) dirs.push_back(d);
  for (const std::string& d : dirs) {
    auto hit = FindProgramFileIn(d, dos_name, allow_host_name);
    // A hit that cannot be opened does not end the search; the next directory is tried.
    if (hit && CanOpen(*hit)) return hit;
  }
  return std::nullopt;
}

}  // namespace zr
