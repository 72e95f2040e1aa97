// The usage texts of the six programs and the answer to a help switch
// (--help, -h, -? or /?): the text on standard output and exit code 0,
// before the program touches a screen or a file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zr {

enum class UsageProgram { kZrl, kZrt, kZrs, kZrn, kZrk, kZrb };

// The exit code of a program that refuses its arguments.
inline constexpr int kUsageRefusedExit = 16;

// True for --help, -h, -? and /? (any case of the letter).
bool IsHelpSwitch(std::string_view arg);

// The program's usage text, lines ended by '\n'; its first line names the
// program and what it does.
std::string_view UsageText(UsageProgram program);

// A help switch anywhere among the arguments: the usage text on standard
// output, exit code 0. A program that takes no arguments (takes_arguments
// false) given any other argument: the usage text on standard error, exit
// code 16. Otherwise nullopt, and the program runs.
std::optional<int> AnswerUsage(UsageProgram program, const std::vector<std::string>& args, bool takes_arguments);

}  // namespace zr
