// The installer's 75 questions: which program each one is for, its prompt,
// its kind and its checks, and the rules that tie answers together. They run
// once, in order, between reading a program's record and writing it back;
// every answer goes straight into the record buffer, so a later question sees
// an earlier answer.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "installer/question_screen.h"

namespace zr {
class InstallRecord;
}

namespace zr::installer {

// The installer's choice 1 to 3; a question's program set is a mask of them.
enum class Program : int { Zrm = 1, Zrt = 2, Zrl = 3 };
inline constexpr unsigned ProgramBit(Program p) { return 1u << static_cast<int>(p); }
inline constexpr unsigned kM = ProgramBit(Program::Zrm);
inline constexpr unsigned kT = ProgramBit(Program::Zrt);
inline constexpr unsigned kL = ProgramBit(Program::Zrl);

enum class QuestionKind : std::uint8_t {
  BbsType,         // the board type 0..2 after the explanation screen; Escape ends the run
  SystemDir,       // directory with the board's configuration file
  YesNo,           // Y stores 1
  YesNoInverted,   // Y stores 0
  Action,          // N / D / M store 0 / 1 / 2
  ReturnAction,    // N / M store 0 / 2
  Directory,       // drive letter, must exist, stored with a backslash
  MoveTarget,      // only after the action 2, must exist, no drive needed
  FileOrNone,      // NONE stores empty, else drive letter and must exist
  AreaFile,        // existing file, or SystemDir + FILES.RA for Remote Access
  LogFiles,        // line count, then the log files (Remote Access) under one prompt
  Number,          // number editor, width and range from the table
  DayCount,        // 1..730 days, stored negated
  Text,            // text of a length, never empty
  CounterFormat,   // may be empty, no * $ - + , .
  CounterChar,     // the counter's start or end character
  Real,            // the version percentage
  ActivityPair,    // downloads and days on one row
  VirtualFile,     // NONE or an existing file, asked again silently
  AlienArcList,    // inverted yes/no that clears the archive types
  ArcType,         // an archive type, the first after the archive type screen
  DateFormat,      // cut and padded to 8
  BackColour,      // background chooser
  Colours,         // the 17 foreground choosers
};

// One question as the table holds it.
struct QuestionInfo {
  int number;
  unsigned programs;  // kM | kT | kL
  bool gap;           // NextRow(2) instead of NextRow(1)
  QuestionKind kind;
  std::string_view prompt;  // 51 characters; empty where the prompt is built
};

// The table, in the order asked.
std::span<const QuestionInfo> QuestionTable();

// True when a question is for the program.
inline bool AskedFor(const QuestionInfo& q, Program p) { return (q.programs & ProgramBit(p)) != 0; }

// Asks every question of the program's set in order. Returns the text that
// ends the installer ("Installation terminated", "Remote Access FILES.RA not
// present !"), or empty when all questions are done.
std::string AskQuestions(Program program, InstallRecord& rec, QuestionScreen& screen, QuestionRow& row);

// The tying rules, each applied where its question is answered.
void ApplyLogRule(InstallRecord& rec);           // BbsType 0 and 1
void ApplyNoCounterRule(InstallRecord& rec);     // empty CounterFormat
void ApplyNoArchivesRule(InstallRecord& rec);    // ProcessArchives 0
void ApplyNoVersionRule(InstallRecord& rec);     // VersionControl 0
void ApplyArcTypeRule(InstallRecord& rec);       // after ArcType2
void ApplyNoAlienListRule(InstallRecord& rec);   // NoAlienArcList 1
void ApplyNoSecLevelRule(InstallRecord& rec);    // MaxSecLevel 0

// Checks of single answers, shared with the tests.
bool HasDriveLetter(std::string_view path);               // 3+ characters, colon second
bool CounterFormatValid(std::string_view format);          // none of * $ - + , .
std::string PadDateFormat(std::string_view answer);        // cut and padded to 8

// The 16 colour names, padded to 12 characters.
std::string ColourName(int index);
// The 17 labels of the foreground chooser, padded to 49 characters plus ": ".
std::string ColourLabel(int index);

// Messages of the checks.
inline constexpr std::string_view kNoDrive = "No drive or path supplied";
inline constexpr std::string_view kPathNotFound = "Path not found";
inline constexpr std::string_view kNotQuickBbs = "Path not found or not the QuickBBS directory";
inline constexpr std::string_view kNotRemoteAccess = "Path not found or not the Remote Access directory";
inline constexpr std::string_view kFileNotFound = "File not found";
inline constexpr std::string_view kBadCounterChar = "Invalid char in string (*/$/-/+/,/.)";
// A picture whose digits stand bare would read a description's own leading
// number as the count.
inline constexpr std::string_view kUnmarkedCounter = "Bare digits can't tell a count from text: use e.g. [@@]";
inline constexpr std::string_view kNoFilesRa = "Remote Access FILES.RA not present !";
inline constexpr std::string_view kTerminated = "Installation terminated";
inline constexpr std::string_view kColourHint = "Use [SPACE] to scroll colors, [ENTER] to select  !";

}  // namespace zr::installer
