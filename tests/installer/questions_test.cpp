// The installer's questions through a scripted screen: which questions each
// program gets, the checks of each kind, the tying rules and the colour
// choosers.
#include "installer/questions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "common/install_record.h"
#include "platform/dos_path.h"
#include "tests/installer/script_screen.h"

namespace zr::installer {
namespace {

using test::kEsc;
using test::ScriptScreen;

// Question 2 is worded by BBS type: this one for type 1, the next for type 2 and the third for
// type 0. The table's own prompt cannot be used to find it, so AskedNumbers compares these three.
constexpr const char* kSysQuick = "QuickBBS system directory (CONFIG.BBS)           : ";
constexpr const char* kSysRa = "Remote Access system directory (CONFIG.RA)       : ";
constexpr const char* kSysOther = "Assign a directory being the SYSTEM-directory    : ";
// Several move questions share this text. An answer script for it is therefore used up across all
// of them, in the order in which they are asked.
constexpr const char* kMovePrompt = "Path to move files to                            : ";

RecordOwner OwnerOf(Program p) {
  return p == Program::Zrm ? RecordOwner::kZrm : p == Program::Zrt ? RecordOwner::kZrt : RecordOwner::kZrl;
}

// Question numbers count from 1 and the table from 0. There is no range check, so number must be 1
// to 75; it is empty for a question whose text is not in the table.
std::string Prompt(int number) { return std::string(QuestionTable()[static_cast<std::size_t>(number - 1)].prompt); }

// A board on which every default answer that needs the disk holds.
void AddBoard(ScriptScreen& s) {
  // Directories are held with their closing backslash, the form in which an accepted answer is
  // stored, so "C:\BBS" is looked up as "C:\BBS\".
  s.dirs = {"C:\\BBS\\", "C:\\ZRSERIES\\", "C:\\TEMPPATH\\", "C:\\MOVE\\"};
  s.files = {"C:\\BBS\\CONFIG.BBS", "C:\\BBS\\CONFIG.RA", "C:\\BBS\\FILES.RA",
             "C:\\QUICKBBS\\FLSEARCH.CTL", "C:\\BBS\\EXCL.TXT"};
}

// Answers that make every conditional question of the table come up.
void AnswerEverything(ScriptScreen& s, int bbs_type) {
  AddBoard(s);
  s.Answer(Prompt(1), {std::to_string(bbs_type)});
  s.Answer(kSysQuick, {"C:\\BBS"});
  s.Answer(kSysRa, {"C:\\BBS"});
  s.Answer(kSysOther, {"C:\\BBS"});
  s.Answer("Complete path and name to log of line 1          : ", {"C:\\BBS\\RA01.LOG"});
  // M at an action question is what brings up the question for the path to move to.
  for (int q : {26, 31, 36, 39, 42, 45, 48, 51}) s.Answer(Prompt(q), {"M"});
  // Seven questions use this prompt in a full ZRM run, so ten answers are enough for all of them.
  s.Answer(kMovePrompt, std::vector<std::string>(10, "C:\\MOVE"));
  // A level other than 0 is needed for question 72 to be asked.
  s.Answer(Prompt(71), {"10"});
}

// The question numbers a run asked: editor prompts, the chooser screens.
std::set<int> AskedNumbers(const ScriptScreen& s) {
  std::set<int> out;
  for (const auto& a : s.asked) {
    // The texts of questions 2 and 9 are put together outside the table, and the blink question
    // belongs to 75, so these are matched by hand.
    if (a.prompt == kSysQuick || a.prompt == kSysRa || a.prompt == kSysOther) out.insert(2);
    if (a.prompt.rfind("Complete path and name to log of line", 0) == 0) out.insert(9);
    if (a.prompt == "Blink: ") out.insert(75);
    // A shared prompt counts for every question that has it: a single move prompt adds 27, 32, 37,
    // 40, 43, 46 and 49 at once. A test that must tell these apart has to count the prompts in
    // s.asked.
    for (const auto& q : QuestionTable())
      if (!q.prompt.empty() && q.prompt == a.prompt) out.insert(q.number);
  }
  // The background chooser writes its prompt and reads keys without going through the line editor,
  // so it is found among the writes.
  for (const auto& w : s.writes)
    if (w.text == Prompt(74)) out.insert(74);
  return out;
}

// Both ends belong to the set: Range(12, 16) is five questions.
std::set<int> Range(int from, int to) {
  std::set<int> r;
  for (int i = from; i <= to; ++i) r.insert(i);
  return r;
}
std::set<int> Join(std::initializer_list<std::set<int>> parts) {
  std::set<int> r;
  for (const auto& p : parts) r.insert(p.begin(), p.end());
  return r;
}

struct SequenceCase {
  Program program;
  int bbs_type;
  std::set<int> expected;
};

TEST(Questions, EachProgramGetsItsOwnSet) {
  // Types 1 and 2 differ in where the areas come from: type 1 asks for the area file in question
  // 7, while type 2 leaves that out and asks 8 and 9 about the logs. ZRL has no log questions at
  // all.
  const std::vector<SequenceCase> cases = {
      {Program::Zrl, 1, Join({{1, 2, 4, 6, 7}, Range(12, 16), Range(19, 21), {29, 30}, Range(64, 75)})},
      {Program::Zrt, 1, Join({{1, 2, 4, 6, 7}, Range(12, 25)})},
      {Program::Zrt, 2, Join({{1, 2, 4, 6, 8, 9}, Range(12, 25)})},
      {Program::Zrm, 1, Join({Range(1, 7), Range(10, 20), {22, 23}, Range(25, 63)})},
      {Program::Zrm, 2, Join({Range(1, 6), Range(8, 20), {22, 23}, Range(25, 63)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("program " + std::to_string(static_cast<int>(c.program)) + " type " + std::to_string(c.bbs_type));
    InstallRecord rec = FactoryRecord(OwnerOf(c.program));
    ScriptScreen s;
    AnswerEverything(s, c.bbs_type);
    QuestionRow row(s);
    EXPECT_EQ(AskQuestions(c.program, rec, s, row), "");
    EXPECT_EQ(AskedNumbers(s), c.expected);
    // The text behind << is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(s.messages.empty()) << s.messages.front();
  }
}

TEST(Questions, PromptsAreFiftyOneCharactersInTableOrder) {
  int expected = 1;
  for (const auto& q : QuestionTable()) {
    EXPECT_EQ(q.number, expected++);
    // An empty prompt marks a question whose text is made elsewhere. The others must be equally
    // long so that the answers line up: from column 3, 51 characters end just before column 54.
    if (!q.prompt.empty()) {
      EXPECT_EQ(q.prompt.size(), 51u) << q.number;
    }
  }
  // The counter is one past the last number, so the table has exactly 75 questions.
  EXPECT_EQ(expected, 76);
}

TEST(Questions, SystemDirectoryChecksPerBbsType) {
  struct Case {
    int type;
    const char* prompt;
    std::vector<std::string> answers;
    std::vector<std::string> messages;
    std::string stored;
  };
  // Type 0 has no configuration file to look for, so a directory that is not on the board is
  // taken. Types 1 and 2 refuse one without their own file, each with its own message, and Esc
  // asks again without any message.
  const std::vector<Case> cases = {
      // The never-installed default has no drive letter.
      {1, kSysQuick, {"_NOT_INSTALLED", "C:\\BBS"}, {std::string(kNoDrive)}, "C:\\BBS\\"},
      {0, kSysOther, {"_NOT_INSTALLED", "C:\\NOWHERE"}, {std::string(kNoDrive)}, "C:\\NOWHERE\\"},
      {2, kSysRa, {"_NOT_INSTALLED", "C:\\EMPTY", "C:\\BBS\\"}, {std::string(kNoDrive), std::string(kNotRemoteAccess)}, "C:\\BBS\\"},
      {1, kSysQuick, {"C:\\EMPTY\\", "C:\\BBS"}, {std::string(kNotQuickBbs)}, "C:\\BBS\\"},
      {1, kSysQuick, {std::string(kEsc), "C:\\BBS"}, {}, "C:\\BBS\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers.front() + " type " + std::to_string(c.type));
    InstallRecord rec = FactoryRecord(RecordOwner::kZrl);
    ScriptScreen s;
    AnswerEverything(s, c.type);
    // This replaces the answer that AnswerEverything gave for the same prompt, so it has to come
    // after that call.
    s.Answer(c.prompt, c.answers);
    QuestionRow row(s);
    // The result is not looked at, since only the handling of question 2 matters here.
    AskQuestions(Program::Zrl, rec, s, row);
    EXPECT_EQ(rec.SystemDir(), c.stored);
    EXPECT_EQ(s.messages, c.messages);
    // Refused answers are asked again on the same row, default unchanged.
    std::vector<test::Asked> sys;
    for (const auto& a : s.asked) if (a.prompt == c.prompt) sys.push_back(a);
    ASSERT_EQ(sys.size(), c.answers.size());
    for (const auto& a : sys) {
      EXPECT_EQ(a.row, sys.front().row);
      EXPECT_EQ(a.def, "_NOT_INSTALLED");
    }
  }
}

TEST(Questions, DirectoryAndFileAnswers) {
  InstallRecord rec = FactoryRecord(RecordOwner::kZrm);
  ScriptScreen s;
  AnswerEverything(s, 1);
  s.Answer(Prompt(4), {"ZRSERIES", "C:\\MISSING", "c:\\zrseries"});  // upper-cased by the editor in real life
  // Added in lower case because the scripted answer is not upper-cased and the stored path keeps
  // it as given.
  s.dirs.insert("c:\\zrseries\\");
  // NONE is no answer for the area file and is refused for its missing drive, whereas questions 11
  // and 53 accept it and store an empty name.
  s.Answer(Prompt(7), {"NONE", "C:\\QUICKBBS\\NOFILE.CTL", "C:\\QUICKBBS\\FLSEARCH.CTL"});
  s.Answer(Prompt(10), {"EXCL.TXT", "C:\\BBS\\EXCL.TXT"});
  s.Answer(Prompt(11), {"NONE"});
  s.Answer(Prompt(53), {"C:\\NOPE.DAT", "NONE"});
  QuestionRow row(s);
  ASSERT_EQ(AskQuestions(Program::Zrm, rec, s, row), "");
  EXPECT_EQ(rec.DatabaseDir(), "c:\\zrseries\\");
  EXPECT_EQ(rec.AreaFile(), "C:\\QUICKBBS\\FLSEARCH.CTL");
  EXPECT_EQ(rec.ExclMainFile(), "C:\\BBS\\EXCL.TXT");
  EXPECT_EQ(rec.ExclArcFile(), "");
  EXPECT_EQ(rec.VirtualAreaFile(), "");
  EXPECT_EQ(rec.NormDupePath(), "C:\\MOVE\\");
  // Database dir: no drive, then missing; area file: NONE has no drive, then
  // missing; exclusions: no drive. The virtual area file is refused silently.
  EXPECT_EQ(s.messages, (std::vector<std::string>{std::string(kNoDrive), std::string(kPathNotFound),
                                                  std::string(kNoDrive), std::string(kFileNotFound),
                                                  std::string(kNoDrive)}));
  for (auto a : s.message_attrs) EXPECT_EQ(a, 14);
}

TEST(Questions, RemoteAccessTakesFilesRaOrEnds) {
  {
    InstallRecord rec = FactoryRecord(RecordOwner::kZrt);
    ScriptScreen s;
    AnswerEverything(s, 2);
    // Two lines bring up the log prompt twice, with the line number as part of its text, which is
    // why each has its own script.
    s.Answer(Prompt(8), {"2"});
    s.Answer("Complete path and name to log of line 2          : ", {"RA02.LOG", "C:\\BBS\\RA02.LOG"});
    QuestionRow row(s);
    ASSERT_EQ(AskQuestions(Program::Zrt, rec, s, row), "");
    // Question 7 was not asked; the name is made from the system directory and FILES.RA.
    EXPECT_EQ(rec.AreaFile(), "C:\\BBS\\FILES.RA");
    EXPECT_EQ(rec.LineCount(), 2);
    EXPECT_EQ(rec.LogFile(1), "C:\\BBS\\RA01.LOG");
    EXPECT_EQ(rec.LogFile(2), "C:\\BBS\\RA02.LOG");
    EXPECT_EQ(rec.LogFile(3), "RA03.LOG");  // later entries keep their values
    EXPECT_EQ(s.messages, std::vector<std::string>{std::string(kNoDrive)});
  }
  {
    InstallRecord rec = FactoryRecord(RecordOwner::kZrt);
    ScriptScreen s;
    AnswerEverything(s, 2);
    // The file is looked for when the area file is set, and there is no question that could put it
    // right, so the whole run ends with the message.
    s.files.erase("C:\\BBS\\FILES.RA");
    QuestionRow row(s);
    EXPECT_EQ(AskQuestions(Program::Zrt, rec, s, row), kNoFilesRa);
  }
}

TEST(Questions, EscapeAtBbsTypeEndsTheInstallationElsewhereAsksAgain) {
  InstallRecord rec = FactoryRecord(RecordOwner::kZrl);
  ScriptScreen s;
  AnswerEverything(s, 1);
  s.Answer(Prompt(1), {std::string(kEsc)});
  QuestionRow row(s);
  // The explanation screen comes first.
  EXPECT_EQ(AskQuestions(Program::Zrl, rec, s, row), kTerminated);
  ASSERT_GE(s.writes.size(), 7u);
  EXPECT_EQ(s.writes[0].text.size(), 66u);
  EXPECT_EQ(s.writes[3].attr, 14);
  EXPECT_EQ(s.writes[4].text, "You can enter the following types:  0 - Other (no) BBS    ");

  InstallRecord rec2 = FactoryRecord(RecordOwner::kZrl);
  ScriptScreen s2;
  AnswerEverything(s2, 1);
  // Esc at a number or at a Y/N question is not an answer; only the last entry of each script is
  // stored.
  s2.Answer(Prompt(16), {std::string(kEsc), std::string(kEsc), "60"});
  s2.Answer(Prompt(19), {std::string(kEsc), "X", "N"});
  QuestionRow row2(s2);
  ASSERT_EQ(AskQuestions(Program::Zrl, rec2, s2, row2), "");
  EXPECT_EQ(rec2.MaxCommentLen(), 60);
  EXPECT_EQ(rec2.SortAware(), 0);
  int asked19 = 0;
  // All three askings must still offer Y, so neither Esc nor the refused X has changed the
  // default.
  for (const auto& a : s2.asked) if (a.prompt == Prompt(19)) { ++asked19; EXPECT_EQ(a.def, "Y"); }
  EXPECT_EQ(asked19, 3);
}

// Questions 17, 28 and 63 ask for the thing itself while their fields record its absence. Answer
// and offered default are both turned round: N at 17 stores NoFilesBak 1, and a stored 0 is
// offered as Y.
TEST(Questions, YesNoAndInvertedStoreTheirFlags) {
  InstallRecord rec = FactoryRecord(RecordOwner::kZrm);
  ScriptScreen s;
  AnswerEverything(s, 1);
  s.Answer(Prompt(3), {"N"});   // MakeBackups
  s.Answer(Prompt(17), {"N"});  // no FILES.BAK: NoFilesBak 1
  s.Answer(Prompt(28), {"Y"});  // NORMDUPE.LST wanted: NoNormDupeList 0
  s.Answer(Prompt(63), {"N"});  // no EMS: NoEms 1
  QuestionRow row(s);
  ASSERT_EQ(AskQuestions(Program::Zrm, rec, s, row), "");
  EXPECT_EQ(rec.MakeBackups(), 0);
  EXPECT_EQ(rec.NoFilesBak(), 1);
  EXPECT_EQ(rec.NoNormDupeList(), 0);
  EXPECT_EQ(rec.NoEms(), 1);
  for (const auto& a : s.asked) {
    if (a.prompt == Prompt(17)) {
      EXPECT_EQ(a.def, "Y");  // factory NoFilesBak 0 shows Y
    }
  }
}

TEST(Questions, CounterFormatRules) {
  {
    InstallRecord rec = FactoryRecord(RecordOwner::kZrt);
    ScriptScreen s;
    AnswerEverything(s, 1);
    // Forbidden characters, then pictures whose digits stand bare.
    s.Answer(Prompt(12), {"[@@.]", "<#-#>", "@", "###", " @@ ", std::string(kEsc), "(##)"});
    // An empty answer is refused here without a message, as the list of messages below has only
    // those of question 12.
    s.Answer(Prompt(13), {"", "("});
    s.Answer(Prompt(14), {")"});
    s.Answer(Prompt(15), {"2"});
    QuestionRow row(s);
    ASSERT_EQ(AskQuestions(Program::Zrt, rec, s, row), "");
    EXPECT_EQ(rec.CounterFormat(), "(##)");
    EXPECT_EQ(rec.CounterStart(), '(');
    EXPECT_EQ(rec.CounterEnd(), ')');
    EXPECT_EQ(rec.CounterSpaces(), 2);
    EXPECT_EQ(s.messages, (std::vector<std::string>{std::string(kBadCounterChar), std::string(kBadCounterChar),
                                                    std::string(kUnmarkedCounter), std::string(kUnmarkedCounter),
                                                    std::string(kUnmarkedCounter)}));
  }
  {
    InstallRecord rec = FactoryRecord(RecordOwner::kZrt);
    ScriptScreen s;
    AnswerEverything(s, 1);
    // An empty format turns the counter off: questions 13 to 15 are skipped, both delimiters
    // become 0xFF and the spaces 0.
    s.Answer(Prompt(12), {""});
    QuestionRow row(s);
    ASSERT_EQ(AskQuestions(Program::Zrt, rec, s, row), "");
    EXPECT_EQ(rec.CounterFormat(), "");
    EXPECT_EQ(rec.CounterStart(), 0xFF);
    EXPECT_EQ(rec.CounterEnd(), 0xFF);
    EXPECT_EQ(rec.CounterSpaces(), 0);
    const auto asked = AskedNumbers(s);
    EXPECT_FALSE(asked.count(13) || asked.count(14) || asked.count(15));
    EXPECT_TRUE(asked.count(16));
  }
}

TEST(Questions, ArchiveVersionAndAlienRules) {
  {  // No archives: the archive and version questions are skipped and cleared.
    InstallRecord rec = FactoryRecord(RecordOwner::kZrm);
    // Values are put in beforehand so that the test can see them cleared; a skipped question must
    // not leave an old action or path behind.
    rec.SetArchDupeAction(2);
    rec.SetArchDupePath("C:\\OLD\\");
    rec.SetVersDupeAction(1);
    ScriptScreen s;
    AnswerEverything(s, 1);
    s.Answer(Prompt(29), {"N"});
    QuestionRow row(s);
    ASSERT_EQ(AskQuestions(Program::Zrm, rec, s, row), "");
    EXPECT_EQ(rec.ArchDupeAction(), 0);
    EXPECT_EQ(rec.ArchDupePath(), "");
    EXPECT_EQ(rec.NoArchDupeList(), 1);
    EXPECT_EQ(rec.VersDupeAction(), 0);
    EXPECT_EQ(rec.NoVersDupeList(), 1);
    // The move-target prompt is shared by every action, so 32 and 37 are
    // told apart by counting it: only 27, 40, 43, 46 and 49 remain.
    const auto asked = AskedNumbers(s);
    for (int q : {31, 33, 34, 35, 36, 38}) EXPECT_FALSE(asked.count(q)) << q;
    int moves = 0;
    for (const auto& a : s.asked) moves += a.prompt == kMovePrompt;
    // Seven move questions less the two for archives and versions.
    EXPECT_EQ(moves, 5);
  }
  {  // No version control: 35 to 38 skipped, action and path cleared.
    InstallRecord rec = FactoryRecord(RecordOwner::kZrm);
    // Only the version questions depend on question 34, so the old action and path planted here
    // must go while the archive questions remain.
    rec.SetVersDupeAction(2);
    rec.SetVersDupePath("C:\\OLD\\");
    ScriptScreen s;
    AnswerEverything(s, 1);
    s.Answer(Prompt(34), {"N"});
    QuestionRow row(s);
    ASSERT_EQ(AskQuestions(Program::Zrm, rec, s, row), "");
    EXPECT_EQ(rec.VersionControl(), 0);
    EXPECT_EQ(rec.VersDupeAction(), 0);
    EXPECT_EQ(rec.VersDupePath(), "");
    EXPECT_FALSE(AskedNumbers(s).count(35));
  }
  struct ArcCase {
    std::string first, second;
    int type1, type2, no_list;
  };
  // A second type of 0 takes over the first, so 5 and 0 store 5 and 5. When both are 0 there is
  // nothing to list and the list itself is turned off.
  for (const auto& c : std::vector<ArcCase>{{"5", "0", 5, 5, 0}, {"0", "0", 0, 0, 1}, {"3", "8", 3, 8, 0}}) {
    SCOPED_TRACE(c.first + "/" + c.second);
    InstallRecord rec = FactoryRecord(RecordOwner::kZrm);
    ScriptScreen s;
    AnswerEverything(s, 1);
    s.Answer(Prompt(58), {c.first});
    s.Answer(Prompt(59), {c.second});
    QuestionRow row(s);
    ASSERT_EQ(AskQuestions(Program::Zrm, rec, s, row), "");
    EXPECT_EQ(rec.ArcType1(), c.type1);
    EXPECT_EQ(rec.ArcType2(), c.type2);
    EXPECT_EQ(rec.NoAlienArcList(), c.no_list);
  }
  {  // No ALIENARC.LST: both types 0, 58 and 59 skipped.
    InstallRecord rec = FactoryRecord(RecordOwner::kZrm);
    // Types that are not 0 show that skipping 58 and 59 also clears them.
    rec.SetArcType1(4);
    rec.SetArcType2(6);
    ScriptScreen s;
    AnswerEverything(s, 1);
    s.Answer(Prompt(57), {"N"});
    QuestionRow row(s);
    ASSERT_EQ(AskQuestions(Program::Zrm, rec, s, row), "");
    EXPECT_EQ(rec.NoAlienArcList(), 1);
    EXPECT_EQ(rec.ArcType1(), 0);
    EXPECT_EQ(rec.ArcType2(), 0);
    EXPECT_FALSE(AskedNumbers(s).count(58));
  }
}

TEST(Questions, DayCountsActionsAndTheActivityRow) {
  InstallRecord rec = FactoryRecord(RecordOwner::kZrm);
  ScriptScreen s;
  AnswerEverything(s, 1);
  s.Answer(Prompt(39), {"X", "D"});
  // 0 and 731 lie outside the allowed range. The editor turns them away itself and counts them in
  // refused, so no message is expected for them.
  s.Answer(Prompt(41), {"0", "731", "60"});  // refused by the editor's range
  s.Answer(Prompt(42), {"N"});
  s.Answer(Prompt(50), {"12"});
  // The day field has no prompt of its own, so its script is filed under the empty text.
  s.Answer("", {"14"});  // the day field of question 50
  // D is taken at question 39 but not here, so it is asked again and M is stored as 2.
  s.Answer(Prompt(51), {"D", "M"});
  QuestionRow row(s);
  ASSERT_EQ(AskQuestions(Program::Zrm, rec, s, row), "");
  EXPECT_EQ(rec.NoDnlAction(), 1);
  EXPECT_EQ(rec.NoDnlDays(), 60);
  EXPECT_EQ(rec.LongNoDnlAction(), 0);
  EXPECT_EQ(rec.ActivityDownloads(), 12);
  EXPECT_EQ(rec.ActivityDays(), 14);
  EXPECT_EQ(rec.ReturnAction(), 2);
  EXPECT_EQ(s.refused, 2);
  // Move targets only after M: 40 (after D) and 43 (after N) were not asked.
  int moves = 0;
  for (const auto& a : s.asked) if (a.prompt == kMovePrompt) ++moves;
  EXPECT_EQ(moves, 5);  // 27, 32, 37, 46, 49
  // The day count of 41 offers the stored -30 as 30.
  for (const auto& a : s.asked) {
    if (a.prompt == Prompt(41)) {
      EXPECT_EQ(a.def, "30");
    }
  }
  // Question 50: the day field at column 61 on the downloads' row.
  const test::Asked* first = nullptr;
  // Remembers the downloads field, which must come before the day field; the pointer stays good
  // because s.asked no longer grows.
  for (const auto& a : s.asked) {
    if (a.prompt == Prompt(50)) first = &a;
    if (a.prompt.empty()) {
      ASSERT_NE(first, nullptr);
      EXPECT_EQ(a.row, first->row);
      EXPECT_EQ(a.col, 61);
      EXPECT_EQ(a.def, "30");
    }
  }
  bool shown = false;
  // The stored days are drawn right-aligned in four columns before they can be edited, so they are
  // visible while the downloads are being entered.
  for (const auto& w : s.writes) shown |= w.col == 61 && w.text == "  30" && w.attr == 0x70;
  EXPECT_TRUE(shown);
}

TEST(Questions, ZrlTextsSecurityAndDateFormat) {
  InstallRecord rec = FactoryRecord(RecordOwner::kZrl);
  ScriptScreen s;
  AnswerEverything(s, 1);
  // An empty date format is refused, and a short one is filled with blanks to 8 characters.
  s.Answer(Prompt(69), {"", "dd.mm"});
  s.Answer(Prompt(70), {"", "GONE"});
  // Level 0 makes the text for low security pointless: question 72 is skipped and the stored text
  // emptied.
  s.Answer(Prompt(71), {"0"});
  QuestionRow row(s);
  ASSERT_EQ(AskQuestions(Program::Zrl, rec, s, row), "");
  EXPECT_EQ(rec.DateFormat(), "dd.mm   ");
  EXPECT_EQ(rec.MissingText(), "GONE");
  EXPECT_EQ(rec.MaxSecLevel(), 0);
  EXPECT_EQ(rec.LowSecText(), "");
  EXPECT_FALSE(AskedNumbers(s).count(72));
  // A format that is too long is cut to the same 8 characters.
  EXPECT_EQ(PadDateFormat("dd-mm-yyyy"), "dd-mm-yy");
}

TEST(Questions, LogRuleFollowsTheBbsType) {
  for (int type : {0, 1}) {
    InstallRecord rec = FactoryRecord(RecordOwner::kZrt);
    ScriptScreen s;
    AnswerEverything(s, type);
    QuestionRow row(s);
    ASSERT_EQ(AskQuestions(Program::Zrt, rec, s, row), "");
    // For these two types the number of lines happens to equal the type: none without a BBS, one
    // for QuickBBS, whose log is SYSTEM.LOG in the system directory.
    EXPECT_EQ(rec.LineCount(), type);
    EXPECT_EQ(rec.LogFile(1), type == 1 ? "C:\\BBS\\SYSTEM.LOG" : "");
    // The remaining names are emptied, unlike with type 2, where entries beyond the line count
    // keep their values.
    for (int n = 2; n <= 8; ++n) EXPECT_EQ(rec.LogFile(n), "");
  }
  // ZRL has no log questions: its log fields stay as they were.
  InstallRecord rec = FactoryRecord(RecordOwner::kZrl);
  ScriptScreen s;
  AnswerEverything(s, 1);
  QuestionRow row(s);
  ASSERT_EQ(AskQuestions(Program::Zrl, rec, s, row), "");
  EXPECT_EQ(rec.LogFile(1), "RA01.LOG");
}

// Key codes the chooser reacts to.
constexpr int kSpace = ' ';
constexpr int kEnter = 13;

TEST(Questions, BackgroundChooserCyclesTheEightBackgrounds) {
  InstallRecord rec = FactoryRecord(RecordOwner::kZrl);
  rec.SetBackColour(6);
  ScriptScreen s;
  AnswerEverything(s, 1);
  s.keys = {'x', kSpace, kSpace, kSpace, kEnter};  // 6 -> 7 -> 0 -> 1; 'x' ignored
  QuestionRow row(s);
  ASSERT_EQ(AskQuestions(Program::Zrl, rec, s, row), "");
  EXPECT_EQ(rec.BackColour(), 1);
  std::vector<std::pair<std::string, int>> names;
  // The foreground choosers write their names in the same column later on, so only the first four
  // belong to the background. The ignored 'x' causes no write; otherwise a name would appear
  // twice.
  for (const auto& w : s.writes)
    if (w.col == 54 && names.size() < 4) names.emplace_back(w.text, w.attr);
  ASSERT_EQ(names.size(), 4u);
  // Names are padded to 12 characters so that a short one covers a longer one before it. The
  // attribute is the colour's own number.
  EXPECT_EQ(names[0], (std::pair<std::string, int>{"Brown       ", 6}));
  EXPECT_EQ(names[1], (std::pair<std::string, int>{"LightGray   ", 7}));
  EXPECT_EQ(names[2], (std::pair<std::string, int>{"Black       ", 0}));
  EXPECT_EQ(names[3], (std::pair<std::string, int>{"Blue        ", 1}));
}

// At the bottom of the question area the hint's row scrolls the prompt up
// one line; the colour names and the blink question must follow the prompt,
// not land on the hint.
TEST(Questions, ChooserNamesStayOnThePromptRowWhenTheAreaScrolls) {
  InstallRecord rec = FactoryRecord(RecordOwner::kZrl);
  ScriptScreen s;
  AnswerEverything(s, 1);
  QuestionRow row(s);
  ASSERT_EQ(AskQuestions(Program::Zrl, rec, s, row), "");
  // Without a scroll the rows below would agree anyway and the test would show nothing.
  ASSERT_GT(s.scrolls, 0);
  int hint_row = 0;
  int checked = 0;
  for (const auto& w : s.writes) {
    // Every chooser writes its hint before its names, so the latest hint row is the one to measure
    // from.
    if (w.text == kColourHint) hint_row = w.row;
    if (w.col == 54 && hint_row != 0) {
      EXPECT_EQ(w.row, hint_row - 1) << w.text;
      ++checked;
    }
  }
  // One name for the background and one for each of the 17 colours.
  EXPECT_GE(checked, 18);
  for (const auto& a : s.asked) {
    if (a.prompt == "Blink: ") {
      // The hint has the last row, so the prompt and the blink question beside it are one above.
      EXPECT_EQ(a.row, QuestionRow::kLastRow - 1);
    }
  }
}

TEST(Questions, ForegroundChooserSkipsTheBackgroundAndKeepsBlink) {
  InstallRecord rec = FactoryRecord(RecordOwner::kZrl);
  rec.SetBackColour(1);
  // The low four bits are the foreground, here 14, the next three the background and bit 7 the
  // blinking.
  rec.SetColour(ColourRole::Error, 0x1E);   // yellow on blue: starts on yellow
  rec.SetColour(ColourRole::NewFiles, 0x80);   // black, blinking
  ScriptScreen s;
  AnswerEverything(s, 1);
  // Background: Enter keeps blue. Colour 0: Space twice: 14 -> 15 -> 0.
  // Colour 1: starts on 0, Space: 1 is the background, so 2.
  s.keys = {kEnter, kSpace, kSpace, kEnter, kSpace, kEnter};
  // Y answers the first colour. X and Esc are both asked again for the second, and N ends it.
  s.Answer("Blink: ", {"Y", "X", std::string(kEsc), "N"});
  QuestionRow row(s);
  ASSERT_EQ(AskQuestions(Program::Zrl, rec, s, row), "");
  // Background 1 gives 0x10, foreground 0 adds nothing and blinking adds 128, together 0x90.
  EXPECT_EQ(rec.Colour(ColourRole::Error), 0x10 + 0 + 128);
  EXPECT_EQ(rec.Colour(ColourRole::NewFiles), 0x10 + 2);
  // The rest keep their foregrounds on the new background.
  EXPECT_EQ(rec.Colour(ColourRole::AreaSeparators), 0x1A);
  std::vector<const test::Asked*> blinks;
  for (const auto& a : s.asked) if (a.prompt == "Blink: ") blinks.push_back(&a);
  // Four askings for the first two colours, one and three, and one for each of the other 15.
  ASSERT_EQ(blinks.size(), 4u + 15u);
  // The name takes columns 54 to 65, and one blank separates it from the question at 67.
  EXPECT_EQ(blinks[0]->col, 67);
  EXPECT_EQ(blinks[0]->def, "N");
  EXPECT_EQ(blinks[1]->def, "Y");  // colour 1 had bit 7
  // The labels are padded to 49 and carry ": ".
  EXPECT_EQ(ColourLabel(0), std::string("Color for error messages") + std::string(25, ' ') + ": ");
  bool name_attr = false;
  for (const auto& w : s.writes) name_attr |= w.col == 54 && w.text == "Yellow      " && w.attr == 0x1E;
  EXPECT_TRUE(name_attr);
}

// The explanation leaves an empty line before its first and fifth lines;
// a question with a gap leaves one before it, the others follow directly.
TEST(Questions, ExplanationAndQuestionRows) {
  InstallRecord rec = FactoryRecord(RecordOwner::kZrl);
  ScriptScreen s;
  AnswerEverything(s, 1);
  QuestionRow row(s);
  ASSERT_EQ(AskQuestions(Program::Zrl, rec, s, row), "");
  std::vector<int> explanation;
  for (std::size_t i = 0; i < 7; ++i) explanation.push_back(s.writes.at(i).row);
  EXPECT_EQ(explanation, (std::vector<int>{7, 8, 9, 10, 12, 13, 14}));
  // Finds only the first asking, since a refused answer repeats the prompt. For a prompt that was
  // never asked it gives 0, which is no row of the question area.
  auto first_row = [&](const std::string& prompt) {
    for (const auto& a : s.asked)
      if (a.prompt == prompt) return a.row;
    return 0;
  };
  // The explanation ends on row 14, row 15 is the gap.
  EXPECT_EQ(first_row(Prompt(1)), 16);  // gap
  EXPECT_EQ(first_row(kSysQuick), 18);  // gap
  EXPECT_EQ(first_row(Prompt(4)), 19);  // no gap
  EXPECT_EQ(first_row(Prompt(6)), 20);  // no gap, the last row
  EXPECT_EQ(first_row(Prompt(7)), 20);  // scrolled
  for (const auto& a : s.asked) {
    EXPECT_GE(a.row, QuestionRow::kFirstRow + 1);
    EXPECT_LE(a.row, QuestionRow::kLastRow);
  }
}

TEST(Questions, RowsScrollAtTheBottomOfTheQuestionArea) {
  ScriptScreen s;
  QuestionRow row(s);
  EXPECT_EQ(row.Next(0), 5);
  EXPECT_EQ(row.Next(2), 7);
  EXPECT_EQ(row.Next(13), 20);
  EXPECT_EQ(s.scrolls, 0);
  // From row 20 two more rows would be 22, beyond the end, so the area scrolls twice and the row
  // stays 20.
  EXPECT_EQ(row.Next(2), 20);
  EXPECT_EQ(s.scrolls, 2);
}

TEST(Questions, AnswerChecks) {
  EXPECT_TRUE(HasDriveLetter("C:\\"));
  // The backslash behind the colon is required as well, so a bare "C:" is no full path.
  EXPECT_FALSE(HasDriveLetter("C:"));
  EXPECT_FALSE(HasDriveLetter("\\BBS\\X"));
  EXPECT_EQ(WithBackslash("C:\\BBS"), "C:\\BBS\\");
  EXPECT_EQ(WithBackslash("C:\\BBS\\"), "C:\\BBS\\");
  // "D:" means the current directory of that drive, and a backslash would turn it into the root.
  // An empty path stays empty for a similar reason.
  EXPECT_EQ(WithBackslash("D:"), "D:");
  EXPECT_EQ(WithBackslash(""), "");
  for (const char* bad : {"*", "$", "-", "+", ",", "."}) EXPECT_FALSE(CounterFormatValid(bad)) << bad;
  EXPECT_TRUE(CounterFormatValid("[@@]"));
  // The empty format is valid because it is the way to turn the counter off.
  EXPECT_TRUE(CounterFormatValid(""));
}

}  // namespace
}  // namespace zr::installer
