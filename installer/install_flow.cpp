// Choices 1 to 3 of the installer, and the screen frame they run in.
#include "installer/install_flow.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "common/install_record.h"
#include "common/message_line.h"
#include "common/patch_file.h"
#include "installer/zrs_exit.h"
#include "platform/dos_file.h"
#include "platform/host_env.h"
#include "platform/io_status.h"
#include "platform/pc_colour.h"
#include "platform/screen.h"

namespace zr::installer {

namespace {

constexpr std::uint8_t kFrameAttr = Attr(PcColour::Cyan);
constexpr std::uint8_t kTitleAttr = Attr(PcColour::LightCyan);
constexpr std::uint8_t kPromptAttr = Attr(PcColour::LightGray);
constexpr std::uint8_t kHighAttr = Attr(PcColour::White);
constexpr std::uint8_t kWarnNewAttr = Attr(PcColour::LightMagenta);
constexpr int kColumn = 3;
constexpr std::size_t kPathChars = 68;

// A host path on as many rows as it needs after its label.
void WritePath(QuestionScreen& screen, QuestionRow& row, std::string_view label, const std::string& path) {
  int r = row.Next(2);
  screen.Write(r, kColumn, kPromptAttr, std::string(label));
  // Testing at == 0 makes the loop run once for an empty path as well, so its row is still
  // written. A path of 150 characters takes three rows of 68, 68 and 14, each starting in the
  // column after the label.
  for (std::size_t at = 0; at < path.size() || at == 0; at += kPathChars) {
    if (at > 0) r = row.Next(1);
    screen.Write(r, kColumn + static_cast<int>(label.size()), kHighAttr, path.substr(at, kPathChars));
  }
}

// The program file is found as a host path; it is opened as that path, not
// through the drive mapping.
bool OpenHostPatchFile(const std::string& host_path, PatchFile& pf) {
  // Reading the status here drops what an earlier operation left, so the test after OpenHost
  // judges the open alone.
  IoStatus();
  pf.file.OpenHost(host_path, OpenMode::kReadWrite, 1);
  if (IoStatus() != 0) return false;
  pf.time = pf.file.GetTime();
  return true;
}

}  // namespace

bool InCurrentDir(const std::string& host_path) {
  // A bare name is made absolute against the current directory first, so "ZRM.EXE" gets that
  // directory as its parent. equivalent compares the directories themselves, not their spelling.
  // Any error gives false, which makes InstallProgram ask before it patches.
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::absolute(host_path, ec).parent_path();
  return !ec && std::filesystem::equivalent(dir, std::filesystem::current_path(ec), ec) && !ec;
}

RecordOwner OwnerOf(Program p) {
  return p == Program::Zrm ? RecordOwner::kZrm : p == Program::Zrt ? RecordOwner::kZrt : RecordOwner::kZrl;
}

std::string ExecutableName(Program p) {
  return p == Program::Zrm ? "ZRM.EXE" : p == Program::Zrt ? "ZRT.EXE" : "ZRL.EXE";
}

std::string CopyFileName(std::string_view exe_name) {
  std::string name(exe_name);
  // Only the last dot counts: "ZRM.EXE" becomes "ZRM.CFG", and a name without a dot just gets the
  // extension added.
  if (auto dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
  return name + ".CFG";
}

void DrawInstallerFrame() {
  Screen& s = TheScreen();
  // Attribute and window come before ClrScr, which clears the current window in the current
  // attribute; a smaller window would leave old text around the frame.
  s.SetTextAttr(kNormalAttr);
  s.FullWindow();
  s.ClrScr();
  s.DrawFrame(Rect{1, 1, 80, 4}, FrameStyle::kSingle, kFrameAttr);
  // Code page 437 shade characters, light to dark. The nine cells fill columns 2 to 10, and the
  // mirrored copy columns 71 to 79, just inside the border at 1 and 80.
  const std::string shades = "\xB0\xB0\xB0\xB1\xB1\xB1\xB2\xB2\xB2";
  const std::string reversed(shades.rbegin(), shades.rend());
  for (int row : {2, 3}) {
    s.FastWrite(shades, row, 2, kFrameAttr);
    s.FastWrite(reversed, row, 71, kFrameAttr);
  }
  s.FastWrite("ZRS   V  1.54  QuickBBS <tm> ZR-series Installation        ", 2, 12, kTitleAttr);
  s.FastWrite("Configures ZRM, ZRT and ZRL and keeps the file areas", 3, 12, kFrameAttr);
  s.DrawFrame(Rect{1, 5, 80, 21}, FrameStyle::kSingle, kFrameAttr);
  s.DrawFrame(Rect{1, 22, 80, 25}, FrameStyle::kSingle, kFrameAttr);
  s.FastWrite(kMessageLabel, 23, 3, kMessageLabelAttr);
}

int AskChoice(QuestionScreen& screen, QuestionRow& row) {
  // The row is taken once, outside the loop, so Escape repeats the question in place instead of
  // moving down or scrolling.
  const int r = row.Next(1);
  for (;;) {
    if (auto v = screen.EditNumber(r, kColumn, "Install 1=ZRM, 2=ZRT, 3=ZRL, 4=Areas   [1/2/3/4] : ", 1, 1, 1, 4))
      return static_cast<int>(*v);
  }
}

// No copy file, a refusal and a completed load all return empty, because the caller stops on any
// text. rec is changed only after the read has succeeded.
std::string LoadOldConfig(std::string_view exe_name, InstallRecord& rec, QuestionScreen& screen,
                          QuestionRow& row) {
  const auto found = FindProgramFile(CopyFileName(exe_name), false);
  if (!found) return {};
  const int found_row = row.Next(2);
  screen.Write(found_row, kColumn, kPromptAttr, "Found : ");
  screen.Write(found_row, 11, kHighAttr, found->substr(0, 70));
  const int ask_row = row.Next(1);
  std::string answer;
  // Escape yields an empty answer and so asks again; only Y or N leaves the loop.
  while (answer != "Y" && answer != "N") {
    answer = screen.EditText(ask_row, kColumn, "Use this CFG to load old configuration     [Y/N] : ", "Y", 1, true)
                 .value_or("");
  }
  if (answer == "N") return {};

  DosFile cfg;
  IoStatus();
  cfg.OpenHost(*found, OpenMode::kReadOnly, 1);
  if (IoStatus() != 0) return std::string(kCfgOpenError);
  std::vector<std::uint8_t> bytes(kInstallRecordSize);
  std::size_t got = 0;
  IoStatus();
  cfg.BlockRead(bytes, bytes.size(), &got);
  if (IoStatus() != 0) return std::string(kCfgReadError);
  cfg.Close();
  // Discards the status of the close: the bytes are already in memory, and a leftover error would
  // be taken for a later operation's.
  IoStatus();
  // Cuts off the zero fill behind a short file, so Overlay gets only bytes the file really held.
  // Of a longer file, only the first kInstallRecordSize bytes are used.
  bytes.resize(got);
  rec.Overlay(bytes);
  screen.Write(row.Next(2), kColumn, kHighAttr, "Old configuration file used for default settings");
  if (got < kInstallRecordSize)
    screen.Write(row.Next(2), kColumn, kWarnNewAttr, "WARNING: New options must be installed");
  return {};
}

void InstallProgram(Program p, QuestionScreen& screen, QuestionRow& row) {
  const std::string name = ExecutableName(p);
  const auto full = FindProgramFile(name);
  if (!full) ErrorExit(name + std::string(kNotOnPath));

  // A copy beside zrs or on the PATH may be the system's or another
  // board's: it is named in full and patched only after a yes.
  if (!InCurrentDir(*full)) {
    WritePath(screen, row, "Found : ", *full);
    const int ask_row = row.Next(1);
    std::string answer;
    while (answer != "Y" && answer != "N") {
      answer = screen.EditText(ask_row, kColumn, kOutsidePrompt, "N", 1, true).value_or("");
    }
    if (answer == "N") ErrorExit(name + std::string(kNotPatched));
  }

  // The executable stays open until the record is written back; every stop
  // before that leaves it as it was.
  PatchFile pf;
  const auto marker = MarkerFor(OwnerOf(p));
  if (!OpenHostPatchFile(*full, pf)) ErrorExit(std::string(kOpenError) + *full);
  const std::int32_t pos = FindMarker(pf, marker);
  // The status is tested before pos, so a disk error during the search is not reported as an old
  // release. Position 0 means no marker was found.
  if (PatchStatus() != 0) ErrorExit(std::string(kOpenError) + *full);
  if (pos == 0) ErrorExit(*full + std::string(kOldRelease));

  InstallRecord rec;
  // The record in the executable is read first, so its present settings are the starting values
  // when no CFG is laid over them.
  ReadPatch(pf, pos, rec.mutable_bytes());
  if (PatchStatus() != 0) ErrorExit(std::string(kReadError) + *full);

  if (std::string end = LoadOldConfig(name, rec, screen, row); !end.empty()) ErrorExit(end);
  if (std::string end = AskQuestions(p, rec, screen, row); !end.empty()) ErrorExit(end);

  // The CFG may have overwritten the marker bytes. Without the right marker, FindMarker could not
  // locate the record on the next run.
  rec.SetMarkerFor(OwnerOf(p));
  // Writes to the same pos the record was read from, through the file kept open since then.
  WritePatch(pf, pos, rec.bytes());
  if (PatchStatus() != 0) ErrorExit(std::string(kWriteError) + *full);
  ClosePatchFile(pf);
  // The close has its own check, so success is announced only once both write and close have
  // passed.
  if (PatchStatus() != 0) ErrorExit(std::string(kCloseError) + *full);
  WritePath(screen, row, kPatchedLabel, *full);
  NoteOnStandardError("ZRS: patched " + *full);
  // An empty text is the normal end; ErrorExit does not return, as the noreturn declaration
  // requires.
  ErrorExit("");
}

}  // namespace zr::installer
