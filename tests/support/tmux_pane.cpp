// A program in a tmux pane.
#include "tests/support/tmux_pane.h"

#include <locale.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/support/fake_terminal.h"

namespace zr::test {

namespace {

template <class F>
bool Poll(int timeout_ms, F done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Each pane has a server of its own: a pane started in the same folder
// right after another one ended never meets that one's server still on
// its way out.
std::string SocketName() {
  static int panes = 0;
  return "tmux-" + std::to_string(++panes) + ".sock";
}

}  // namespace

std::string FindTmux() {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string dir(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    if (dir.empty()) continue;
    const std::string exe = dir + "/tmux";
    if (::access(exe.c_str(), X_OK) == 0) return exe;
  }
  return {};
}

bool HaveUtf8Locale() {
  locale_t l = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (l == static_cast<locale_t>(0)) return false;
  ::freelocale(l);
  return true;
}

Pane::Pane(std::string tmux, const TempDir& dir, const std::string& exe)
    : tmux_(std::move(tmux)), dir_(dir.path()), socket_((dir_ / SocketName()).string()) {
  // The inner shell leaves the program's process id and becomes the
  // program. The terminal's settings are noted after it has ended, and the
  // sleep keeps the pane, and so the program's last screen, until the
  // server is killed (or a minute has passed, should the test die).
  const std::string command = "sh -c 'echo $$ > \"$1\"; exec \"$0\"' '" + exe + "' '" +
                              (dir_ / "program.pid").string() + "'; echo $? > '" +
                              (dir_ / "exit.code").string() + "'; stty -a > '" +
                              (dir_ / "stty.txt").string() + "'; exec sleep 60";
  Tmux({"-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25", "-c", dir_.string(),
        "-e", "ZR_DRIVE_C=" + dir_.string(), "-e", "TZ=UTC", "-e", "LANG=C.UTF-8", command});
}

Pane::~Pane() { Tmux({"kill-server"}); }

std::string Pane::Screen() {
  const RunResult r = Tmux({"capture-pane", "-p", "-t", "0"});
  return ScreenText(r.out);
}

bool Pane::WaitFor(std::string_view text, int timeout_ms) {
  return Poll(timeout_ms, [&] { return Screen().find(text) != std::string::npos; });
}

void Pane::Type(const std::string& text) {
  if (!text.empty()) Tmux({"send-keys", "-t", "0", "-l", text});
}

void Pane::Answer(const std::string& text) {
  Type(text);
  Tmux({"send-keys", "-t", "0", "Enter"});
}

pid_t Pane::ProgramPid(int timeout_ms) {
  std::string text;
  Poll(timeout_ms, [&] {
    text = ReadHostFile(dir_ / "program.pid");
    return !text.empty() && text.back() == '\n';
  });
  return static_cast<pid_t>(std::atol(text.c_str()));
}

std::string Pane::TerminalSettings(int timeout_ms) {
  std::string text;
  Poll(timeout_ms, [&] {
    text = ReadHostFile(dir_ / "stty.txt");
    return text.find("echo") != std::string::npos;
  });
  return text;
}

int Pane::WaitForExit(int timeout_ms) {
  const std::filesystem::path code = dir_ / "exit.code";
  std::string text;
  Poll(timeout_ms, [&] {
    text = ReadHostFile(code);
    return !text.empty() && text.back() == '\n';
  });
  return text.empty() ? -1 : std::atoi(text.c_str());
}

RunResult Pane::Tmux(std::vector<std::string> args) {
  RunOptions o;
  o.args = {"-S", socket_};
  o.args.insert(o.args.end(), args.begin(), args.end());
  o.stdin_null = true;
  o.timeout_ms = 5000;
  return RunProgram(tmux_, o);
}

}  // namespace zr::test
