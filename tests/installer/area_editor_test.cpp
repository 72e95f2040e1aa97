// The area record editor in process: a temporary board with its own drive
// C:, ZRM's record in memory, keys through the fake terminal. Every pass
// shows the record's BBS path on row 2, so the paths seen at each wait for a
// key tell which record was shown.
#include "installer/area_editor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/area_records.h"
#include "common/file_base.h"
#include "common/install_record.h"
#include "common/program_exit.h"
#include "installer/zrs_exit.h"
#include "platform/file_ops.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "tests/support/byte_builder.h"
#include "tests/support/fake_terminal.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_board.h"

namespace zr::installer {
namespace {

// Entry fields by their order on the page.
constexpr int kFieldFilesPath = 0;
constexpr int kFieldUpdate = 1;
constexpr int kFieldNormAction = 5;
constexpr int kFieldNormPath = 6;
constexpr int kFieldArchAction = 7;

// Everything about an area follows from its number: area 2 is C:\FILES\A2 with security 20 and the
// name "Area 2", so a test can speak of areas by number alone. The board itself writes no
// ZRM_PATH.DAT; only Seed does that.
class Board {
 public:
  explicit Board(int areas) {
    std::string ctl;
    for (int i = 1; i <= areas; ++i) {
      const std::string d = "FILES/A" + std::to_string(i);
      std::filesystem::create_directories(dir_.path() / d);
      // The name is written with an underscore because a blank separates the fields of the line;
      // the import test expects "Area_2" back as "Area 2".
      ctl += "C:\\FILES\\A" + std::to_string(i) + " " + std::to_string(i * 10) + " Area_" + std::to_string(i) + "\r\n";
    }
    dir_.write("BBS/FLSEARCH.CTL", ctl);
    std::filesystem::create_directories(dir_.path() / "DB");
    zrm_ = FactoryRecord(RecordOwner::kZrm);
    zrm_.SetSystemDir("C:\\BBS\\");
    zrm_.SetDatabaseDir("C:\\DB\\");
    zrm_.SetAreaFile("C:\\BBS\\FLSEARCH.CTL");
    zrm_.SetBbsType(1);
    // When the scripted keys run out the program ends with code 99, which Run turns into "exit
    // 99", so a script that is too short shows up as a failed comparison.
    SetEndOfInputHandler([] { EndProgram(99); });
    term_.OnShow([this](const Screen&) {
      const std::string path = term_.Text(2, 14, 20);
      // The label check leaves out screens that are not a record page, and a path equal to the
      // last one kept is dropped. Waits at A1, A2, A2, A1 are therefore kept as A1, A2, A1.
      if (term_.Text(2, 3, 11) == "BBS Path : " && (shown_.empty() || shown_.back() != path)) shown_.push_back(path);
      rows4_.push_back(term_.Text(4, 3, 40));
      rows5_.push_back(term_.Text(5, 3, 60));
    });
  }
  // The handler is set through a free function and is not tied to the board's lifetime, so it has
  // to be taken off before the next test.
  ~Board() { SetEndOfInputHandler(nullptr); }

  InstallRecord& zrm() { return zrm_; }
  test::FakeTerminal& term() { return term_; }
  test::TempBoard& dir() { return dir_; }

  // Writes ZRM_PATH.DAT: the header and the given records.
  void Seed(const std::vector<AreaPathRecord>& recs) {
    // The header takes slot 0, so the first record given here is area 1 and comes back as
    // Records()[1].
    const AreaPathRecord header = AreaHeaderRecord();
    std::vector<std::uint8_t> bytes(header.bytes().begin(), header.bytes().end());
    for (const auto& r : recs) bytes.insert(bytes.end(), r.bytes().begin(), r.bytes().end());
    dir_.write("DB/ZRM_PATH.DAT", bytes);
  }
  // NewAreaRecord is given zrm_ as it stands at the call, so a change through zrm() that should
  // count has to come before this one.
  AreaPathRecord Area(int i) const {
    AreaEntry e{"C:\\FILES\\A" + std::to_string(i) + "\\", "Area " + std::to_string(i),
                static_cast<std::uint16_t>(i * 10)};
    return NewAreaRecord(e, zrm_);
  }

  void Keys(std::initializer_list<Key> keys) {
    for (Key k : keys) term_.Press(k);
  }
  // The argument is a distance from the field the cursor is on. From the first field
  // Down(kFieldNormAction) presses the key 5 times, but going on to the path takes kFieldNormPath
  // - kFieldNormAction, 6 - 5 = 1.
  void Down(int field) {
    for (int i = 0; i < field; ++i) term_.Press(keys::kDown);
  }
  void Type(std::string_view s) { term_.Type(s); }

  std::string Run() {
    std::string err;
    // The frame hands back only the exit code, so the editor's message is carried out through err.
    // A code other than 0 wins over the message; an empty result means a normal end.
    const int code = RunProgramFrame([&] { err = RunAreaEditor(zrm_); });
    if (code != 0) return "exit " + std::to_string(code);
    return err;
  }

  // The whole of choice 4 from the board's root, where ZRM.EXE (carrying
  // zrm()) lies: the exit code of the installer, 0 after a normal end.
  // With another owner, the record lies in that program's executable and
  // there is no ZRM.EXE.
  int RunChoice4(RecordOwner owner = RecordOwner::kZrm) {
    InstallRecord rec = zrm_;
    rec.SetMarkerFor(owner);
    WriteExe(owner == RecordOwner::kZrm ? "ZRM.EXE" : owner == RecordOwner::kZrl ? "ZRL.EXE" : "ZRT.EXE", rec);
    test::ScopedCwd cwd(dir_.path().string());
    // PATH names a directory the board does not create, so the programs can only be found in the
    // current directory. The working directory must be changed first, because SetStartDir is given
    // whatever is current at that moment.
    test::ScopedEnv path("PATH", (dir_.path() / "nowhere").string());
    SetStartDir(GetCurrentDir());
    return RunProgramFrame([] {
      EditAreaRecords();
      ErrorExit("");
    });
  }

  // A program file carrying rec after some code.
  void WriteExe(std::string_view name, const InstallRecord& rec) {
    test::ByteBuilder exe;
    // Filler stands before the record and behind it, so the record lies at neither end of the file
    // and has to be found by its content.
    exe.str("MZ").fill(5000, 0x90);
    exe.append(std::vector<std::uint8_t>(rec.bytes().begin(), rec.bytes().end())).fill(100);
    dir_.write(name, exe.bytes());
  }

  std::vector<AreaPathRecord> Records() const {
    const std::string bytes = dir_.read("DB/ZRM_PATH.DAT");
    std::vector<AreaPathRecord> out;
    // Only whole records are returned, and a cut one at the end is dropped: a file of two records
    // and 100 bytes gives two. Index 0 is the header, so area n is at index n as long as nothing
    // has been compacted.
    for (std::size_t at = 0; at + area_path::kRecordSize <= bytes.size(); at += area_path::kRecordSize) {
      out.push_back(AreaPathRecord::FromBytes(std::span<const std::uint8_t>(
          reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, area_path::kRecordSize)));
    }
    return out;
  }
  // The areas shown, by number (from "C:\FILES\A<n>\").
  std::vector<int> Shown() const {
    std::vector<int> out;
    // "C:\FILES\A" is 10 characters, so the rest starts with the number, and atoi stops at the
    // backslash behind it: "C:\FILES\A12\" gives 12.
    for (const auto& p : shown_) out.push_back(std::atoi(p.substr(10).c_str()));
    return out;
  }
  // Looks through row 4 of all the waits, not just the last one. Only 40 columns were kept, so a
  // longer text can never match; the callers cut theirs to 40 characters, in the middle of a word
  // if need be.
  bool Row4Showed(std::string_view text) const {
    for (const auto& r : rows4_) if (r.rfind(text, 0) == 0) return true;
    return false;
  }
  // As for row 4, but with 60 columns kept, which is the limit for the text looked for.
  bool Row5Showed(std::string_view text) const {
    for (const auto& r : rows5_) if (r.rfind(text, 0) == 0) return true;
    return false;
  }

 private:
  // Declared first, so the drive mapping exists before the other members and is destroyed after
  // them.
  test::TempBoard dir_{test::TempBoard::Mapping::kDrive};
  test::FakeTerminal term_;
  InstallRecord zrm_;
  std::vector<std::string> shown_;
  std::vector<std::string> rows4_;
  std::vector<std::string> rows5_;
};

TEST(AreaEditor, ImportsTheAreaFileAndPagesThroughTheRecords) {
  Board b(3);
  // The waits show areas 1, 2, 3, 3, 2, 1, 1. With repeats dropped that is 1, 2, 3, 2, 1.
  b.Keys({keys::kPgDn, keys::kPgDn, keys::kPgDn, keys::kPgUp, keys::kPgUp, keys::kPgUp, keys::kEsc});
  ASSERT_EQ(b.Run(), "");
  const auto recs = b.Records();
  // Nothing was seeded, so these are the header and the three areas taken from FLSEARCH.CTL.
  ASSERT_EQ(recs.size(), 4u);
  EXPECT_EQ(recs[0].AreaSecurity(), area_path::kHeaderSecurity);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(recs[static_cast<std::size_t>(i)].BbsPath(), "C:\\FILES\\A" + std::to_string(i) + "\\");
    EXPECT_EQ(recs[static_cast<std::size_t>(i)].AreaName(), "Area " + std::to_string(i));
  }
  // PgDn on the last shows it again, PgUp on the first too.
  EXPECT_EQ(b.Shown(), (std::vector<int>{1, 2, 3, 2, 1}));
}

TEST(AreaEditor, DisplayConversionsAndTheVirtualPreset) {
  Board b(1);
  AreaPathRecord r = b.Area(1);
  // Day counts are stored negative here. The -30 must come through a pass over the page unchanged,
  // while the virtual flag and its -20 are replaced by false and -7 although no field was edited.
  r.SetNoDnlDays(-30);
  r.SetIsVirtual(true);
  r.SetVirtualDays(-20);
  r.SetReturnAction(2);
  b.Seed({r});
  b.Keys({keys::kPgDn, keys::kEsc});
  ASSERT_EQ(b.Run(), "");
  const auto out = b.Records().at(1);
  EXPECT_EQ(out.NoDnlDays(), -30);
  EXPECT_FALSE(out.IsVirtual());
  EXPECT_EQ(out.VirtualDays(), -7);
  EXPECT_EQ(out.ReturnAction(), 2);
  // Page row 19 ("In how many days") shows the day count positive.
  EXPECT_EQ(b.term().Text(22, 3, 16), "In how many days");
  // The screen still holds the last page after the editor has ended. The blanks behind the number
  // are compared too, so a sign or a leftover digit would fail.
  EXPECT_EQ(b.term().Text(22, 49, 4), "30  ");
}

TEST(AreaEditor, MoveActionsNeedAPathAndLoseItOtherwise) {
  {  // Action 2 without a path: refused, the record stays as stored.
    Board b(1);
    b.Down(kFieldNormAction);
    // Character 25 is Ctrl-Y, sent first so that the old value does not stay in the field beside
    // the new digit.
    b.Keys({Key::Char(25)});
    b.Type("2");
    // The first Esc is refused because action 2 has no path, the blank leaves the message, and the
    // second Esc ends the editor. That it succeeds shows that the page had gone back to the stored
    // action 0.
    b.Keys({keys::kEsc, Key::Char(' '), keys::kEsc});
    ASSERT_EQ(b.Run(), "");
    EXPECT_EQ(b.Records().at(1).NormDupeAction(), 0);
    EXPECT_TRUE(b.Row4Showed("Error on one or more options. Action typ"));
    EXPECT_EQ(b.Shown(), (std::vector<int>{1}));
  }
  {  // With a path it is stored with a backslash; another action to 1 loses its path.
    Board b(1);
    AreaPathRecord r = b.Area(1);
    r.SetArchDupeAction(2);
    r.SetArchDupePath("C:\\OLD\\");
    b.Seed({r});
    b.Down(kFieldNormAction);
    b.Keys({Key::Char(25)});
    b.Type("2");
    b.Down(kFieldNormPath - kFieldNormAction);
    // Typed in lower case and without a closing backslash; the stored value must have both put
    // right: "C:\MOVE\".
    b.Type("c:\\move");
    b.Down(kFieldArchAction - kFieldNormPath);
    b.Keys({Key::Char(25)});
    b.Type("1");
    b.Keys({keys::kEsc});
    ASSERT_EQ(b.Run(), "");
    const auto out = b.Records().at(1);
    EXPECT_EQ(out.NormDupeAction(), 2);
    EXPECT_EQ(out.NormDupePath(), "C:\\MOVE\\");
    EXPECT_EQ(out.ArchDupeAction(), 1);
    EXPECT_EQ(out.ArchDupePath(), "");
  }
}

TEST(AreaEditor, FilesPathFollowsUpdateFilesBbs) {
  Board b(2);
  b.Keys({Key::Char(25)});
  b.Type("C:\\ELSEWHERE");
  // After PgDn the cursor is on the first field again, so Ctrl-Y and the new path go into area 2's
  // files path without any Down.
  b.Keys({keys::kPgDn, Key::Char(25)});
  b.Type("D:\\CDROM");
  b.Down(kFieldUpdate - kFieldFilesPath);
  b.Type("F");
  b.Keys({keys::kEsc});
  ASSERT_EQ(b.Run(), "");
  const auto recs = b.Records();
  // Area 1 still updates FILES.BBS, so the typed C:\ELSEWHERE is lost to the BBS path. Area 2 was
  // switched to F and keeps its own path, with a backslash added.
  EXPECT_EQ(recs.at(1).FilesPath(), "C:\\FILES\\A1\\");
  EXPECT_FALSE(recs.at(2).UpdateFilesBbs());
  EXPECT_EQ(recs.at(2).FilesPath(), "D:\\CDROM\\");
}

TEST(AreaEditor, StoreAndRecallCopyTheSelectionOnly) {
  Board b(2);
  AreaPathRecord first = b.Area(1);
  first.SetNormDupeAction(1);
  first.SetNoDnlDays(-10);
  first.SetActivityDownloads(9);
  first.SetLocalExclMainFile("C:\\EXCL.TXT");
  first.SetKeepFiles(4);
  // The two records differ in KeepFiles, 4 against 8, which lets the test see that this field is
  // not part of what F6 copies.
  AreaPathRecord second = b.Area(2);
  second.SetKeepFiles(8);
  b.Seed({first, second});
  // F5 takes the selection from area 1 and F6 lays it over area 2. F6 shows the same record again,
  // so the paths seen stay 1, 2.
  b.Keys({keys::kF5, keys::kPgDn, keys::kF6, keys::kEsc});
  ASSERT_EQ(b.Run(), "");
  const auto out = b.Records().at(2);
  EXPECT_EQ(out.NormDupeAction(), 1);
  EXPECT_EQ(out.NoDnlDays(), -10);
  EXPECT_EQ(out.ActivityDownloads(), 9);
  EXPECT_EQ(out.LocalExclMainFile(), "C:\\EXCL.TXT");
  EXPECT_EQ(out.BbsPath(), "C:\\FILES\\A2\\");
  EXPECT_EQ(out.AreaName(), "Area 2");
  EXPECT_EQ(out.AreaSecurity(), 20);
  EXPECT_EQ(out.KeepFiles(), 8);
  EXPECT_EQ(b.Shown(), (std::vector<int>{1, 2}));
}

TEST(AreaEditor, RecallBeforeStoreGivesZrmsValues) {
  Board b(1);
  b.zrm().SetTooOldAction(1);
  b.zrm().SetTooOldDays(50);
  AreaPathRecord r = b.Area(1);
  // These values are set after Area has read zrm_, so the record differs from ZRM's settings and
  // the recall has something to change.
  r.SetTooOldAction(0);
  r.SetTooOldDays(-90);
  r.SetLocalExclArcFile("C:\\ARC.TXT");
  b.Seed({r});
  b.Keys({keys::kF6, keys::kEsc});
  ASSERT_EQ(b.Run(), "");
  const auto out = b.Records().at(1);
  EXPECT_EQ(out.TooOldAction(), 1);
  // The installation record holds 50 and the area record takes it as -50, so the recall turns the
  // sign as well as copying the number.
  EXPECT_EQ(out.TooOldDays(), -50);
  EXPECT_EQ(out.LocalExclArcFile(), "");
}

TEST(AreaEditor, DeleteMovesOnAndTheEndCompactsTheFile) {
  Board b(4);
  // To area 3, delete it (area 4 shows), delete 4 (back to 2), done.
  b.Keys({keys::kPgDn, keys::kPgDn, keys::kF3, Key::Char(' '), keys::kF3, Key::Char(' '), keys::kEsc});
  ASSERT_EQ(b.Run(), "");
  EXPECT_EQ(b.Shown(), (std::vector<int>{1, 2, 3, 4, 2}));
  const auto recs = b.Records();
  // There were five slots, the header and four areas; the two deleted ones are gone from the file,
  // not merely marked.
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_TRUE(recs[1].InUse());
  EXPECT_TRUE(recs[2].InUse());
}

TEST(AreaEditor, DeletingTheOnlyAreaEndsWithItsMessage) {
  Board b(1);
  // No Esc is sent: once no area is left the editor ends by itself.
  b.Keys({keys::kF3, Key::Char(' ')});
  EXPECT_EQ(b.Run(), kAllDeleted);
  // Here the file is not compacted. The slot is still there and carries the deleted mark, unlike
  // in the test above where other areas remained.
  EXPECT_EQ(b.Records().at(1).SlotStatus(), area_path::kDeletedSlot);
}

// ZRM_BASE.DAT: a header and one entry per (status, area, second area).
std::vector<std::uint8_t> FileBase(std::initializer_list<std::array<int, 3>> entries, bool partial = false) {
  test::ByteBuilder b;
  b.fill(file_base::kRecordSize);  // header record, never read
  for (const auto& e : entries) {
    // Each fill runs from the end of the field just written to the offset of the next, and the
    // last one to the end of the record. This needs the status in bytes 0 to 3 and the two area
    // numbers, one byte each, in this order.
    b.le32(static_cast<std::uint32_t>(e[0]))                          // EntryStatus
        .fill(file_base::kAreaNumber - 4)
        .u8(static_cast<std::uint8_t>(e[1]))                          // AreaNumber
        .fill(file_base::kSecondAreaNumber - file_base::kAreaNumber - 1)
        .u8(static_cast<std::uint8_t>(e[2]))                          // SecondAreaNumber
        .fill(file_base::kRecordSize - file_base::kSecondAreaNumber - 1);
  }
  if (partial) b.fill(10);
  return b.bytes();
}

TEST(AreaEditor, DeleteAsksTheFileDatabase) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> base;
    bool deleted;
    std::string error;
  };
  // Each entry reads status, area, second area, and the area to be deleted is number 1. Status 0
  // is an entry in use, so {0, 3, 1} holds the area back while {5, 1, 1} does not.
  const std::vector<Case> cases = {
      {"referenced by area number", FileBase({{0, 1, 0}}), false, ""},
      {"referenced by second area number", FileBase({{0, 3, 1}}), false, ""},
      {"entry not in use", FileBase({{5, 1, 1}}), true, ""},
      {"other areas only", FileBase({{0, 2, 3}}), true, ""},
      // A torn write's partial block at the end is no record (and no error).
      {"partial record at the end", FileBase({{0, 2, 3}}, true), true, ""},
      {"partial record after a reference", FileBase({{0, 1, 0}}, true), false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Board b(2);
    b.dir().write("DB/ZRM_BASE.DAT", c.base);
    b.Keys({keys::kF3, Key::Char(' '), keys::kEsc});
    EXPECT_EQ(b.Run(), c.error);
    EXPECT_EQ(b.Records().at(1).InUse(), !c.deleted);
    // The notice about the partial tail must appear whether or not the deletion goes through. The
    // expectation is taken from the case's name, so a new case has to start with "partial" exactly
    // when its base has such a tail.
    EXPECT_EQ(b.Row5Showed(kFileBasePartialTail), std::string_view(c.what).starts_with("partial"));
  }
}

TEST(AreaEditor, HelpScreenThenTheSameRecord) {
  Board b(2);
  b.Keys({keys::kF2, Key::Char(' '), keys::kCtrlEnter, keys::kEsc});
  ASSERT_EQ(b.Run(), "");
  EXPECT_TRUE(b.Row4Showed("<F3>   Delete record if no entries are l"));
  // Ctrl-Enter goes on to the next record.
  EXPECT_EQ(b.Shown(), (std::vector<int>{1, 2}));
}

// A record that can no longer be read (the file was cut inside it while
// the editor ran) ends the editor with the file error: the record shown
// before is written back where it belongs and nothing lands in the cut one.
TEST(AreaEditor, ARecordThatCannotBeReadEndsTheEditor) {
  Board b(3);
  // The header and area 1 stay whole, and 100 bytes of area 2 remain.
  constexpr std::size_t kCut = 2 * area_path::kRecordSize + 100;
  bool cut = false;
  b.term().OnShow([&](const Screen&) {
    // The cut is made once, at the first wait on a record page. By then the import has written the
    // file and area 1 is on the screen, so PgDn has to write area 1 back and then fails on area 2.
    if (cut || b.term().Text(2, 3, 11) != "BBS Path : ") return;
    std::filesystem::resize_file(b.dir().path() / "DB/ZRM_PATH.DAT", kCut);
    cut = true;
  });
  b.Keys({keys::kPgDn, keys::kEsc});
  EXPECT_EQ(b.Run(), kAreaPathFileError);
  // An unchanged size shows that nothing was written behind the cut.
  EXPECT_EQ(std::filesystem::file_size(b.dir().path() / "DB/ZRM_PATH.DAT"), kCut);
  const auto recs = b.Records();
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[1].BbsPath(), "C:\\FILES\\A1\\");
}

// What the installer showed before choice 4, to see it restored.
void DrawInstallerScreen() {
  TheScreen().Reset();
  TheScreen().FastWrite("Install 1=ZRM, 2=ZRT, 3=ZRL, 4=Areas   [1/2/3/4] : 4", 6, 3, 7);
  // The label is 18 characters from column 3, so the message itself begins at column 21, where the
  // tests below read it.
  TheScreen().FastWrite("Related message : ", 23, 3, 3);
}

TEST(AreaEditor, TheEndRestoresTheScreenAndNotesTheAreaFile) {
  Board b(2);
  DrawInstallerScreen();
  b.Keys({keys::kEsc});
  EXPECT_EQ(b.RunChoice4(), 0);
  EXPECT_EQ(b.term().Text(6, 3, 13), "Install 1=ZRM");
  EXPECT_EQ(b.dir().read("DB/ZRM.ARE").size(), 4u);
  EXPECT_EQ(b.Records().size(), 3u);
}

TEST(AreaEditor, ErrorsComeAfterTheScreenIsRestored) {
  struct Case {
    const char* what;
    std::string message;
  };
  for (const Case& c : {Case{"ZRM not installed", std::string(kInstallZrmFirst)},
                        Case{"only a deleted area", std::string(kAllDeleted)}}) {
    SCOPED_TRACE(c.what);
    Board b(1);
    // Without an installed ZRM the error comes before the editor waits for a key, so that case
    // needs none. The other deletes the only area.
    if (c.message == kInstallZrmFirst) b.zrm().SetSystemDir("_NOT_INSTALLED");
    else b.Keys({keys::kF3, Key::Char(' ')});
    DrawInstallerScreen();
    // The order can only be seen while the message is up, so the old screen is checked at that
    // wait and the result kept for after the run.
    bool restored_at_message = false;
    const std::string shown = c.message.substr(0, 50);  // the message line's limit
    b.term().OnShow([&](const Screen&) {
      if (b.term().Text(23, 21, static_cast<int>(shown.size())) == shown)
        restored_at_message |= b.term().Text(6, 3, 13) == "Install 1=ZRM";
    });
    EXPECT_EQ(b.RunChoice4(), 16);
    EXPECT_TRUE(restored_at_message);
    // ZRM.ARE is written only after a normal end; a run that ends with an error must leave none.
    EXPECT_FALSE(b.dir().exists("DB/ZRM.ARE"));
  }
}

// Which program's settings choice 4 takes on a board with or without
// ZRM.EXE, from the programs lying in the current directory.
TEST(AreaEditor, SettingsFromZrmElseTheInstalledZrlElseZrt) {
  struct Case {
    const char* what;
    std::vector<std::pair<RecordOwner, bool>> exes;  // owner, installed
    std::string error;
    Program used;
  };
  // A ZRM.EXE that is present decides the matter even when it is not installed, as the last case
  // shows. Only when it is absent is an installed ZRL taken, and after that an installed ZRT.
  const Case cases[] = {
      {"ZRM installed", {{RecordOwner::kZrm, true}, {RecordOwner::kZrl, true}}, "", Program::Zrm},
      {"no ZRM, ZRL installed", {{RecordOwner::kZrl, true}, {RecordOwner::kZrt, true}}, "", Program::Zrl},
      {"no ZRM, ZRL not installed", {{RecordOwner::kZrl, false}, {RecordOwner::kZrt, true}}, "", Program::Zrt},
      {"no ZRM, ZRT only", {{RecordOwner::kZrt, true}}, "", Program::Zrt},
      {"none installed", {{RecordOwner::kZrl, false}, {RecordOwner::kZrt, false}}, "ZRM.EXE not found on DOS path",
       Program::Zrm},
      {"nothing at all", {}, "ZRM.EXE not found on DOS path", Program::Zrm},
      {"ZRM not installed: as always", {{RecordOwner::kZrm, false}, {RecordOwner::kZrl, true}},
       std::string(kInstallZrmFirst), Program::Zrm},
  };
  for (const Case& c : cases) {
    Board b(1);
    for (const auto& [owner, installed] : c.exes) {
      InstallRecord rec = b.zrm();
      rec.SetMarkerFor(owner);
      // Only ZRT gets another database directory, so the directory read back tells its record from
      // the others. ZRM and ZRL share one and are told apart by used.
      rec.SetDatabaseDir(owner == RecordOwner::kZrt ? "C:\\DBT\\" : "C:\\DB\\");
      if (!installed) rec.SetSystemDir("_NOT_INSTALLED");
      b.WriteExe(owner == RecordOwner::kZrm ? "ZRM.EXE" : owner == RecordOwner::kZrl ? "ZRL.EXE" : "ZRT.EXE", rec);
    }
    test::ScopedCwd cwd(b.dir().path().string());
    test::ScopedEnv path("PATH", (b.dir().path() / "nowhere").string());
    InstallRecord got;
    // Starts as Zrm, which is also what the cases with an error expect, so those hold as well when
    // the call leaves it alone.
    Program used = Program::Zrm;
    EXPECT_EQ(LoadAreaSettings(got, used), c.error) << c.what;
    EXPECT_EQ(used, c.used) << c.what;
    if (c.error.empty()) {
      EXPECT_EQ(got.DatabaseDir(), c.used == Program::Zrt ? "C:\\DBT\\" : "C:\\DB\\") << c.what;
    }
  }
}

TEST(AreaEditor, WithoutZrmTheWholeChoiceSaysWhoseSettingsItUsed) {
  Board b(2);
  DrawInstallerScreen();
  b.Keys({keys::kEsc});
  bool said = false;
  const std::string text = "ZRM.EXE not found, settings of ZRL.EXE used";
  // The result is gathered over all waits, because the message need not be on the screen any more
  // when the run ends.
  b.term().OnShow([&](const Screen&) { said |= b.term().Text(23, 21, static_cast<int>(text.size())) == text; });
  EXPECT_EQ(b.RunChoice4(RecordOwner::kZrl), 0);
  EXPECT_TRUE(said);
  EXPECT_EQ(b.dir().read("DB/ZRM.ARE").size(), 4u);
  EXPECT_EQ(b.Records().size(), 3u);
}

TEST(AreaEditor, FailuresToStart) {
  {
    // With no areas FLSEARCH.CTL exists but is empty, which is a different error from the missing
    // file below.
    Board b(0);
    EXPECT_EQ(b.Run(), kNoAreasError);
  }
  {
    Board b(1);
    b.zrm().SetAreaFile("C:\\BBS\\MISSING.CTL");
    EXPECT_EQ(b.Run(), "C:\\BBS\\MISSING.CTL not found");
  }
}

}  // namespace
}  // namespace zr::installer
