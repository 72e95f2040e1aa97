// The door's searches and listings and the counter's run against the cost of
// reading the same bytes. Builds a large board in a temporary directory
// (255 areas of 2,000 entries, every listed file present but sparse, a
// SYSTEM.LOG of a million lines with 2,500 downloads, a ZIP of 20,000
// members), then runs each job with the programs of every build given and
// its baseline side by side, and prints the times, the ratios, the growth
// from 64 to 255 areas and the counter's peak memory.
//
// Built and run by hand:
//   cmake --build build/r --target zr_disk_speed_bench
//   build/r/bench/zr_disk_speed_bench [--reps N] [--keep] NAME=BUILD_DIR...
// BUILD_DIR holds finder/zrl and counter/zrt (any build of the suite).
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/area_records.h"
#include "common/install_record.h"
#include "common/patch_file.h"
#include "tests/support/door_board.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

constexpr int kAreas = 255;
constexpr int kSmallAreas = 64;
constexpr int kEntries = 2000;
constexpr int kLogLines = 1'000'000;
constexpr int kDownloads = 2500;
constexpr int kZipMembers = 20'000;
// One entry in this many carries the keyword of the keyword search.
constexpr int kKeywordEvery = 91;
constexpr const char* kKeyword = "special";
// How long the caller looks at a question before it answers.
constexpr int kThinkMs = 20;

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Die(const std::string& what) {
  std::fprintf(stderr, "disk_speed_bench: %s\n", what.c_str());
  std::exit(1);
}

void WriteFile(const fs::path& p, std::string_view bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) Die("cannot write " + p.string());
}

void WriteFile(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
  WriteFile(p, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// A sparse file of the given size.
void SparseFile(const fs::path& p, off_t size) {
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ::ftruncate(fd, size) != 0) Die("cannot make " + p.string());
  ::close(fd);
}

void Le16(std::string& s, unsigned v) { s += static_cast<char>(v & 0xFF); s += static_cast<char>(v >> 8 & 0xFF); }
void Le32(std::string& s, std::uint32_t v) { Le16(s, v & 0xFFFF); Le16(s, v >> 16); }

// A stored ZIP of n empty members.
std::string BigZip(int n) {
  std::string local, central;
  for (int i = 0; i < n; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "DIR%02d/MEMBER%05d.TXT", i % 50, i);
    const std::size_t len = std::strlen(name);
    const std::uint32_t offset = static_cast<std::uint32_t>(local.size());
    Le32(local, 0x04034b50); Le16(local, 10); Le16(local, 0); Le16(local, 0);
    Le16(local, 0x6000); Le16(local, 0x2C21);  // time, date (1994)
    Le32(local, 0); Le32(local, 0); Le32(local, 0);
    Le16(local, static_cast<unsigned>(len)); Le16(local, 0);
    local += name;
    Le32(central, 0x02014b50); Le16(central, 20); Le16(central, 10); Le16(central, 0); Le16(central, 0);
    Le16(central, 0x6000); Le16(central, 0x2C21);
    Le32(central, 0); Le32(central, 0); Le32(central, 0);
    Le16(central, static_cast<unsigned>(len)); Le16(central, 0); Le16(central, 0); Le16(central, 0);
    Le16(central, 0); Le32(central, 0); Le32(central, offset);
    central += name;
  }
  std::string out = local + central;
  Le32(out, 0x06054b50); Le16(out, 0); Le16(out, 0);
  Le16(out, static_cast<unsigned>(n)); Le16(out, static_cast<unsigned>(n));
  Le32(out, static_cast<std::uint32_t>(central.size())); Le32(out, static_cast<std::uint32_t>(local.size()));
  Le16(out, 0);
  return out;
}

const char* kExtensions[] = {"ZIP", "ARJ", "LZH", "TXT"};

// The extension of entry f: a little more than half are ZIPs.
const char* ExtensionOf(int f) { return (f % 20) < 11 ? "ZIP" : kExtensions[1 + f % 3]; }

struct Board {
  fs::path root;
  std::vector<std::string> area_dirs;  // host, below root
  std::vector<zr::AreaPathRecord> records;
  zr::AreaPathRecord zip_area;
};

std::string AreaSub(int a) {
  char sub[32];
  std::snprintf(sub, sizeof sub, "FILES/AREA%03d", a);
  return sub;
}

std::string DosOf(const std::string& sub) {
  std::string p = "C:\\" + sub + "\\";
  std::replace(p.begin(), p.end(), '/', '\\');
  return p;
}

void WriteAreaFile(const Board& b, int areas, bool zip_only) {
  std::string bytes;
  auto add = [&bytes](const zr::AreaPathRecord& r) {
    bytes.append(reinterpret_cast<const char*>(r.bytes().data()), r.bytes().size());
  };
  add(zr::AreaHeaderRecord());
  if (zip_only) {
    add(b.zip_area);
  } else {
    for (int a = 0; a < areas; ++a) add(b.records[static_cast<std::size_t>(a)]);
  }
  WriteFile(b.root / "ZR/ZRM_PATH.DAT", bytes);
}

Board MakeBoard(const fs::path& root) {
  Board b;
  b.root = root;
  std::mt19937 rng(17);
  // EXITINFO.BBS: 9600 baud, ANSI without the More prompt, level 100.
  WriteFile(root / "BBS/EXITINFO.BBS", zr::test::ExitInfoRecord(9600, "06-15-94", 0x08, 100, 24));
  WriteFile(root / "BBS/DORINFO1.DEF", "THE BOARD\r\nSYSOP\r\nNAME\r\nCOM1\r\n9600 BAUD,N,8,1\r\n");
  fs::create_directories(root / "ZR");
  for (int a = 0; a < kAreas; ++a) {
    const std::string sub = AreaSub(a);
    fs::create_directories(root / sub);
    std::string bbs = "------ Area " + std::to_string(a) + " ------\r\n\r\n";
    for (int f = 0; f < kEntries; ++f) {
      char name[16];
      // Names stay unique in the area: the letter and the number differ.
      std::snprintf(name, sizeof name, "%c%02X%04d.%s", 'A' + (f + a) % 26, a, f, ExtensionOf(f));
      char line[160];
      std::snprintf(line, sizeof line, "%-12s [%02d] A file of area %d, number %d%s\r\n", name,
                    static_cast<int>(rng() % 100), a, f, (f + a) % kKeywordEvery == 0 ? ", something Special" : "");
      bbs += line;
      if (f % 10 == 0) bbs += "+ a continuation line of the comment\r\n";
      SparseFile(root / sub / name, 1000 + static_cast<off_t>(rng() % 2'000'000));
    }
    WriteFile(root / sub / "FILES.BBS", bbs);
    zr::AreaPathRecord r;
    r.SetBbsPath(DosOf(sub));
    r.SetFilesPath(DosOf(sub));
    r.SetAreaName("Area " + std::to_string(a));
    r.SetAreaSecurity(10);
    b.records.push_back(r);
    b.area_dirs.push_back(sub);
  }
  WriteFile(root / "ZIPAREA/BIG.ZIP", BigZip(kZipMembers));
  WriteFile(root / "ZIPAREA/FILES.BBS", "BIG.ZIP      [00] Twenty thousand members\r\n");
  b.zip_area.SetBbsPath("C:\\ZIPAREA\\");
  b.zip_area.SetFilesPath("C:\\ZIPAREA\\");
  b.zip_area.SetAreaName("Zip");
  b.zip_area.SetAreaSecurity(10);
  // SYSTEM.LOG: a million lines, 2,500 of them downloads of listed files.
  std::ofstream log_file(root / "BBS/SYSTEM.LOG", std::ios::binary | std::ios::trunc);
  std::string log;
  const int every = kLogLines / kDownloads;
  for (int i = 0; i < kLogLines; ++i) {
    char line[160];
    if (i % every == every - 1) {
      int a = static_cast<int>(rng() % kAreas);
      int f = static_cast<int>(rng() % kEntries);
      std::snprintf(line, sizeof line, "01-Feb-95 10:%02d  Download-Z C:\\FILES\\AREA%03d\\%c%02X%04d.%s\r\n", i % 60,
                    a, 'A' + (f + a) % 26, a, f, ExtensionOf(f));
    } else {
      std::snprintf(line, sizeof line, "01-Feb-95 10:%02d  Caller %d read message %d in the board's main area\r\n",
                    i % 60, i % 977, i);
    }
    log += line;
    if (log.size() > (1 << 20) || i + 1 == kLogLines) {
      log_file.write(log.data(), static_cast<std::streamsize>(log.size()));
      log.clear();
    }
  }
  if (!log_file) Die("cannot write SYSTEM.LOG");
  return b;
}

// The programs of one build, with the board's record patched into copies.
struct Build {
  std::string name;
  std::string zrl;
  std::string zrt;
};

void Patch(const std::string& exe, const zr::InstallRecord& rec, zr::RecordOwner owner) {
  zr::PatchFile pf;
  std::int32_t pos = zr::LocateRecord(exe, pf, zr::MarkerFor(owner));
  if (zr::PatchStatus() != 0 || pos <= 0) Die("no record in " + exe);
  zr::WritePatch(pf, pos, rec.bytes());
  zr::ClosePatchFile(pf);
  if (zr::PatchStatus() != 0) Die("cannot patch " + exe);
}

Build Install(const std::string& name, const fs::path& build_dir, const fs::path& root) {
  Build b;
  b.name = name;
  const fs::path dir = root / "PROGRAMS" / name;
  fs::create_directories(dir);
  b.zrl = zr::test::OwnCopy((build_dir / "finder/zrl").string(), dir);
  b.zrt = zr::test::OwnCopy((build_dir / "counter/zrt").string(), dir);
  zr::InstallRecord door = zr::FactoryRecord(zr::RecordOwner::kZrl);
  door.SetSystemDir("C:\\BBS\\");
  door.SetDatabaseDir("C:\\ZR\\");
  door.SetNoAreaChangeTest(true);
  Patch(b.zrl, door, zr::RecordOwner::kZrl);
  zr::InstallRecord counter = zr::FactoryRecord(zr::RecordOwner::kZrt);
  counter.SetSystemDir("C:\\BBS\\");
  counter.SetDatabaseDir("C:\\ZR\\");
  counter.SetAreaFile("C:\\BBS\\FLSEARCH.CTL");
  counter.SetNoAreaChangeTest(true);
  counter.SetErrorCycles(1);
  counter.SetMarkerFor(zr::RecordOwner::kZrt);
  Patch(b.zrt, counter, zr::RecordOwner::kZrt);
  return b;
}

struct Outcome {
  double seconds = 0;
  long peak_kb = 0;
  std::size_t lines = 0;  // lines the caller received
  int code = -1;
};

zr::test::RunOptions OptionsFor(const fs::path& root, std::vector<std::string> args) {
  zr::test::RunOptions o;
  o.args = std::move(args);
  o.cwd = root.string();
  o.env = {{"ZR_DRIVE_C", root.string()}, {"TZ", "UTC"}, {"TERM", "dumb"}};
  o.unset_env = {"ZR_PORT0", "ZR_CALLER"};
  return o;
}

Outcome Reap(pid_t pid, double start) {
  Outcome out;
  int status = 0;
  rusage ru{};
  if (::wait4(pid, &status, 0, &ru) != pid) Die("wait4");
  out.seconds = Now() - start;
  out.peak_kb = ru.ru_maxrss;
  out.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

struct Step {
  std::string wait_for;
  std::string keys;
};

// Runs the door with the caller on a socketpair (descriptor 3): the caller
// answers each prompt once it appeared and reads until the door closes.
Outcome RunDoor(const Build& b, const fs::path& root, std::vector<std::string> args, const std::vector<Step>& steps) {
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) Die("socketpair");
  int devnull = ::open("/dev/null", O_RDWR);
  zr::test::RunOptions o = OptionsFor(root, std::move(args));
  o.env.push_back({"ZR_PORT0", "fd:3"});
  o.unset_env = {"ZR_CALLER"};
  const double start = Now();
  pid_t pid = zr::test::StartProgram(b.zrl, o, {devnull, devnull, devnull, sv[0], false, true});
  ::close(sv[0]);
  ::close(devnull);
  std::size_t step = 0;
  std::string window;
  std::size_t lines = 0;
  double thinking = 0;
  char buf[65536];
  while (true) {
    ssize_t n = ::read(sv[1], buf, sizeof buf);
    if (n <= 0) break;
    lines += static_cast<std::size_t>(std::count(buf, buf + n, '\n'));
    if (step < steps.size()) window.append(buf, static_cast<std::size_t>(n));
    // One read may hold more than one prompt's text.
    while (step < steps.size()) {
      std::size_t at = window.find(steps[step].wait_for);
      if (at == std::string::npos) {
        if (window.size() > 4096) window.erase(0, window.size() - 512);
        break;
      }
      window.erase(0, at + steps[step].wait_for.size());
      // The caller reads the question before answering, as people do; the
      // time is not the door's and is taken off its run.
      const double think_from = Now();
      ::usleep(kThinkMs * 1000);
      thinking += Now() - think_from;
      if (::write(sv[1], steps[step].keys.data(), steps[step].keys.size()) < 0) break;
      ++step;
    }
  }
  ::close(sv[1]);
  Outcome out = Reap(pid, start);
  out.seconds -= thinking;
  out.lines = lines;
  if (step < steps.size()) std::fprintf(stderr, "  (%s: the caller stopped at step %zu)\n", b.name.c_str(), step);
  return out;
}

// A shell command's time.
double Shell(const std::string& cmd) {
  const double start = Now();
  int rc = std::system(cmd.c_str());
  if (rc == -1) Die("system");
  return Now() - start;
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

std::string ListingFiles(const Board& b, int areas) {
  std::string s;
  for (int a = 0; a < areas; ++a) s += " " + Quoted((b.root / b.area_dirs[static_cast<std::size_t>(a)] / "FILES.BBS").string());
  return s;
}

// grep -i over every FILES.BBS, then one stat per listed file.
double KeywordBaseline(const Board& b, int areas) {
  const double start = Now();
  std::string cmd = "grep -i " + std::string(kKeyword) + ListingFiles(b, areas);
  FILE* p = ::popen(cmd.c_str(), "r");
  char line[512];
  std::size_t stats = 0;
  while (std::fgets(line, sizeof line, p) != nullptr) {
    std::string_view l(line);
    std::size_t colon = l.find("FILES.BBS:");
    if (colon == std::string_view::npos) continue;
    std::string dir(l.substr(0, colon));
    std::string_view rest = l.substr(colon + 10);
    std::string name(rest.substr(0, rest.find(' ')));
    struct stat st{};
    if (::stat((dir + name).c_str(), &st) == 0) ++stats;
  }
  ::pclose(p);
  return Now() - start;
}

double MaskBaseline(const Board& b, int areas, const std::string& find_name, const std::string& grep_re) {
  std::string dirs;
  for (int a = 0; a < areas; ++a) dirs += " " + Quoted((b.root / b.area_dirs[static_cast<std::size_t>(a)]).string());
  return Shell("find" + dirs + " -iname '" + find_name + "' > /dev/null; grep -i -h '" + grep_re + "'" +
               ListingFiles(b, areas) + " > /dev/null");
}

// A copy of every FILES.BBS (read and written as cp does) and a read of the log.
double CounterBaseline(const Board& b, int areas, const fs::path& scratch) {
  fs::create_directories(scratch);
  const double start = Now();
  std::vector<char> buf(1 << 16);
  auto copy = [&buf](const fs::path& from, const fs::path& to) {
    int in = ::open(from.c_str(), O_RDONLY);
    int out = to.empty() ? -1 : ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ssize_t n;
    while ((n = ::read(in, buf.data(), buf.size())) > 0) {
      if (out >= 0 && ::write(out, buf.data(), static_cast<std::size_t>(n)) != n) Die("copy");
    }
    ::close(in);
    if (out >= 0) ::close(out);
  };
  for (int a = 0; a < areas; ++a) {
    copy(b.root / b.area_dirs[static_cast<std::size_t>(a)] / "FILES.BBS", scratch / (std::to_string(a) + ".BBS"));
  }
  copy(b.root / "BBS/SYSTEM.LOG", {});
  return Now() - start;
}

// The same copy made the way a listing must be put in place: each new file
// flushed before it is renamed over the old one, and its directory flushed
// after the rename. Not the baseline the ratios use; it shows how much of a
// counter run is the flushes alone.
double FlushedCounterBaseline(const Board& b, int areas, const fs::path& scratch) {
  for (int a = 0; a < areas; ++a) fs::create_directories(scratch / std::to_string(a));
  const double start = Now();
  std::vector<char> buf(1 << 16);
  for (int a = 0; a < areas; ++a) {
    const fs::path dir = scratch / std::to_string(a);
    int in = ::open((b.root / b.area_dirs[static_cast<std::size_t>(a)] / "FILES.BBS").c_str(), O_RDONLY);
    int out = ::open((dir / "NEW").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) Die("flushed copy");
    ssize_t n;
    while ((n = ::read(in, buf.data(), buf.size())) > 0) {
      if (::write(out, buf.data(), static_cast<std::size_t>(n)) != n) Die("flushed copy");
    }
    ::close(in);
    if (::fsync(out) != 0) Die("fsync");
    ::close(out);
    if (::rename((dir / "NEW").c_str(), (dir / "CUR").c_str()) != 0) Die("rename");
    int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (d < 0 || ::fsync(d) != 0) Die("fsync directory");
    ::close(d);
  }
  int log = ::open((b.root / "BBS/SYSTEM.LOG").c_str(), O_RDONLY);
  while (log >= 0 && ::read(log, buf.data(), buf.size()) > 0) {
  }
  if (log >= 0) ::close(log);
  return Now() - start;
}

// Puts the board back as it was before a counter run. The listings are
// kept on the disk: the programs are started from this process, and the
// peak memory of a child counts what it shared of this one before exec.
struct Pristine {
  fs::path dir;
};

void Restore(const Board& b, const Pristine& p) {
  for (std::size_t a = 0; a < b.area_dirs.size(); ++a) {
    const fs::path dir = b.root / b.area_dirs[a];
    fs::copy_file(p.dir / (std::to_string(a) + ".BBS"), dir / "FILES.BBS", fs::copy_options::overwrite_existing);
    fs::remove(dir / "FILES.BAK");
    fs::remove(dir / "FILES.ZRT");
  }
  for (const auto& e : fs::directory_iterator(b.root / "BBS")) {
    const std::string n = e.path().filename().string();
    if (n != "SYSTEM.LOG" && n != "EXITINFO.BBS" && n != "DORINFO1.DEF") fs::remove_all(e.path());
  }
}

// Writes out to the disk what the board's file system holds unsaved.
void FlushBoard(const Board& b) {
  const int fd = ::open(b.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::syncfs(fd) != 0) Die("syncfs");
  ::close(fd);
}

Outcome RunCounter(const Build& build, const Board& b, const Pristine& p) {
  Restore(b, p);
  // A board's listings are not freshly written when its counter runs: the
  // restore's copies (27 MB at 255 areas) go to the disk before the timer
  // starts, or the counter's flush of the file system would write them too.
  FlushBoard(b);
  zr::test::RunOptions o = OptionsFor(b.root, {});
  int devnull = ::open("/dev/null", O_RDWR);
  const double start = Now();
  pid_t pid = zr::test::StartProgram(build.zrt, o, {devnull, devnull, devnull, -1, false, true});
  ::close(devnull);
  Outcome out = Reap(pid, start);
  Restore(b, p);
  return out;
}

struct Job {
  std::string name;
  std::function<Outcome(const Build&, int areas)> run;
  std::function<double(int areas)> baseline;
  double limit;  // the ratio the job must keep to
};

template <typename F>
auto Best(int reps, F f) {
  auto best = f();
  for (int i = 1; i < reps; ++i) {
    auto r = f();
    if (r.seconds < best.seconds) best = r;
  }
  return best;
}

double BestSeconds(int reps, const std::function<double()>& f) {
  double best = f();
  for (int i = 1; i < reps; ++i) best = std::min(best, f());
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  int reps = 1;
  bool keep = false;
  std::string only;  // runs only the jobs whose name holds this text
  std::vector<std::pair<std::string, fs::path>> builds;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--reps" && i + 1 < argc) {
      reps = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--keep") {
      keep = true;
    } else if (a == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (a.find('=') != std::string::npos) {
      builds.push_back({a.substr(0, a.find('=')), fs::absolute(a.substr(a.find('=') + 1))});
    } else {
      std::fprintf(stderr, "usage: %s [--reps N] [--keep] [--only TEXT] NAME=BUILD_DIR...\n", argv[0]);
      return 2;
    }
  }
  if (builds.empty()) builds.push_back({"this", fs::absolute(fs::path(argv[0]).parent_path().parent_path())});
  ::signal(SIGPIPE, SIG_IGN);

  char tmpl[] = "/tmp/zr-disk-bench-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) Die("mkdtemp");
  const fs::path root = tmpl;
  std::printf("board in %s: %d areas x %d entries, %d log lines, a ZIP of %d members\n", root.c_str(), kAreas,
              kEntries, kLogLines, kZipMembers);
  double t = Now();
  Board board = MakeBoard(root);
  std::printf("built in %.1f s\n", Now() - t);
  Pristine pristine{root / "PRISTINE"};
  fs::create_directories(pristine.dir);
  for (std::size_t a = 0; a < board.area_dirs.size(); ++a) {
    fs::copy_file(root / board.area_dirs[a] / "FILES.BBS", pristine.dir / (std::to_string(a) + ".BBS"));
  }
  {
    rusage self{};
    ::getrusage(RUSAGE_SELF, &self);
    std::printf("this process: %.1f MB resident at most (a floor of every peak below)\n", self.ru_maxrss / 1024.0);
  }
  std::vector<Build> programs;
  for (const auto& [name, dir] : builds) programs.push_back(Install(name, dir, root));

  const std::vector<Job> jobs = {
      {"keyword search, all areas",
       [&](const Build& b, int areas) {
         WriteAreaFile(board, areas, false);
         return RunDoor(b, root, {"/S"},
                        {{"Keywords or Filenames  [k/", "k"},
                         {"Enter keyword  to search on : ", std::string(kKeyword) + "\r"},
                         {"to terminate list .... ", "\r"}});
       },
       [&](int areas) { return KeywordBaseline(board, areas); }, 2.0},
      {"mask search A*.*",
       [&](const Build& b, int areas) {
         WriteAreaFile(board, areas, false);
         return RunDoor(b, root, {"/S"},
                        {{"Keywords or Filenames  [k/", "\r"},
                         {"Enter filemask to search on : ", "A*.*\r"},
                         {"Include files in-archives in the search", "n"},
                         {"to terminate list .... ", "\r"}});
       },
       [&](int areas) { return MaskBaseline(board, areas, "A*.*", "^A"); }, 2.0},
      {"mask search *.ZIP",
       [&](const Build& b, int areas) {
         WriteAreaFile(board, areas, false);
         return RunDoor(b, root, {"/S"},
                        {{"Keywords or Filenames  [k/", "\r"},
                         {"Enter filemask to search on : ", "*.ZIP\r"},
                         {"Include files in-archives in the search", "n"},
                         {"to terminate list .... ", "\r"}});
       },
       [&](int areas) { return MaskBaseline(board, areas, "*.ZIP", "^[^ ]*\\.ZIP "); }, 2.0},
      {"ZRT full run",
       [&](const Build& b, int areas) {
         WriteAreaFile(board, areas, false);
         return RunCounter(b, board, pristine);
       },
       [&](int areas) { return CounterBaseline(board, areas, root / "SCRATCH"); }, 2.0},
  };

  std::printf("\n%-28s %6s %-8s %9s %9s %7s %6s %9s %8s\n", "job", "areas", "build", "seconds", "baseline", "ratio",
              "limit", "lines", "peak MB");
  std::map<std::string, std::map<std::string, double>> at64, at255;
  for (const Job& job : jobs) {
    if (job.name.find(only) == std::string::npos) continue;
    for (int areas : {kSmallAreas, kAreas}) {
      const double base = BestSeconds(reps, [&] { return job.baseline(areas); });
      for (const Build& b : programs) {
        Outcome o = Best(reps, [&] { return job.run(b, areas); });
        (areas == kAreas ? at255 : at64)[job.name][b.name] = o.seconds;
        std::printf("%-28s %6d %-8s %9.3f %9.3f %6.1fx %5.1fx %9zu %8.1f%s\n", job.name.c_str(), areas,
                    b.name.c_str(), o.seconds, base, o.seconds / base, job.limit, o.lines, o.peak_kb / 1024.0,
                    o.code == 0 ? "" : ("  exit " + std::to_string(o.code)).c_str());
        std::fflush(stdout);
      }
      if (job.name == "ZRT full run") {
        const double flushed =
            BestSeconds(reps, [&] { return FlushedCounterBaseline(board, areas, root / "SCRATCH" / "flushed"); });
        std::printf("%-28s %6d %-8s %9s %9.3f  (the copy with a flush per file and per directory)\n", "", areas, "",
                    "", flushed);
        for (const Build& b : programs) {
          std::printf("%-28s %6d %-8s %9s %9s %6.1fx against it\n", "", areas, b.name.c_str(), "", "",
                      (areas == kAreas ? at255 : at64)[job.name][b.name] / flushed);
        }
        std::fflush(stdout);
      }
    }
  }
  // The ZIP listing: one area holding the archive.
  if (std::string("ZIP listing").find(only) != std::string::npos) {
    const fs::path zip = root / "ZIPAREA/BIG.ZIP";
    const double base = BestSeconds(reps, [&] { return Shell("zipinfo -1 " + Quoted(zip.string()) + " > /dev/null"); });
    for (const Build& b : programs) {
      Outcome o = Best(reps, [&] {
        WriteAreaFile(board, 0, true);
        return RunDoor(b, root, {"/AC:\\ZIPAREA"},
                       {{"Full Archives listing", "y"},
                        {"List only new files", "n"},
                        {"List long comments", "n"},
                        {"to terminate list .... ", "\r"}});
      });
      std::printf("%-28s %6d %-8s %9.3f %9.3f %6.1fx %5.1fx %9zu %8.1f%s\n", "ZIP listing, 20,000 members", 1,
                  b.name.c_str(), o.seconds, base, o.seconds / base, 1.5, o.lines, o.peak_kb / 1024.0,
                  o.code == 0 ? "" : ("  exit " + std::to_string(o.code)).c_str());
    }
  }
  std::printf("\ngrowth from %d to %d areas (linear: %.2fx)\n", kSmallAreas, kAreas,
              static_cast<double>(kAreas) / kSmallAreas);
  for (const Job& job : jobs) {
    if (job.name.find(only) == std::string::npos) continue;
    for (const Build& b : programs) {
      std::printf("  %-28s %-8s %5.2fx\n", job.name.c_str(), b.name.c_str(),
                  at255[job.name][b.name] / at64[job.name][b.name]);
    }
  }
  if (keep) {
    std::printf("board kept in %s\n", root.c_str());
  } else {
    fs::remove_all(root);
  }
  return 0;
}
