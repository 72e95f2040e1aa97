// The installer's flow for choices 1 to 3: find the program's executable on
// the DOS path, locate its installation record by the marker, offer an old
// copy file as starting values, ask the questions, set the marker again and
// write the record back in place with the file's date set to today. Nothing
// is written before all questions are done.
#pragma once

#include <string>
#include <string_view>

#include "installer/question_screen.h"
#include "installer/questions.h"

namespace zr {
class InstallRecord;
enum class RecordOwner : char;
}

namespace zr::installer {

// "ZRM.EXE", "ZRT.EXE" or "ZRL.EXE".
std::string ExecutableName(Program p);
// The owner whose marker begins the program's record.
RecordOwner OwnerOf(Program p);
// The copy file's name: the extension replaced by CFG.
std::string CopyFileName(std::string_view exe_name);

// Looks for the copy file of the program and, when the operator agrees,
// lays it over the record. Returns the text that ends the installer, or
// empty.
std::string LoadOldConfig(std::string_view exe_name, InstallRecord& rec, QuestionScreen& screen,
                          QuestionRow& row);

// Installs one program; every way ends through ErrorExit.
[[noreturn]] void InstallProgram(Program p, QuestionScreen& screen, QuestionRow& row);

// The screen frame: title box, question box, message box.
void DrawInstallerFrame();

// The choice 1 to 4 (Escape asks again).
int AskChoice(QuestionScreen& screen, QuestionRow& row);

// Messages of the flow.
inline constexpr std::string_view kNotOnPath = " not found on DOS path";
inline constexpr std::string_view kOpenError = "I/O error while opening ";
inline constexpr std::string_view kReadError = "I/O error while reading ";
inline constexpr std::string_view kWriteError = "I/O error while writing ";
inline constexpr std::string_view kCloseError = "I/O error while closing ";
inline constexpr std::string_view kOldRelease = " is not release > 1.54 !";
inline constexpr std::string_view kCfgOpenError = "Unable to open CFG-file";
inline constexpr std::string_view kCfgReadError = "Unable to read CFG-file";
inline constexpr std::string_view kOutsidePrompt = "Patch this copy outside the current directory  [Y/N] : ";
inline constexpr std::string_view kNotPatched = " not patched";
inline constexpr std::string_view kPatchedLabel = "Patched : ";

// True when the host file lies in the current directory.
bool InCurrentDir(const std::string& host_path);

}  // namespace zr::installer
