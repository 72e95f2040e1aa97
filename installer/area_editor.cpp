// The area record editor of choice 4.
#include "installer/area_editor.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "common/area_list.h"
#include "common/area_records.h"
#include "common/file_base.h"
#include "common/install_record.h"
#include "common/message_line.h"
#include "common/patch_file.h"
#include "installer/install_flow.h"
#include "installer/questions.h"
#include "installer/zrs_exit.h"
#include "platform/blanks.h"
#include "platform/dos_path.h"
#include "platform/entry_screen.h"
#include "platform/host_env.h"
#include "platform/io_status.h"
#include "platform/keyboard.h"
#include "platform/line_editor.h"
#include "platform/pc_colour.h"
#include "platform/screen.h"
#include "platform/sound.h"

namespace zr::installer {

namespace {

constexpr std::uint8_t kFrameAttr = Attr(PcColour::Cyan);
constexpr std::uint8_t kHeaderAttr = Attr(PcColour::Black, PcColour::LightGray);
constexpr std::uint8_t kHelpKeyAttr = Attr(PcColour::Red, PcColour::LightGray, true);
constexpr std::uint8_t kBusyAttr = Attr(PcColour::LightMagenta, PcColour::Black, true);
constexpr std::uint8_t kLabelAttr = Attr(PcColour::White);
constexpr std::uint8_t kPathAttr = Attr(PcColour::Yellow);
constexpr std::uint8_t kTextAttr = Attr(PcColour::LightGray);
constexpr std::uint8_t kHighAttr = Attr(PcColour::White);
constexpr std::uint8_t kHintAttr = Attr(PcColour::Yellow);
constexpr std::uint8_t kTestingAttr = Attr(PcColour::White, PcColour::Black, true);
constexpr std::uint8_t kInvalidAttr = Attr(PcColour::White, PcColour::Red);
constexpr std::uint8_t kHitKeyAttr = Attr(PcColour::Yellow, PcColour::Black, true);
constexpr std::uint8_t kHorizontalLine = 196;
constexpr char kVerticalLine = '\xB3';

// The work area inside the frame, and the entry window inside that.
constexpr Rect kWorkArea{2, 2, 79, 24};
// Starts at row 4, so that ClearBody leaves rows 2 and 3 alone, where ShowRecordHead puts the BBS
// path and the rule.
constexpr Rect kBodyArea{2, 4, 79, 24};
constexpr Rect kEntryWindow{3, 4, 78, 24};
// The fields stand on page rows 1 to 42, more than window rows 4 to 24 can show at once, so the
// entry screen scrolls.
constexpr int kPageRows = 42;
// The prompts are padded to 46 characters, so a field starts right after its prompt. With 30
// characters shown it ends in column 76, the width of the entry window (screen columns 3 to 78).
constexpr int kFieldColumn = 47;
constexpr int kTextShown = 30;

// Commands of the four bound function keys.
constexpr int kCmdHelp = static_cast<int>(EntryCommand::kUser) + 2;
constexpr int kCmdDelete = static_cast<int>(EntryCommand::kUser) + 3;
constexpr int kCmdStore = static_cast<int>(EntryCommand::kUser) + 5;
constexpr int kCmdRecall = static_cast<int>(EntryCommand::kUser) + 6;

constexpr std::string_view kMovePrompt = "If -MOVE-, then move to path  (obs. if 0/1) : ";
constexpr std::string_view kDaysPrompt = "In how many days                            : ";

// The joined text is 78 characters long: 63 of key names and five separators of three.
// DrawEditorFrame marks a part of it by column, so a change of wording here moves that mark.
std::string Header() {
  const std::array<std::string_view, 6> parts = {"<PGUP> Prev", "<PGDN> Next", "<F2> Help",
                                                 "<F3> Delete", "<F5> Store", "<F6> Recall"};
  std::string h;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) h += std::string(" ") + kVerticalLine + " ";
    h += parts[i];
  }
  return h;
}

// The seven actions with their move-to paths, in record order.
enum Action { kNormDupe, kArchDupe, kVersDupe, kNoDnl, kLongNoDnl, kTooOld, kActivity, kActionCount };

// The value of the enum is the index used by the form's arrays and by the loops over the actions.
// Anything outside the first six lands on the activity fields, so a new action needs its own case
// in all four of these switches.
std::uint8_t GetAction(const AreaPathRecord& r, int a) {
  switch (a) {
    case kNormDupe: return r.NormDupeAction();
    case kArchDupe: return r.ArchDupeAction();
    case kVersDupe: return r.VersDupeAction();
    case kNoDnl: return r.NoDnlAction();
    case kLongNoDnl: return r.LongNoDnlAction();
    case kTooOld: return r.TooOldAction();
    default: return r.ActivityAction();
  }
}
void SetAction(AreaPathRecord& r, int a, std::uint8_t v) {
  switch (a) {
    case kNormDupe: r.SetNormDupeAction(v); break;
    case kArchDupe: r.SetArchDupeAction(v); break;
    case kVersDupe: r.SetVersDupeAction(v); break;
    case kNoDnl: r.SetNoDnlAction(v); break;
    case kLongNoDnl: r.SetLongNoDnlAction(v); break;
    case kTooOld: r.SetTooOldAction(v); break;
    default: r.SetActivityAction(v); break;
  }
}
std::string GetPath(const AreaPathRecord& r, int a) {
  switch (a) {
    case kNormDupe: return r.NormDupePath();
    case kArchDupe: return r.ArchDupePath();
    case kVersDupe: return r.VersDupePath();
    case kNoDnl: return r.NoDnlPath();
    case kLongNoDnl: return r.LongNoDnlPath();
    case kTooOld: return r.TooOldPath();
    default: return r.ActivityPath();
  }
}
// Sets the path as given. Trimming, the closing backslash and the rule that a path belongs to
// action 2 are all applied by Form::Store before it calls this.
void SetPath(AreaPathRecord& r, int a, std::string_view v) {
  switch (a) {
    case kNormDupe: r.SetNormDupePath(v); break;
    case kArchDupe: r.SetArchDupePath(v); break;
    case kVersDupe: r.SetVersDupePath(v); break;
    case kNoDnl: r.SetNoDnlPath(v); break;
    case kLongNoDnl: r.SetLongNoDnlPath(v); break;
    case kTooOld: r.SetTooOldPath(v); break;
    default: r.SetActivityPath(v); break;
  }
}

// The selection fields that F5 stores and F6 recalls.
void CopySelection(const AreaPathRecord& from, AreaPathRecord& to) {
  // The target keeps its own BBS and files paths, name, security level, files to keep, FILES.BBS
  // switch and slot status: those belong to one area and must not travel with a selection.
  for (int a = 0; a < kActionCount; ++a) {
    SetAction(to, a, GetAction(from, a));
    SetPath(to, a, GetPath(from, a));
  }
  to.SetNoDnlDays(from.NoDnlDays());
  to.SetLongNoDnlDays(from.LongNoDnlDays());
  to.SetTooOldDays(from.TooOldDays());
  to.SetActivityDownloads(from.ActivityDownloads());
  to.SetActivityDays(from.ActivityDays());
  to.SetReturnAction(from.ReturnAction());
  to.SetReturnDownloads(from.ReturnDownloads());
  to.SetVirtualDays(from.VirtualDays());
  // The virtual mark is not carried over from the source, so neither F5 nor F6 can turn another
  // area into a virtual one.
  to.SetIsVirtual(false);
  to.SetLocalExclMainFile(from.LocalExclMainFile());
  to.SetLocalExclArcFile(from.LocalExclArcFile());
}

// Widened before the sign is dropped, as -32768 has no positive counterpart in 16 bits. A stored
// -30 is shown as 30, and so is a stored 30.
long Days(std::int16_t stored) { return std::labs(static_cast<long>(stored)); }
// The day fields accept 0 to 9999, so the negated value fits in 16 bits. 30 typed is stored as
// -30, and 0 stays 0.
std::int16_t Negated(long days) { return static_cast<std::int16_t>(-days); }

// What the entry screen edits: the record's fields in their shown form.
struct Form {
  std::string files_path;
  bool update = true;
  std::string name;
  long security = 0;
  long keep = 0;
  std::array<long, kActionCount> action{};
  std::array<std::string, kActionCount> path;
  long no_dnl_days = 0, long_no_dnl_days = 0, too_old_days = 0;
  long activity_days = 0, activity_downloads = 0;
  long return_action = 0, return_downloads = 0;
  bool is_virtual = false;
  long virtual_days = 0;
  std::string excl_main, excl_arc;

  // Display conversions: days positive, ReturnAction 2 shown as 1, and the
  // virtual settings preset to 7 days, not virtual.
  void Load(const AreaPathRecord& r) {
    files_path = r.FilesPath();
    update = r.UpdateFilesBbs();
    name = r.AreaName();
    security = r.AreaSecurity();
    keep = r.KeepFiles();
    for (int a = 0; a < kActionCount; ++a) {
      action[static_cast<std::size_t>(a)] = GetAction(r, a);
      path[static_cast<std::size_t>(a)] = GetPath(r, a);
    }
    no_dnl_days = Days(r.NoDnlDays());
    long_no_dnl_days = Days(r.LongNoDnlDays());
    too_old_days = Days(r.TooOldDays());
    activity_days = Days(r.ActivityDays());
    activity_downloads = r.ActivityDownloads();
    // The entry field takes 0 or 1, while the record marks a move with 2 as the other actions do.
    // Store turns the 1 back into 2, so the two conversions must change together.
    return_action = r.ReturnAction() == 2 ? 1 : r.ReturnAction();
    return_downloads = r.ReturnDownloads();
    virtual_days = 7;
    is_virtual = false;
    excl_main = r.LocalExclMainFile();
    excl_arc = r.LocalExclArcFile();
  }

  // The record as it is to be written, or nullopt when an action 2 has no
  // move-to path.
  std::optional<AreaPathRecord> Store(const AreaPathRecord& read) const {
    // Starts from the record as read, so whatever the form does not show, such as the slot status,
    // is written back unchanged.
    AreaPathRecord r = read;
    r.SetBbsPath(Trim(read.BbsPath()));
    r.SetFilesPath(Trim(files_path));
    r.SetUpdateFilesBbs(update);
    r.SetAreaName(Trim(name));
    // The entry limits of 65535 here and 64000 for the files to keep are what keep these two casts
    // from cutting a value off.
    r.SetAreaSecurity(static_cast<std::uint16_t>(security));
    r.SetKeepFiles(static_cast<std::uint16_t>(keep));
    bool valid = true;
    for (int a = 0; a < kActionCount; ++a) {
      const auto i = static_cast<std::size_t>(a);
      const auto act = static_cast<std::uint8_t>(action[i]);
      SetAction(r, a, act);
      // A path counts for action 2 alone. With action 0 or 1 a path still standing in the field is
      // dropped, and the record gets an empty one.
      std::string p = act == 2 ? std::string(Trim(path[i])) : std::string();
      // The loop goes on after a missing path, which does no harm: r is a local copy, and the
      // caller gets nullopt instead of it.
      if (act == 2 && p.empty()) valid = false;
      SetPath(r, a, act == 2 ? WithBackslash(p) : p);
    }
    if (!valid) return std::nullopt;
    r.SetNoDnlDays(Negated(no_dnl_days));
    r.SetLongNoDnlDays(Negated(long_no_dnl_days));
    r.SetTooOldDays(Negated(too_old_days));
    r.SetActivityDays(Negated(activity_days));
    r.SetActivityDownloads(static_cast<std::int16_t>(activity_downloads));
    r.SetReturnAction(static_cast<std::uint8_t>(return_action == 1 ? 2 : return_action));
    r.SetReturnDownloads(static_cast<std::int16_t>(return_downloads));
    r.SetIsVirtual(is_virtual);
    r.SetVirtualDays(Negated(virtual_days));
    r.SetLocalExclMainFile(Trim(excl_main));
    r.SetLocalExclArcFile(Trim(excl_arc));
    // Replaces the path set above, so it must come after both paths are trimmed. While FILES.BBS
    // is to be updated the files path is the BBS path, whatever was typed; otherwise the typed
    // path is kept and given its backslash.
    r.SetFilesPath(update ? r.BbsPath() : WithBackslash(r.FilesPath()));
    return r;
  }
};

void ClearWork() { TheScreen().ClearRect(kWorkArea, kNormalAttr); }
void ClearBody() { TheScreen().ClearRect(kBodyArea, kNormalAttr); }

// The key itself is dropped, as any key answers the messages that wait here.
void WaitKey() { ReadKey(); }

void DrawEditorFrame() {
  Screen& s = TheScreen();
  s.DrawFrame(kFullScreen, FrameStyle::kSingle, kFrameAttr, Header(), kHeaderAttr);
  // Marks the nine characters of the F2 Help part. 28 characters of the header stand before it, so
  // with the header starting in column 2 it begins in column 30.
  s.ChangeAttr(1, 30, 9, kHelpKeyAttr);
}

void ShowHelp() {
  Screen& s = TheScreen();
  ClearBody();
  struct Line {
    int row;
    std::string_view text;
    std::uint8_t attr;
  };
  constexpr std::size_t kWidth = 70;
  const Line lines[] = {
      {4, "<F3>   Delete record if no entries are left in the ZRM_BASE database, ", kTextAttr},
      {5, "       delete is impossible if database record refer to this path,    ", kTextAttr},
      {6, "       in that case, empty this path, run ZRM and try again.          ", kTextAttr},
      {8, "<F5>   Store the current record selection values in memory, initialy  ", kTextAttr},
      {9, "       ZRS has the values in memory you installed in the ZRM program. ", kTextAttr},
      {10, "       Until you press <F5> these values are kept.                    ", kTextAttr},
      {12, "<F6>   Recall the stored selection values, if you have pressed <F5>   ", kTextAttr},
      {13, "       before, this values are recalled, otherwise the values you     ", kTextAttr},
      {14, "       have installed in the ZRM program.                             ", kTextAttr},
      {16, "<PGUP> Scroll to the previous record (if any)", kTextAttr},
      {17, "<PGDN> Scroll to the next record (if any)", kTextAttr},
      // Ctrl-Enter does not end the editing here: it moves on like PgDn.
      {18, "<ESC>  Use this when done, CTRL-ENTER moves on like <PGDN>", kTextAttr},
      {20, "You can use normal editing keys like CRSR-keys, the ENTER, INS and DEL", kHighAttr},
      {21, "keys. The screen scrolls automaticly up and down when you pass all the", kHighAttr},
      {22, "fields by pressing <ENTER>, you can also use CTRL-PGUP and CTRL-PGDN  ", kHighAttr},
      {23, "to jump to the top or bottom of the entry-screen.                     ", kHighAttr},
  };
  for (const auto& l : lines) {
    // Padded to one width, so that each row is written as an even block of 70 cells, whatever the
    // length of its text.
    s.FastWrite(PadRight(l.text, kWidth), l.row, 3, l.attr);
    // The key names at the start of a line stand out.
    if (l.attr == kTextAttr && !l.text.empty() && l.text[0] == '<') {
      // The index of the closing bracket plus one is the length of the key name: 4 cells for F3, 6
      // for PGUP. Lines that begin with blanks continue the text above and have no key to mark.
      const auto close = l.text.find('>');
      s.ChangeAttr(l.row, 3, static_cast<int>(close + 1), kHighAttr);
    }
  }
  s.FastWrite(Center("Hit any key to continue", static_cast<std::size_t>(kBodyArea.width())), 24, kBodyArea.left,
              kHitKeyAttr);
  WaitKey();
  // Leaves the body empty for the next pass of Run, which reads the record again and has the entry
  // screen draw its fields.
  ClearBody();
}

// Walks the area records one at a time. Each pass of Run loads the current record into the form,
// lets the entry screen edit it and writes it back before the key that ended the editing is acted
// on. The selection for F5 and F6 lives as long as the editor and is not saved by itself.
class Editor {
 public:
  Editor(const InstallRecord& zrm, AreaPathFile& file, std::uint32_t count)
      : zrm_(zrm), file_(file), count_(count), entry_(TheScreen(), kEntryWindow, kPageRows) {
    // Filled from the installed settings, so that F6 has something to recall before F5 was ever
    // pressed. The local exclusion files are emptied, so such a recall also clears those of the
    // area.
    stored_ = AreaDefaults(zrm);
    stored_.SetIsVirtual(false);
    stored_.SetLocalExclMainFile("");
    stored_.SetLocalExclArcFile("");
    BuildFields();
  }

  std::string Run();

 private:
  void BuildFields();
  void ShowRecordHead(const AreaPathRecord& r);
  std::string TestAreaDelete(AreaPathRecord& r);

  // This reference and the next are borrowed: the caller keeps the install record and the open
  // file alive during Run, and closes the file afterwards.
  const InstallRecord& zrm_;
  AreaPathFile& file_;
  std::uint32_t count_;
  EntryScreen entry_;
  // BuildFields hands the addresses of its members to the entry screen, so the form must be
  // refilled in place, and the editor not copied or moved once it is built.
  Form form_;
  AreaPathRecord stored_;
  std::uint32_t current_ = 1;  // record number, from 1
  // The way the last PgUp or PgDn went. Run skips records not in use in this direction, so PgUp
  // from 5 onto a deleted 4 goes on to 3 and not back to 5.
  bool forward_ = true;
};

// Runs once, from the constructor. The entry screen gets pointers into the form, so for another
// record Run just loads the form anew and the field list stays as it is.
void Editor::BuildFields() {
  Form& f = form_;
  entry_.AddText(1, "Path containing files                       : ", kFieldColumn, &f.files_path,
                 std::string(67, '!'), kTextShown);
  entry_.AddBool(2, "Update FILES.BBS (e.g. not a CD-rom)  [T/F] : ", kFieldColumn, &f.update);
  entry_.AddText(4, "Name of this area                           : ", kFieldColumn, &f.name, std::string(80, 'X'),
                 kTextShown);
  entry_.AddNumber(5, "Security level of this area                 : ", kFieldColumn, &f.security, "99999", 0,
                   65535);
  entry_.AddNumber(7, "How many files must be left in the area     : ", kFieldColumn, &f.keep, "99999", 0, 64000);
  const std::string path_mask(79, '!');
  struct ActionRows {
    int action_row;
    std::string_view prompt;
    int days_row;  // 0: none before the path
    long* days;
    int path_row;
  };
  // One line per action in the order of the enum, since the loop below uses one index for this
  // table and for the form's action and path arrays. A line out of place would tie a prompt to
  // another action's field.
  const ActionRows rows[] = {
      {9, "Action on normal dupe (0=None/1=Del/2=Move) : ", 0, nullptr, 10},
      {12, "Action on arch.  dupe (0=None/1=Del/2=Move) : ", 0, nullptr, 13},
      {15, "Action on vers.contr. (0=None/1=Del/2=Move) : ", 0, nullptr, 16},
      {18, "Action on No download (0=None/1=Del/2=Move) : ", 19, &f.no_dnl_days, 20},
      {22, "Action on long no dnl (0=None/1=Del/2=Move) : ", 23, &f.long_no_dnl_days, 24},
      {26, "Action on to old file (0=None/1=Del/2=Move) : ", 27, &f.too_old_days, 28},
  };
  for (int a = 0; a < kActivity; ++a) {
    const auto& r = rows[a];
    const auto i = static_cast<std::size_t>(a);
    entry_.AddNumber(r.action_row, r.prompt, kFieldColumn, &f.action[i], "9", 0, 2);
    // The three dupe and version actions have no waiting time, so their lines carry a null pointer
    // and no days field is made.
    if (r.days != nullptr) entry_.AddNumber(r.days_row, kDaysPrompt, kFieldColumn, r.days, "9999", 0, 9999);
    entry_.AddText(r.path_row, kMovePrompt, kFieldColumn, &f.path[i], path_mask, kTextShown);
  }
  // Laid out apart from the table because two numbers stand between its action and its path: the
  // days, and the downloads that must be reached within them.
  entry_.AddNumber(30, "Action on inactive    (0=None/1=Del/2=Move) : ", kFieldColumn, &f.action[kActivity], "9", 0,
                   2);
  entry_.AddNumber(31, "In how many days    (related to next entry) : ", kFieldColumn, &f.activity_days, "9999",
                   0, 9999);
  entry_.AddNumber(32, "With less then how many downloads           : ", kFieldColumn, &f.activity_downloads,
                   "999", 0, 999);
  entry_.AddText(33, kMovePrompt, kFieldColumn, &f.path[kActivity], path_mask, kTextShown);
  entry_.AddNumber(35, "Action when return    (0=None   /   1=Move) : ", kFieldColumn, &f.return_action, "9", 0,
                   1);
  // The limit of 32000 stays below 32767, the most the signed 16-bit field of the record holds
  // when Store casts to it.
  entry_.AddNumber(36, "When more than how many downloads           : ", kFieldColumn, &f.return_downloads,
                   "99999", 0, 32000);
  entry_.AddBool(38, "Is this area virtual                  [T/F] : ", kFieldColumn, &f.is_virtual);
  entry_.AddNumber(39, "Number of days to keep files in virtual area: ", kFieldColumn, &f.virtual_days, "9999", 0,
                   9999);
  entry_.AddText(41, "Local *NORMAL* exclusions-file for this area: ", kFieldColumn, &f.excl_main, path_mask,
                 kTextShown);
  entry_.AddText(42, "Local *IN-ARC* exclusions-file for this area: ", kFieldColumn, &f.excl_arc, path_mask,
                 kTextShown);
  // A bound key ends the editing, and Edit returns the command given here. The commands count up
  // from kUser, which keeps them apart from the entry screen's own in the switch of Run.
  entry_.BindKey(keys::kF2, kCmdHelp);
  entry_.BindKey(keys::kF3, kCmdDelete);
  entry_.BindKey(keys::kF5, kCmdStore);
  entry_.BindKey(keys::kF6, kCmdRecall);
}

void Editor::ShowRecordHead(const AreaPathRecord& r) {
  Screen& s = TheScreen();
  // The BBS path is shown here but is not an entry field: Store takes it from the record as read.
  // The label is 11 characters long, so the path follows in column 14.
  s.FastWrite("BBS Path : ", 2, 3, kLabelAttr);
  s.FastWrite(FitWidth(r.BbsPath(), 63), 2, 14, kPathAttr);
  s.Fill(3, 3, 76, kHorizontalLine, kFrameAttr);
}

// Returns a message just for a database that cannot be read. A refused delete is told to the user
// here and also returns an empty string, with r unchanged. When the delete is allowed r is marked
// in memory, and the caller has to write it.
std::string Editor::TestAreaDelete(AreaPathRecord& r) {
  Screen& s = TheScreen();
  ClearBody();
  s.FastWrite("Testing ZRM_BASE.DAT for delete request ... ", 5, 3, kTestingAttr);
  // The database refers to an area by its record number, so the number of the record on the screen
  // is what is looked for.
  const AreaReference ref = AreaIsReferenced(FileBasePath(zrm_.DatabaseDir()), current_);
  if (ref.read_error) return std::string(kFileBaseReadError);
  // Blanks the row of the testing message first, as the warning about a partial tail may be
  // written on the same row.
  s.Fill(5, 3, 76, ' ', kTextAttr);
  if (ref.partial_tail) {
    // Said where the answer is read, so the key that answers it is not
    // taken by a message's sweeps; without a screen in the error log.
    s.FastWrite(kFileBasePartialTail, 5, 3, kWarningAttr);
    if (!HaveDisplay()) std::fprintf(stderr, "%s\n", std::string(kFileBasePartialTail).c_str());
  }
  if (ref.referenced) {
    s.FastWrite("Unable to delete this record, still files in database with pointers to this", 7, 3, kErrorAttr);
    s.FastWrite("record, remove all files from this area, run ZRM.EXE, remove the entry from", 8, 3, kErrorAttr);
    s.FastWrite("FLSEARCH.CTL-alike file and try again to delete the record ................", 9, 3, kErrorAttr);
    s.FastWrite("Hit any key to continue ....", 11, 3, kHintAttr);
    LowBeep();
    WaitKey();
  } else {
    s.FastWrite("Record deleted, hit any key to continue ....", 11, 3, kHighAttr);
    // The slot stays in the file with a changed status, so the other records keep their numbers
    // while the editor runs. The next pass of Run finds it not in use and moves on.
    r.SetSlotStatus(area_path::kDeletedSlot);
    HighBeep();
    WaitKey();
  }
  ClearBody();
  return {};
}

std::string Editor::Run() {
  // The count is one more than the number of the last record, as records count from 1: a count of
  // 4 means records 1 to 3. RunAreaEditor turns away a count below 2, so there is at least record
  // 1.
  const std::uint32_t last = count_ - 1;
  for (;;) {
    // A record in use: on in the current direction, turning at either end;
    // a second turn means there is none left.
    AreaPathRecord rec;
    if (!file_.Read(current_, rec)) return std::string(kAreaPathFileError);
    // With records 1 to 3 all deleted and a start at 1 going forward, 2 and 3 are read, the first
    // turn comes at 3, then 2 and 1 are read and the second turn ends the search. From a start in
    // the middle two turns also pass every record.
    int turns = 0;
    while (!rec.InUse()) {
      if (forward_) {
        if (++current_ > last) {
          current_ = last;
          forward_ = false;
          ++turns;
        }
      } else if (current_ <= 1) {
        current_ = 1;
        forward_ = true;
        ++turns;
      } else {
        --current_;
      }
      if (turns >= 2) return std::string(kAllDeleted);
      if (!file_.Read(current_, rec)) return std::string(kAreaPathFileError);
    }

    form_.Load(rec);
    ShowRecordHead(rec);
    const int command = entry_.Edit(0);

    // Done for whatever key ended the editing, so PgUp, F2 and Esc save the changes too: there is
    // no way out that drops valid edits. Esc is refused like the rest while an action 2 lacks its
    // path.
    const std::optional<AreaPathRecord> out = form_.Store(rec);
    if (!out) {
      // Refused as a whole: the next pass reads the record again, and the
      // command is not carried out.
      Screen& s = TheScreen();
      s.FastWrite("Error on one or more options. Action type 2 and no move path.  <Hit any key>", 4, 3,
                  kInvalidAttr);
      LowBeep();
      WaitKey();
      s.FastWrite("         With options 0 and 1, the Move-to directory has NO meaning         ", 4, 3, kHeaderAttr);
      continue;
    }
    // A copy that can be changed, since F3 and F6 alter the record after this first write and then
    // write it a second time.
    AreaPathRecord written = *out;
    if (!file_.Write(current_, written)) return std::string(kAreaPathFileError);

    switch (command) {
      case static_cast<int>(EntryCommand::kNextRecord):
        forward_ = true;
        // On the last record the number stays, and the next pass shows the same record again. PgUp
        // does likewise on record 1.
        if (current_ < last) ++current_;
        break;
      case static_cast<int>(EntryCommand::kPrevRecord):
        forward_ = false;
        if (current_ > 1) --current_;
        break;
      case static_cast<int>(EntryCommand::kFinished):
        // Ctrl-Enter goes on like PgDn, keeping the direction.
        if (current_ < last) ++current_;
        break;
      case kCmdHelp:
        ShowHelp();
        break;
      case kCmdDelete:
        // A refused delete returns no error either, and the write that follows then puts back the
        // same record as before.
        if (std::string err = TestAreaDelete(written); !err.empty()) return err;
        if (!file_.Write(current_, written)) return std::string(kAreaPathFileError);
        break;
      case kCmdStore:
        // Takes the record as just written, with paths trimmed and days negated, so a later F6 can
        // copy it into another record without converting anything.
        CopySelection(written, stored_);
        break;
      case kCmdRecall:
        // Overwrites the selection just saved from the screen. The form still holds the old
        // values, but the next pass loads it from the record written here.
        CopySelection(stored_, written);
        if (!file_.Write(current_, written)) return std::string(kAreaPathFileError);
        break;
      case static_cast<int>(EntryCommand::kDone):
        // Nothing is left to save, as the record was written before the switch.
        return {};
      default:
        break;
    }
  }
}

}  // namespace

namespace {

// Reads the record of program p from its executable on the DOS path; the
// error message (ZRM's wording), empty on success.
std::string LoadRecordOf(Program p, InstallRecord& out) {
  const std::string name = ExecutableName(p);
  const auto full = FindProgramFile(name);
  if (!full) return name + std::string(kNotOnPath);
  PatchFile pf;
  // Takes away a status left by earlier file work, so that the test after the open speaks of this
  // open alone.
  IoStatus();
  pf.file.OpenHost(*full, OpenMode::kReadOnly, 1);
  if (IoStatus() != 0) return std::string(kOpenError) + *full;
  const auto marker = MarkerFor(OwnerOf(p));
  const std::int32_t pos = FindMarker(pf, marker);
  // Tested before the position, because a read that failed must not be reported as an old release,
  // which is what a marker that is not found means.
  if (PatchStatus() != 0) return std::string(kOpenError) + *full;
  if (pos == 0) return *full + std::string(kZrmOldRelease);
  ReadPatch(pf, pos, out.mutable_bytes());
  // A record that cannot be read whole is reported like a failed open.
  if (PatchStatus() != 0) return std::string(kOpenError) + *full;
  pf.file.Close();  // read only: the file's date stays as it was
  IoStatus();
  // Checked after the record is read, so the caller's record is already filled when this error is
  // returned. LoadAreaSettings therefore reads its other candidates into a record of their own.
  if (out.NotInstalled()) return std::string(kInstallZrmFirst);
  return {};
}

}  // namespace

std::string LoadZrmRecord(InstallRecord& out) { return LoadRecordOf(Program::Zrm, out); }

std::string LoadAreaSettings(InstallRecord& out, Program& used) {
  used = Program::Zrm;
  std::string err = LoadZrmRecord(out);
  // The other programs are tried just when ZRM is not on the path. A ZRM that is found but not
  // installed, or too old, keeps its own error even if an installed ZRL stands beside it.
  if (FindProgramFile(ExecutableName(Program::Zrm))) return err;
  // A board without ZRM: the same fields stand in the installed ZRL's
  // record, or else in ZRT's.
  for (Program p : {Program::Zrl, Program::Zrt}) {
    InstallRecord rec;
    if (LoadRecordOf(p, rec).empty()) {
      out = rec;
      used = p;
      return {};
    }
  }
  // Neither of the others gave a record, so the answer is the error about ZRM, and used still
  // names ZRM.
  return err;
}

// Brings the area list into the path file before the editing, so that the editor also shows areas
// new to the list, and compacts the file afterwards. An error returns at once, and later steps are
// left out.
std::string RunAreaEditor(const InstallRecord& zrm) {
  const std::string db = zrm.DatabaseDir();
  OpenedAreaPathFile opened = OpenAreaPathFile(db);
  if (!opened.error.empty()) return opened.error;
  AreaEntries entries = ReadAreaEntries(AreaListSettingsFrom(zrm));
  if (!entries.error.empty()) return entries.error;
  ImportResult imported = ImportAreas(opened.file, entries.entries, zrm);
  if (!imported.error.empty()) return imported.error;
  // The count is one past the last record, so below 2 there is no record to edit.
  if (imported.count < 2) return std::string(kNoAreasError);

  AreaPathFile file;
  if (!file.Open(AreaPathFileName(db))) return std::string(kAreaPathFileError);
  ClearWork();
  std::string err = Editor(zrm, file, imported.count).Run();
  file.Close();
  // After an error the file is not compacted, but the records written up to then stay in it. The
  // file is closed before either way out, since the compaction works on it by its folder.
  if (!err.empty()) return err;
  return CompactAreaPathFile(db);
}

void EditAreaRecords() {
  Screen& s = TheScreen();
  const ScreenState saved = s.Save();
  DrawEditorFrame();
  ClearWork();
  s.FastWrite(Center("One moment please, collecting data", static_cast<std::size_t>(kWorkArea.width())), 12,
              kWorkArea.left, kBusyAttr);
  InstallRecord zrm;
  Program used = Program::Zrm;
  std::string err = LoadAreaSettings(zrm, used);
  if (err.empty()) err = RunAreaEditor(zrm);
  // The old screen comes back before any message, so that an error or the note about ZRM is shown
  // on it and not wiped by the restore.
  s.Restore(saved);
  if (!err.empty()) ErrorExit(err);
  if (used != Program::Zrm) {
    ShowMessage("ZRM.EXE not found, settings of " + ExecutableName(used) + " used", kWarningAttr);
  }
  // Built from the settings the editor ran with, also when they came from ZRL or ZRT, so the stamp
  // belongs to the list that was imported.
  if (std::string stamp = WriteAreaListStamp(AreaListSettingsFrom(zrm)); !stamp.empty()) ErrorExit(stamp);
}

}  // namespace zr::installer
