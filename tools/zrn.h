// ZRN, the menu installer: rewrites the QuickBBS menu files (*.MNU) of the
// current directory so that the chosen file listing and file search entries
// start ZRL, keeping the previous version of each changed file as NAME.BAK.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zr::zrn {

inline constexpr std::string_view kTitle = "ZRN V 1.53      Installation of ZRL in *.MNU files        ";
inline constexpr std::string_view kPathPrompt = "Path where ZRL.EXE is found                                  : ";
inline constexpr std::string_view kWarning1 = "WARNING: If a certain type is already replaced with ZRL, you must enter";
inline constexpr std::string_view kWarning2 = "         NOT to that question, otherwise your you get garbage in your  ";
inline constexpr std::string_view kWarning3 = "         *.MNU files !!!!!!                                            ";
inline constexpr std::string_view kListPrompt = "Change LIST files          (type 31)                   [Y/N] : ";
inline constexpr std::string_view kNewPrompt = "Change NEW-FILES           (type 37)                   [Y/N] : ";
inline constexpr std::string_view kSearchPrompt = "Change FILE/KEYWORD search (type 35 & Type 36)         [Y/N] : ";
inline constexpr std::string_view kCombinedPrompt = "Make 35/36 both combined search or single              [C/S] : ";
inline constexpr std::string_view kAgainPrompt = "Want to change something ?                             [Y/N] : ";
inline constexpr std::string_view kEndedNormal = "ZRN ended normal !";
inline constexpr std::string_view kTooManyMenus = "More than 4500 menus available";

// The most menu files one run handles.
inline constexpr std::size_t kMaxMenus = 4500;

// Exit codes: 0 after the normal end, 16 after an error.
inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 16;

// Runs ZRN; returns the exit code. It takes no arguments: a help switch
// prints the usage text (exit 0), any other argument is refused (exit 16).
int Run(const std::vector<std::string>& args);
// The same with another limit on the menu files of one run, so that tests
// reach the limit without thousands of files.
int Run(const std::vector<std::string>& args, std::size_t max_menus);

}  // namespace zr::zrn
