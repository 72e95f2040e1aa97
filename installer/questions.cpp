// The installer's questions, as one table in the order asked, and the asker
// that runs each kind with its checks and the tying rules.
#include "installer/questions.h"

#include <algorithm>
#include <array>
#include <string>
#include <type_traits>

#include "common/files_counter.h"
#include "common/install_record.h"
#include "platform/blanks.h"
#include "platform/dos_path.h"
#include "platform/pc_colour.h"

namespace zr::installer {

namespace {

// Field access for the table: numbers as long, texts as strings, whatever
// the record's own types are.
using GetNum = long (*)(const InstallRecord&);
using SetNum = void (*)(InstallRecord&, long);
using GetStr = std::string (*)(const InstallRecord&);
using SetStr = void (*)(InstallRecord&, std::string_view);
using When = bool (*)(const InstallRecord&);
using Then = void (*)(InstallRecord&, Program);

// ZR_NUM_THEN also names the rule that the answer sets off.
#define ZR_NUM_THEN(F, THEN)                                                       \
  [](const InstallRecord& r) -> long { return static_cast<long>(r.F()); },         \
      [](InstallRecord& r, long v) {                                               \
        r.Set##F(static_cast<std::remove_cvref_t<decltype(r.F())>>(v));            \
      },                                                                           \
      nullptr, nullptr, THEN
// Fills five fields of Entry in one go, from get to then, so a row carries straight on with when,
// width, lo and hi after it.
#define ZR_NUM(F) ZR_NUM_THEN(F, nullptr)
// The number accessors stay null here. A row of a kind whose case in Ask calls e.get or e.set must
// use ZR_NUM instead, or the call goes through a null pointer.
#define ZR_STR(F)                                                                  \
  nullptr, nullptr, [](const InstallRecord& r) -> std::string { return std::string(r.F()); }, \
      [](InstallRecord& r, std::string_view v) { r.Set##F(std::string(v)); }, nullptr
// For kinds whose asker reads and writes the record directly: the log files, the version
// percentage, the activity pair and the colours.
#define ZR_NONE nullptr, nullptr, nullptr, nullptr, nullptr

// One row of the table. The rows are filled by position and the ZR_ macros count on get, set,
// get_str, set_str and then standing in this order, so a new field belongs at the end.
struct Entry {
  QuestionInfo info;
  GetNum get = nullptr;
  SetNum set = nullptr;
  GetStr get_str = nullptr;
  SetStr set_str = nullptr;
  Then then = nullptr;     // the tying rule applied once the answer is stored
  When when = nullptr;     // asked only when this holds (nullptr: always)
  // Several kinds pass their own fixed sizes to the editors and don't read this: directories and
  // files use 79, day counts 3.
  int width = 0;           // number editors; text length for texts
  // Read for Number, ArcType and ActivityPair; day counts use a fixed 1 to 730.
  long lo = 0, hi = 0;     // number range
};

bool ArchivesOn(const InstallRecord& r) { return r.ProcessArchives() != 0; }
// Both answers are tested because ApplyNoArchivesRule leaves VersionControl as it was. After a no
// to archives, question 34 is skipped and an old 1 may still stand there.
bool VersionOn(const InstallRecord& r) { return r.ProcessArchives() != 0 && r.VersionControl() != 0; }
bool ZrlListsOn(const InstallRecord& r) { return r.ZrlLists() != 0; }
// Sees the format just given, since question 12 stores its answer before questions 13 to 15 are
// looked at.
bool CounterOn(const InstallRecord& r) { return !std::string(r.CounterFormat()).empty(); }
// The field is inverted: 0 means ALIENARC.LST is made, and then the two archive types are needed.
bool AlienListOn(const InstallRecord& r) { return r.NoAlienArcList() == 0; }
bool SecLevelOn(const InstallRecord& r) { return r.MaxSecLevel() != 0; }

// The tying rules as the answers set them off. The archive and version
// questions of ZRM follow from the answers to these two.
void ThenNoArchives(InstallRecord& r, Program p) {
  // Question 29 is put for ZRL as well, but the duplicate settings cleared by the rule are asked
  // for ZRM alone, so a no given for another program leaves them as they are.
  if (p == Program::Zrm && r.ProcessArchives() == 0) ApplyNoArchivesRule(r);
}
void ThenNoVersion(InstallRecord& r, Program) {
  if (r.VersionControl() == 0) ApplyNoVersionRule(r);
}
// Hangs on the second type, question 59, because the rule compares both types and the first is
// stored by then.
void ThenArcTypes(InstallRecord& r, Program) { ApplyArcTypeRule(r); }
// The rule tests the level itself, so it can be called after any answer.
void ThenNoSecLevel(InstallRecord& r, Program) { ApplyNoSecLevelRule(r); }

using K = QuestionKind;
// Shorthand for the rows asked for all three programs.
constexpr unsigned MTL = kM | kT | kL;

// clang-format off
const Entry kTable[] = {
  {{1, MTL, true, K::BbsType, "Type of BBS the installed program is used on     : "}, ZR_NUM(BbsType), nullptr, 1, 0, 2},
  {{2, MTL, true, K::SystemDir, ""}, ZR_STR(SystemDir)},
  {{3, kM, false, K::YesNo, "Must ZRM create backups of old databases   [Y/N] : "}, ZR_NUM(MakeBackups)},
  {{4, MTL, false, K::Directory, "Directory where ZRM databases must go            : "}, ZR_STR(DatabaseDir)},
  {{5, kM, false, K::Directory, "Directory where ZRM output files must go         : "}, ZR_STR(OutputDir)},
  {{6, MTL, false, K::Directory, "Directory where temporary files must go (huge)   : "}, ZR_STR(TempDir)},
  {{7, MTL, false, K::AreaFile, "File used as area-file (e.g. FLSEARCH.CTL)       : "}, ZR_STR(AreaFile)},
  {{8, kM | kT, true, K::LogFiles, "How many lines do you support (1-8)              : "}, ZR_NONE, nullptr, 1, 1, 8},
  {{9, kM | kT, false, K::LogFiles, ""}, ZR_NONE},  // the log files, asked with the line count
  {{10, kM, true, K::FileOrNone, "File with excluded main-files   (NONE if no file): "}, ZR_STR(ExclMainFile)},
  {{11, kM, false, K::FileOrNone, "File with excluded in-arc files (NONE if no file): "}, ZR_STR(ExclArcFile)},
  {{12, MTL, true, K::CounterFormat, "Format of filescounter (empty = no filescount)   : "}, ZR_STR(CounterFormat), nullptr, 20},
  {{13, MTL, false, K::CounterChar, "Start character of filescounters                 : "}, ZR_NUM(CounterStart), CounterOn},
  {{14, MTL, false, K::CounterChar, "End   character of filescounters                 : "}, ZR_NUM(CounterEnd), CounterOn},
  {{15, MTL, true, K::Number, "Number of spaces between filescounter and text   : "}, ZR_NUM(CounterSpaces), CounterOn, 2, 0, 20},
  {{16, MTL, true, K::Number, "Maximum length of comment (incl. filescounter)   : "}, ZR_NUM(MaxCommentLen), nullptr, 5, 20, 65535},
  {{17, kM | kT, true, K::YesNoInverted, "Do you want ZRM/ZRM to make FILES.BAK file [Y/N] : "}, ZR_NUM(NoFilesBak)},
  {{18, kM | kT, true, K::YesNo, "Do you use ZRL.EXE to list FILES.BBS       [Y/N] : "}, ZR_NUM(ZrlLists)},
  {{19, MTL, true, K::YesNo, "Is the FILES.BBS ZRO (sort) aware          [Y/N] : "}, ZR_NUM(SortAware)},
  {{20, MTL, true, K::YesNo, "Does FILES.BBS contain ZRM-exclude marks   [Y/N] : "}, ZR_NUM(ExcludeMarks)},
  {{21, kT | kL, true, K::YesNo, "Exclude the test on area changes           [Y/N] : "}, ZR_NUM(NoAreaChangeTest)},
  {{22, kM | kT, true, K::YesNo, "Additional comment Fido-Fam<tm> compatible [Y/N] : "}, ZR_NUM(FidoFamComment), ZrlListsOn},
  {{23, kM | kT, true, K::YesNo, "Do you NOT want to use extra comment-lines [Y/N] : "}, ZR_NUM(NoExtraCommentLines)},
  {{24, kT, true, K::YesNo, "Do you want to remove non-exist CDrom file [Y/N] : "}, ZR_NUM(RemoveCdromMissing)},
  // The range 0..255 needs three digits; a two-digit field could not take it.
  {{25, kM | kT, true, K::Number, "How many cycles to display errors and warnings   : "}, ZR_NUM(ErrorCycles), nullptr, 3, 0, 255},
  {{26, kM, true, K::Action, "Action with normal dupes    (N=None/D=Del/M=Move): "}, ZR_NUM(NormDupeAction)},
  {{27, kM, false, K::MoveTarget, "Path to move files to                            : "}, ZR_STR(NormDupePath)},
  {{28, kM, false, K::YesNoInverted, "Do you want ZRM to create NORMDUPE.LST     [Y/N] : "}, ZR_NUM(NoNormDupeList)},
  {{29, kM | kL, true, K::YesNo, "Do you want to process archives            [Y/N] : "}, ZR_NUM_THEN(ProcessArchives, ThenNoArchives)},
  {{30, kM | kL, false, K::YesNo, "Do you want to process alien archive extnt [Y/N] : "}, ZR_NUM(AlienExtensions)},
  {{31, kM, true, K::Action, "Action with archive dupes   (N=None/D=Del/M=Move): "}, ZR_NUM(ArchDupeAction), ArchivesOn},
  {{32, kM, false, K::MoveTarget, "Path to move files to                            : "}, ZR_STR(ArchDupePath), ArchivesOn},
  {{33, kM, false, K::YesNoInverted, "Do you want ZRM to create ARCHDUPE.LST     [Y/N] : "}, ZR_NUM(NoArchDupeList), ArchivesOn},
  {{34, kM, true, K::YesNo, "Do you want version control active         [Y/N] : "}, ZR_NUM_THEN(VersionControl, ThenNoVersion), ArchivesOn},
  {{35, kM, false, K::Real, "At which percentage must version control trigger : "}, ZR_NONE, VersionOn, 5, 25, 99},
  {{36, kM, true, K::Action, "Action with version control (N=None/D=Del/M=Move): "}, ZR_NUM(VersDupeAction), VersionOn},
  {{37, kM, false, K::MoveTarget, "Path to move files to                            : "}, ZR_STR(VersDupePath), VersionOn},
  {{38, kM, false, K::YesNoInverted, "Do you want ZRM to create VERSDUPE.LST     [Y/N] : "}, ZR_NUM(NoVersDupeList), VersionOn},
  {{39, kM, true, K::Action, "Action with no-downloaded   (N=None/D=Del/M=Move): "}, ZR_NUM(NoDnlAction)},
  {{40, kM, false, K::MoveTarget, "Path to move files to                            : "}, ZR_STR(NoDnlPath)},
  {{41, kM, false, K::DayCount, "Handle no-downloaded files after how many days   : "}, ZR_NUM(NoDnlDays)},
  {{42, kM, true, K::Action, "Action with long not dnlded (N=None/D=Del/M=Move): "}, ZR_NUM(LongNoDnlAction)},
  {{43, kM, false, K::MoveTarget, "Path to move files to                            : "}, ZR_STR(LongNoDnlPath)},
  {{44, kM, false, K::DayCount, "Handle long not dnld files after how many days   : "}, ZR_NUM(LongNoDnlDays)},
  {{45, kM, true, K::Action, "Action with to old files    (N=None/D=Del/M=Move): "}, ZR_NUM(TooOldAction)},
  {{46, kM, false, K::MoveTarget, "Path to move files to                            : "}, ZR_STR(TooOldPath)},
  {{47, kM, false, K::DayCount, "Handle to old files        after how many days   : "}, ZR_NUM(TooOldDays)},
  {{48, kM, true, K::Action, "Action with activty control (N=None/D=Del/M=Move): "}, ZR_NUM(ActivityAction)},
  {{49, kM, false, K::MoveTarget, "Path to move files to                            : "}, ZR_STR(ActivityPath)},
  {{50, kM, false, K::ActivityPair, "Less than how many downloads in how many days    : "}, ZR_NONE, nullptr, 5, 1, 32000},
  {{51, kM, true, K::ReturnAction, "Action with return control  (N=None/Move)        : "}, ZR_NUM(ReturnAction)},
  {{52, kM, false, K::Number, "More than how many downloads to return file      : "}, ZR_NUM(ReturnDownloads), nullptr, 5, 1, 32000},
  {{53, kM, true, K::VirtualFile, "File used as virtual area file, or NONE          : "}, ZR_STR(VirtualAreaFile)},
  {{54, kM, false, K::DayCount, "Remove real files from virtual area after N days : "}, ZR_NUM(VirtualDays)},
  {{55, kM, true, K::YesNoInverted, "Do you want ZRM to create PURGDATE.LST     [Y/N] : "}, ZR_NUM(NoPurgDateList)},
  {{56, kM, true, K::YesNoInverted, "Do you want ZRM to create NOARCHIV.LST     [Y/N] : "}, ZR_NUM(NoNoArchivList)},
  {{57, kM, true, K::AlienArcList, "Do you want ZRM to create ALIENARC.LST     [Y/N] : "}, ZR_NUM(NoAlienArcList)},
  {{58, kM, false, K::ArcType, "Enter the 1th type of archive to support (0=none): "}, ZR_NUM(ArcType1), AlienListOn, 2, 0, 12},
  {{59, kM, false, K::ArcType, "Enter the 2nd type of archive to support (0=none): "}, ZR_NUM_THEN(ArcType2, ThenArcTypes), AlienListOn, 2, 0, 12},
  {{60, kM, true, K::YesNoInverted, "Do you want ZRM to create DOWNSTAT.LST     [Y/N] : "}, ZR_NUM(NoDownStatList)},
  {{61, kM, true, K::YesNo, "Do you want ZRM to create ZRMSTATS.LST     [Y/N] : "}, ZR_NUM(StatsList)},
  {{62, kM, true, K::YesNoInverted, "Do you want ZRM to create ZRMPLAIN.FIL     [Y/N] : "}, ZR_NUM(NoPlainFil)},
  {{63, kM, true, K::YesNoInverted, "If available, use EMS                      [Y/N] : "}, ZR_NUM(NoEms)},
  {{64, kL, true, K::YesNo, "Let FOSSIL boot if carrier is lost         [Y/N] : "}, ZR_NUM(FossilBoot)},
  {{65, kL, true, K::YesNo, "ZRL can show user in-archive files         [Y/N] : "}, ZR_NUM(OfferInArc)},
  {{66, kL, false, K::YesNo, "ZRL can ask user to show only new files    [Y/N] : "}, ZR_NUM(OfferNewOnly)},
  {{67, kL, false, K::YesNo, "ZRL can ask user not to show long comments [Y/N] : "}, ZR_NUM(OfferShortComments)},
  {{68, kL, true, K::YesNo, "Must ZRL show area statistics              [Y/N] : "}, ZR_NUM(ShowAreaStats)},
  {{69, kL, true, K::DateFormat, "Date format to use (use d/D/m/M/y/Y and sep.char): "}, ZR_STR(DateFormat), nullptr, 8},
  {{70, kL, true, K::Text, "Text to display when file is missing             : "}, ZR_STR(MissingText), nullptr, 40},
  {{71, kL, true, K::Number, "Display files up to sec. level (0=based on user) : "}, ZR_NUM_THEN(MaxSecLevel, ThenNoSecLevel), nullptr, 5, 0, 64000},
  {{72, kL, false, K::Text, "Text to display when file found but to low sec.  : "}, ZR_STR(LowSecText), SecLevelOn, 40},
  {{73, kL, true, K::Text, "Value of comment fields with in-archive files    : "}, ZR_STR(InArcCommentText), nullptr, 40},
  {{74, kL, true, K::BackColour, "Choose ZRL background color                      : "}, ZR_NUM(BackColour)},
  {{75, kL, true, K::Colours, ""}, ZR_NONE},
};
// clang-format on

#undef ZR_NUM_THEN
#undef ZR_NUM
#undef ZR_STR
#undef ZR_NONE

constexpr std::size_t kQuestionCount = std::size(kTable);
// Stops the build when a row is added or dropped without this number being changed along with it.
static_assert(kQuestionCount == 75);

// Copies the info part of each row into an array of its own, because a span of QuestionInfo can't
// step over the other fields of Entry. The array is static and built on the first call, so spans
// handed out stay valid afterwards.
const std::array<QuestionInfo, kQuestionCount>& InfoTable() {
  static const auto table = [] {
    std::array<QuestionInfo, kQuestionCount> t{};
    for (std::size_t i = 0; i < kQuestionCount; ++i) t[i] = kTable[i].info;
    return t;
  }();
  return table;
}

constexpr std::uint8_t kPromptAttr = Attr(PcColour::LightGray);
constexpr std::uint8_t kWarnAttr = Attr(PcColour::Yellow);
constexpr std::uint8_t kHintAttr = Attr(PcColour::White);  // the colour choosers' hint
constexpr std::uint8_t kCurrentAttr = Attr(PcColour::Black, PcColour::LightGray);  // a value beside its field
// Explanations (the board type, the archive types) and the choices they list.
constexpr std::uint8_t kExplainAttr = Attr(PcColour::Cyan);
constexpr std::uint8_t kChoicesAttr = Attr(PcColour::LightCyan);
constexpr int kColumn = 3;
// Where the value stands after a prompt: 49 characters of text and a colon with a blank make 51,
// and 3 + 51 = 54.
constexpr int kFieldColumn = 54;
// One blank after the colour name, which is fitted to 12 characters: 54 + 12 + 1 = 67.
constexpr int kBlinkColumn = 67;

// Indexed by the number of the ColourRole, so the order must follow that enum. A role added
// without a label here would compile and show an empty text.
constexpr std::array<std::string_view, kColourRoleCount> kColourLabels = {
    "Color for error messages",   "Color for new files",        "Color for missing files",
    "Color (low)  for headers",   "Color (high) for headers",   "Color (low)  for questions",
    "Color (high) for questions", "Color for normal files",     "Color for in-arc files",
    "Color for normal filesize",  "Color for in-arc filesize",  "Color for normal filedate",
    "Color for in-arc filedate",  "Color for normal comments",  "Color for in-arc comments",
    "Color for art-work",         "Color for area separators"};

// AskBbsType picks colours, widths and blank rows by index: 0 to 2 explain, 3 warns and 4 to 6
// list the choices. Moving or adding a line means changing those tests too.
constexpr std::array<std::string_view, 7> kExplanation = {
    "You can now select the type of BBS you run ZRM on. Currently there",
    "are two types supported, but both types take a QuickBBS <tm> BBS in",
    "mind. See documentation for he second choice.",
    "NOTE : Use <ESC> to abort installation and read documentation !!",
    "You can enter the following types:  0 - Other (no) BBS",
    "                                    1 - QuickBBS <tm>",
    "                                    2 - Remote Access <tm>"};

// Each number is part of its text and must agree with the value stored. The upper limit 12 of
// questions 58 and 59 has to grow along with this list.
constexpr std::array<std::string_view, 12> kArcTypes = {
    "1 - SEA     archives (ARC)", "2 - Pkware  archives (PAK/ARC)", "3 - PAK old <2.00    (PAK)",
    "4 - PAK new >1.99    (PAK)", "5 - ZIP old <1.00    (ZIP)",     "6 - ZIP new >0.92    (ZIP)",
    "7 - ZOO              (ZOO)", "8 - LHarc            (LZH)",     "9 - Larc             (LZS)",
    "10 - DWC              (DWC)", "11 - MD               (MD )",   "12 - LBR              (LU )"};

// The log files question: the programs it is asked for keep logs.
const QuestionInfo& LogFilesQuestion() {
  // The result is used without a test for the end, so the table must keep at least one LogFiles
  // row. The first hit is question 8, and its program mask is the one that callers test.
  return std::find_if(std::begin(kTable), std::end(kTable), [](const Entry& e) { return e.info.kind == K::LogFiles; })->info;
}

// One run of the questions for one program.
class Asker {
 public:
  // Holds references to the record, the screen and the row counter, so all three must outlive the
  // run.
  Asker(Program p, InstallRecord& rec, QuestionScreen& screen, QuestionRow& row)
      : program_(p), rec_(rec), screen_(screen), row_(row) {}

  // Goes through the table from top to bottom and returns an empty string when all is asked, or
  // the text that explains why the run ended early.
  std::string Run() {
    for (const Entry& e : kTable) {
      if (!AskedFor(e.info, program_)) continue;
      // Tested against the record as it stands now, with the earlier answers in it. A skipped
      // question keeps its stored value, uses no row and doesn't set off its own rule.
      if (e.when != nullptr && !e.when(rec_)) continue;
      std::string end = Ask(e);
      // Answers given before this point are already in the record; nothing is rolled back here.
      if (!end.empty()) return end;
      // Must come after Ask, since the rules read the new answer from the record.
      if (e.then != nullptr) e.then(rec_, program_);
    }
    return {};
  }

 private:
  // Call this once per question: each call moves the row counter and may scroll the area. The
  // editors then repeat on the row it returned. A gap leaves one blank row above the prompt.
  int FirstRow(const Entry& e) { return row_.Next(e.info.gap ? 2 : 1); }
  void Warn(std::string_view text) { screen_.Message(text, kWarnAttr); }

  // A line editor question that repeats on the same row until accept()
  // takes the answer; accept returns false to ask again.
  template <class Accept>
  void AskLine(int row, std::string_view prompt, const std::string& def, int len, bool upper,
               Accept accept, int col = kColumn) {
    // An editor that comes back without a value counts as no answer, so the question can't be left
    // by cancelling. Any message is shown by accept itself.
    for (;;) {
      auto answer = screen_.EditText(row, col, prompt, def, len, upper);
      if (answer && accept(*answer)) return;
    }
  }

  // Range and width are left to the editor; a result without a value puts the same question again.
  long AskNumberOnRow(int row, std::string_view prompt, long def, int width, long lo, long hi) {
    for (;;) {
      if (auto v = screen_.EditNumber(row, kColumn, prompt, def, width, lo, hi)) return *v;
    }
  }

  // An empty answer or any letter but Y and N repeats the question. The comparison knows capitals
  // only, which is why the upper flag is passed as true.
  bool YesNo(int row, std::string_view prompt, bool yes_default) {
    bool yes = false;
    AskLine(row, prompt, yes_default ? "Y" : "N", 1, true, [&](const std::string& a) {
      if (a != "Y" && a != "N") return false;
      yes = a == "Y";
      return true;
    });
    return yes;
  }

  std::string Ask(const Entry& e);
  // This one and AskAreaFile return a text because they can end the whole run; the other askers
  // keep on until they have an answer or find nothing to ask.
  std::string AskBbsType(const Entry& e);
  void AskSystemDir(const Entry& e);
  void AskDirectory(const Entry& e);
  void AskMoveTarget(const Entry& e);
  void AskFileOrNone(const Entry& e, bool none_allowed);
  std::string AskAreaFile(const Entry& e);
  void AskLogFiles(const Entry& e);
  void AskCounterFormat(const Entry& e);
  void AskActivityPair(const Entry& e);
  void AskVirtualFile(const Entry& e);
  void AskBackColour(const Entry& e);
  void AskColours();
  void ShowArcTypeScreen();

  // Writes the chooser's hint on the row below the prompt and returns the
  // prompt's row afterwards: at the bottom of the area the hint's row
  // scrolls the prompt up one line.
  int HintBelow(int prompt_row) {
    // With the prompt on kLastRow, Next scrolls and returns kLastRow again. Equal rows therefore
    // mean that the prompt now stands one higher, and the caller must write its field there.
    const int hint_row = row_.Next(1);
    screen_.Write(hint_row, kColumn, kHintAttr, kColourHint);
    return hint_row == prompt_row ? prompt_row - 1 : prompt_row;
  }

  Program program_;
  InstallRecord& rec_;
  QuestionScreen& screen_;
  QuestionRow& row_;
  // Questions 58 and 59 are both of kind ArcType; this keeps the second from showing the list
  // again.
  bool arc_types_shown_ = false;
};

// Asks one question and stores its answer, with one case for each kind. The result is empty except
// where the board type or the area file ends the run.
std::string Asker::Ask(const Entry& e) {
  const std::string_view prompt = e.info.prompt;
  switch (e.info.kind) {
    case K::BbsType:
      return AskBbsType(e);
    case K::SystemDir:
      AskSystemDir(e);
      return {};
    case K::YesNo:
      // The default is Y for a stored 1 only; any other value shows as N and becomes 0 or 1 on
      // answering.
      e.set(rec_, YesNo(FirstRow(e), prompt, e.get(rec_) == 1) ? 1 : 0);
      return {};
    case K::YesNoInverted:
      // The prompt asks whether to do something while the field says not to, so both directions
      // are turned round. Y to making FILES.BAK stores 0 in NoFilesBak, and a stored 0 offers Y
      // next time.
      e.set(rec_, YesNo(FirstRow(e), prompt, e.get(rec_) == 0) ? 0 : 1);
      return {};
    case K::AlienArcList:
      e.set(rec_, YesNo(FirstRow(e), prompt, e.get(rec_) == 0) ? 0 : 1);
      // Runs at once, so that a no clears both archive types before AlienListOn makes the run skip
      // their questions.
      ApplyNoAlienListRule(rec_);
      return {};
    case K::Action:
    case K::ReturnAction: {
      // Return control knows no delete: D is refused there, and a stored 1 is offered as N.
      const bool full = e.info.kind == K::Action;
      const long v = e.get(rec_);
      std::string def = v == 1 && full ? "D" : v == 2 ? "M" : "N";
      long stored = 0;
      // Nothing goes into the record until a letter is accepted; N, D and M become 0, 1 and 2. The
      // move target asker depends on that 2.
      AskLine(FirstRow(e), prompt, def, 1, true, [&](const std::string& a) {
        if (a == "N") stored = 0;
        else if (a == "D" && full) stored = 1;
        else if (a == "M") stored = 2;
        else return false;
        return true;
      });
      e.set(rec_, stored);
      return {};
    }
    case K::Directory:
      AskDirectory(e);
      return {};
    case K::MoveTarget:
      AskMoveTarget(e);
      return {};
    case K::FileOrNone:
      AskFileOrNone(e, true);
      return {};
    case K::AreaFile:
      return AskAreaFile(e);
    // Two rows have this kind. The one with the empty prompt, question 9, keeps its place in the
    // table but asks nothing.
    case K::LogFiles:
      // One prompt asks both the line count and the log files.
      if (!e.info.prompt.empty()) AskLogFiles(e);
      return {};
    case K::Number:
    case K::ArcType: {
      // The archive type screen comes once, before the first archive type.
      if (e.info.kind == K::ArcType && !arc_types_shown_) {
        ShowArcTypeScreen();
        arc_types_shown_ = true;
      }
      e.set(rec_, AskNumberOnRow(FirstRow(e), prompt, e.get(rec_), e.width, e.lo, e.hi));
      return {};
    }
    case K::DayCount: {
      // The record's accessors give and take the days positive.
      e.set(rec_, AskNumberOnRow(FirstRow(e), prompt, e.get(rec_), 3, 1, 730));
      return {};
    }
    case K::Text:
    case K::DateFormat: {
      std::string stored;
      AskLine(FirstRow(e), prompt, e.get_str(rec_), e.width, false, [&](const std::string& a) {
        // An empty answer is refused, so a stored text can be replaced but not blanked here.
        if (a.empty()) return false;
        stored = a;
        return true;
      });
      e.set_str(rec_, e.info.kind == K::DateFormat ? PadDateFormat(stored) : stored);
      return {};
    }
    case K::CounterFormat:
      AskCounterFormat(e);
      return {};
    case K::CounterChar: {
      // The record holds the character as a number, and the editor wants a text of one character.
      const std::string def(1, static_cast<char>(e.get(rec_)));
      long stored = 0;
      AskLine(FirstRow(e), prompt, def, 1, false, [&](const std::string& a) {
        if (a.empty()) return false;
        // Without the cast through unsigned char, a character above 127 would come out negative
        // where char is signed; code 255 would be stored as -1.
        stored = static_cast<unsigned char>(a[0]);
        return true;
      });
      e.set(rec_, stored);
      return {};
    }
    // Works on the record directly, since the table's accessors carry a long and would drop the
    // decimals. The limits are the ones given in this call, not those in the row.
    case K::Real: {
      const int row = FirstRow(e);
      for (;;) {
        if (auto v = screen_.EditReal(row, kColumn, prompt, rec_.VersionPercent(), 5, 2, 25.0, 99.99)) {
          rec_.SetVersionPercent(*v);
          break;
        }
      }
      return {};
    }
    case K::ActivityPair:
      AskActivityPair(e);
      return {};
    case K::VirtualFile:
      AskVirtualFile(e);
      return {};
    case K::BackColour:
      AskBackColour(e);
      return {};
    case K::Colours:
      AskColours();
      return {};
  }
  // Reached by a kind that has no case above: it is passed over without a prompt and the run goes
  // on.
  return {};
}

std::string Asker::AskBbsType(const Entry& e) {
  for (std::size_t i = 0; i < kExplanation.size(); ++i) {
    const int row = row_.Next(i == 0 || i == 4 ? 2 : 1);
    const std::uint8_t attr = i < 3 ? kExplainAttr : i == 3 ? kWarnAttr : kChoicesAttr;
    const std::size_t width = i == 0 ? 66 : i < 4 ? 67 : 58;
    screen_.Write(row, kColumn, attr, FitWidth(kExplanation[i], width));
  }
  // Asked once: Escape ends the installation before anything is written.
  auto v = screen_.EditNumber(FirstRow(e), kColumn, e.info.prompt, e.get(rec_), 1, 0, 2);
  // Any text that isn't empty makes Run stop, so the board type in the record stays as it was.
  if (!v) return std::string(kTerminated);
  // Must be stored before the next questions: the system directory, the area file and the log
  // files all depend on it.
  e.set(rec_, *v);
  return {};
}

void Asker::AskSystemDir(const Entry& e) {
  const long type = rec_.BbsType();
  const std::string_view prompt = type == 1   ? "QuickBBS system directory (CONFIG.BBS)           : "
                                  : type == 2 ? "Remote Access system directory (CONFIG.RA)       : "
                                              : "Assign a directory being the SYSTEM-directory    : ";
  std::string stored;
  AskLine(FirstRow(e), prompt, e.get_str(rec_), 79, true, [&](const std::string& a) {
    if (!HasDriveLetter(a)) { Warn(kNoDrive); return false; }
    // The check file's name is joined straight on, and later rules do the same with the stored
    // directory, so the form with the backslash is the one kept.
    const std::string dir = WithBackslash(a);
    if (type == 1 && !screen_.FileExists(dir + "CONFIG.BBS")) { Warn(kNotQuickBbs); return false; }
    if (type == 2 && !screen_.FileExists(dir + "CONFIG.RA")) { Warn(kNotRemoteAccess); return false; }
    stored = dir;
    return true;
  });
  // Has to come before ApplyLogRule, which builds the log path from the directory in the record.
  e.set_str(rec_, stored);
  if (AskedFor(LogFilesQuestion(), program_)) ApplyLogRule(rec_);  // log files belong to ZRM and ZRT
}

// The drive is tested first, so a path without one gets its own message rather than the one for a
// missing directory. What is stored is the path after WithBackslash, not the text as typed.
void Asker::AskDirectory(const Entry& e) {
  std::string stored;
  AskLine(FirstRow(e), e.info.prompt, e.get_str(rec_), 79, true, [&](const std::string& a) {
    if (!HasDriveLetter(a)) { Warn(kNoDrive); return false; }
    const std::string dir = WithBackslash(a);
    if (!screen_.DirectoryExists(dir)) { Warn(kPathNotFound); return false; }
    stored = dir;
    return true;
  });
  e.set_str(rec_, stored);
}

// Finds its action by position, so each MoveTarget row must directly follow its Action row, and e
// must refer to the table's own row and not to a copy.
void Asker::AskMoveTarget(const Entry& e) {
  // Only after the action just answered (the entry before) is 2.
  const Entry& action = *(&e - 1);
  // Leaves before FirstRow is called, so no empty row appears on the screen. The old path stays in
  // the record when the action is not a move.
  if (action.get(rec_) != 2) return;
  std::string stored;
  AskLine(FirstRow(e), e.info.prompt, e.get_str(rec_), 79, true, [&](const std::string& a) {
    const std::string dir = WithBackslash(a);
    // Unlike AskDirectory, this asks for no drive letter; the directory only has to exist. An
    // empty answer is refused by its own test, whatever WithBackslash makes of it.
    if (a.empty() || !screen_.DirectoryExists(dir)) { Warn(kPathNotFound); return false; }
    stored = dir;
    return true;
  });
  e.set_str(rec_, stored);
}

void Asker::AskFileOrNone(const Entry& e, bool none_allowed) {
  const std::string current = e.get_str(rec_);
  // NONE is how an empty field looks on the screen; the record itself holds an empty text.
  const std::string def = current.empty() && none_allowed ? "NONE" : current;
  std::string stored;
  AskLine(FirstRow(e), e.info.prompt, def, 79, true, [&](const std::string& a) {
    // Must stand before the drive test, which NONE would fail. With none_allowed false, as for the
    // area file, the word does fail there and the question is repeated.
    if (none_allowed && a == "NONE") { stored.clear(); return true; }
    if (!HasDriveLetter(a)) { Warn(kNoDrive); return false; }
    if (!screen_.FileExists(a)) { Warn(kFileNotFound); return false; }
    stored = a;
    return true;
  });
  e.set_str(rec_, stored);
}

// Type 2 isn't asked at all: the file is FILES.RA in the system directory, and the run ends with a
// message if it isn't there. The other types get the normal file question, without NONE.
std::string Asker::AskAreaFile(const Entry& e) {
  if (rec_.BbsType() == 2) {
    // Relies on question 2 having stored the directory ready for a file name to be added.
    const std::string files_ra = std::string(rec_.SystemDir()) + "FILES.RA";
    if (!screen_.FileExists(files_ra)) return std::string(kNoFilesRa);
    e.set_str(rec_, files_ra);
    return {};
  }
  AskFileOrNone(e, false);
  return {};
}

void Asker::AskLogFiles(const Entry& e) {
  if (rec_.BbsType() != 2) return;  // types 0 and 1 were settled with the system directory
  const long count = AskNumberOnRow(FirstRow(e), e.info.prompt, rec_.LineCount(), 1, 1, 8);
  rec_.SetLineCount(static_cast<std::uint8_t>(count));
  // Only the files up to the count are asked. After a change from 4 lines to 2, the entries for 3
  // and 4 keep their old paths.
  for (int n = 1; n <= count; ++n) {
    const std::string prompt = "Complete path and name to log of line " + std::to_string(n) + "          : ";
    std::string stored;
    // Each log file gets a row of its own below the count. Only the drive is checked, so the log
    // need not exist yet.
    AskLine(row_.Next(1), prompt, std::string(rec_.LogFile(n)), 79, true, [&](const std::string& a) {
      if (!HasDriveLetter(a)) { Warn(kNoDrive); return false; }
      stored = a;
      return true;
    });
    rec_.SetLogFile(n, stored);
  }
}

void Asker::AskCounterFormat(const Entry& e) {
  std::string stored;
  AskLine(FirstRow(e), e.info.prompt, e.get_str(rec_), e.width, false, [&](const std::string& a) {
    // The two checks have separate messages, and the forbidden characters are reported first.
    if (!CounterFormatValid(a)) { Warn(kBadCounterChar); return false; }
    if (!CounterDigitsMarked(a)) { Warn(kUnmarkedCounter); return false; }
    stored = a;
    return true;
  });
  e.set_str(rec_, stored);
  // Questions 13 to 15 are skipped for an empty format, so this gives their fields fixed values
  // instead.
  if (stored.empty()) ApplyNoCounterRule(rec_);
}

void Asker::AskActivityPair(const Entry& e) {
  // Both numbers share this row, so it is taken once and used for both editors.
  const int row = FirstRow(e);
  // The current day count stands beside the first field until its own edit.
  const std::string days = PadLeft(std::to_string(rec_.ActivityDays()), 4);
  screen_.Write(row, 61, kCurrentAttr, days);
  const long downloads = AskNumberOnRow(row, e.info.prompt, rec_.ActivityDownloads(), e.width, e.lo, e.hi);
  // The row's upper limit of 32000 fits the 16-bit field, which ends at 32767. Check this cast
  // when raising that limit.
  rec_.SetActivityDownloads(static_cast<std::int16_t>(downloads));
  for (;;) {
    if (auto v = screen_.EditNumber(row, 61, "", rec_.ActivityDays(), 3, 1, 730)) {
      rec_.SetActivityDays(static_cast<int>(*v));
      break;
    }
  }
}

// Differs from AskFileOrNone in that no drive letter is needed, so a file can be named relative to
// the current directory.
void Asker::AskVirtualFile(const Entry& e) {
  const std::string current = e.get_str(rec_);
  std::string stored;
  AskLine(FirstRow(e), e.info.prompt, current.empty() ? "NONE" : current, 79, true,
          [&](const std::string& a) {
            if (a == "NONE") { stored.clear(); return true; }
            if (!screen_.FileExists(a)) return false;  // asked again without a message
            stored = a;
            return true;
          });
  e.set_str(rec_, stored);
}

void Asker::ShowArcTypeScreen() {
  screen_.Write(row_.Next(2), kColumn, kExplainAttr, "You can now select 2 types of compressed files you want to support");
  screen_.Write(row_.Next(1), kColumn, kExplainAttr, "on your BBS. If you only want to support only 1 type, you can enter");
  screen_.Write(row_.Next(1), kColumn, kExplainAttr, "the same number or a 0 for the second choice.");
  for (std::size_t i = 0; i < kArcTypes.size(); ++i) {
    // The opening text is 36 characters long, so the lines below it get 36 blanks. From the tenth
    // type on the number has two digits and 35 blanks keep the dashes in line: 36 + 1 and 35 + 2
    // are both 37.
    std::string line = i == 0 ? "You can enter the following types:  " : std::string(i >= 9 ? 35 : 36, ' ');
    line += kArcTypes[i];
    screen_.Write(row_.Next(i == 0 ? 2 : 1), kColumn, kChoicesAttr, FitWidth(line, 67));
  }
}

// Shared by both colour choosers: the space bar goes to the next colour, and 13, the Enter key,
// takes the one shown. Other keys are ignored.
int WaitSpaceOrEnter(QuestionScreen& screen) {
  for (;;) {
    const int k = screen.ReadKey();
    if (k == ' ' || k == 13) return k;
  }
}

// A chooser without a text field: each turn writes the name of the current colour over the last
// one, and the record changes only after Enter.
void Asker::AskBackColour(const Entry& e) {
  int row = FirstRow(e);
  screen_.Write(row, kColumn, kPromptAttr, e.info.prompt);
  // The hint may scroll the prompt up, so the row has to be taken from here before the colour name
  // is written.
  row = HintBelow(row);
  int i = static_cast<int>(e.get(rec_)) & 7;  // only the eight background colours
  for (;;) {
    // The bare number as attribute shows the name in that colour on black.
    screen_.Write(row, kFieldColumn, static_cast<std::uint8_t>(i), ColourName(i));
    if (WaitSpaceOrEnter(screen_) == 13) break;
    i = i + 1 > 7 ? 0 : i + 1;
  }
  e.set(rec_, i);
}

// Goes through the colour roles in order, choosing a foreground and then blinking for each. The
// background comes from the record, so question 74 must have been answered first.
void Asker::AskColours() {
  const int back = rec_.BackColour() & 7;
  for (int c = 0; c < kColourRoleCount; ++c) {
    const auto role = static_cast<ColourRole>(c);
    const std::uint8_t stored = rec_.Colour(role);
    // The low four bits are the foreground and the top bit is blinking: 0x9E gives 14 with
    // blinking on. The background bits in between are not taken over, because the new background
    // replaces them.
    int f = stored & 0x0F;
    const bool blink = (stored & 0x80) != 0;
    int row = row_.Next(2);
    screen_.Write(row, kColumn, kPromptAttr, ColourLabel(c));
    row = HintBelow(row);
    // The test for the background colour stands inside the loop, so it covers the stored colour as
    // well as each step. With background 1, a space on 0 goes to 1 and then on to 2.
    for (;;) {
      if (f == back) f = (f + 1) % 16;  // the background itself is never offered
      // Background 1 with foreground 14 gives 30. Since the background is at most 7, the blink bit
      // stays off while choosing.
      screen_.Write(row, kFieldColumn, static_cast<std::uint8_t>(back * 16 + f), ColourName(f));
      if (WaitSpaceOrEnter(screen_) == 13) break;
      f = (f + 1) % 16;
    }
    bool yes = false;
    AskLine(
        row, "Blink: ", blink ? "Y" : "N", 1, true,
        [&](const std::string& a) {
          if (a != "Y" && a != "N") return false;
          yes = a == "Y";
          return true;
        },
        kBlinkColumn);
    // Colour and blinking are stored together once both are known, with the chosen background in
    // each role.
    rec_.SetColour(role, Attr(static_cast<PcColour>(f), static_cast<PcColour>(back), yes));
  }
}

}  // namespace

// Moves down one row at a time, so that each step past the end scrolls the area once. From the row
// above kLastRow, a count of 2 first reaches kLastRow, then scrolls and returns kLastRow. Text
// already on the screen moves up then, so rows handed out earlier no longer fit it.
int QuestionRow::Next(int count) {
  for (int i = 0; i < count; ++i) {
    if (row_ + 1 > kLastRow) {
      screen_.ScrollQuestionArea();
      row_ = kLastRow;
    } else {
      ++row_;
    }
  }
  return row_;
}

// The span refers to a static array and can be kept by the caller.
std::span<const QuestionInfo> QuestionTable() { return InfoTable(); }

// Writes the answers into rec as they are given. An empty result means that all questions were
// done; otherwise rec holds the answers up to the point where the run ended. Each call makes a new
// Asker, so the archive type list can be shown again.
std::string AskQuestions(Program program, InstallRecord& rec, QuestionScreen& screen, QuestionRow& row) {
  return Asker(program, rec, screen, row).Run();
}

// For types 0 and 1 the number of lines equals the type: no log, or one. Type 2 is left alone,
// because AskLogFiles asks for its logs.
void ApplyLogRule(InstallRecord& rec) {
  const long type = rec.BbsType();
  if (type != 0 && type != 1) return;
  rec.SetLineCount(static_cast<std::uint8_t>(type));
  // All eight are cleared first, so no path from an earlier board type stays behind.
  for (int n = 1; n <= 8; ++n) rec.SetLogFile(n, "");
  // Needs the system directory to be in the record already, in the form that AskSystemDir stores.
  if (type == 1) rec.SetLogFile(1, std::string(rec.SystemDir()) + "SYSTEM.LOG");
}

// These are the values the record keeps when there is no counter, as the questions for them are
// then skipped.
void ApplyNoCounterRule(InstallRecord& rec) {
  rec.SetCounterStart(0xFF);
  rec.SetCounterEnd(0xFF);
  rec.SetCounterSpaces(0);
}

// Also settles the version fields, since question 34 and its own rule are skipped without
// archives. The list fields are inverted, so 1 turns a list off.
void ApplyNoArchivesRule(InstallRecord& rec) {
  rec.SetArchDupeAction(0);
  rec.SetArchDupePath("");
  rec.SetNoArchDupeList(1);
  rec.SetVersDupeAction(0);
  rec.SetVersDupePath("");
  rec.SetNoVersDupeList(1);
}

// Clears the action along with the path, so no move is left pointing at an empty directory.
void ApplyNoVersionRule(InstallRecord& rec) {
  rec.SetVersDupeAction(0);
  rec.SetVersDupePath("");
}

// A second type of 0 means the same as the first: 6 and 0 become 6 and 6. With both at 0 nothing
// is supported, and the list is turned off as if its question had been answered with no.
void ApplyArcTypeRule(InstallRecord& rec) {
  if (rec.ArcType2() == 0) rec.SetArcType2(rec.ArcType1());
  if (rec.ArcType1() == 0 && rec.ArcType2() == 0) rec.SetNoAlienArcList(1);
}

// The counterpart of ApplyArcTypeRule: with the list off both types become 0, and with it on
// nothing changes.
void ApplyNoAlienListRule(InstallRecord& rec) {
  if (rec.NoAlienArcList() == 0) return;
  rec.SetArcType1(0);
  rec.SetArcType2(0);
}

void ApplyNoSecLevelRule(InstallRecord& rec) {
  // Question 72 is skipped at level 0, so a text from an earlier run would otherwise remain.
  if (rec.MaxSecLevel() == 0) rec.SetLowSecText("");
}

bool HasDriveLetter(std::string_view path) { return path.size() >= 3 && path[1] == ':'; }

// False as soon as one of these six characters occurs; an empty format passes, which is how the
// counter is turned off.
bool CounterFormatValid(std::string_view format) {
  return format.find_first_of("*$-+,.") == std::string_view::npos;
}

// The width of 8 matches the longest answer that question 69 allows.
std::string PadDateFormat(std::string_view answer) { return FitWidth(answer, 8); }

// The mask keeps the index within the 16 colours. The fixed width lets a short name cover a longer
// one written before it in the same place.
std::string ColourName(int index) { return FitWidth(PcColourName(static_cast<PcColour>(index & 15)), 12); }

std::string ColourLabel(int index) {
  // The remainder keeps the index inside the label array. Together 49 + 2 characters from column 3
  // end just before kFieldColumn.
  return FitWidth(kColourLabels[static_cast<std::size_t>(index) % kColourRoleCount], 49) + ": ";
}

}  // namespace zr::installer
