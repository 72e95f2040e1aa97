// ZRB, the area reference reset: clears SecondAreaNumber in every file entry
// of ZRM_BASE.DAT in the current directory, header record left alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zr::zrb {

inline constexpr std::string_view kFileName = "ZRM_BASE.DAT";
inline constexpr std::string_view kNotFound = "ZRM_BASE.DAT not found";
inline constexpr std::string_view kReadError = "ZRM_BASE.DAT read  error";
inline constexpr std::string_view kWriteError = "ZRM_BASE.DAT write error";

// Exit codes: 0 after a complete run or when there is nothing to do, 16
// after an error.
inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 16;

// Runs ZRB; returns the exit code. It takes no arguments: a help switch
// prints the usage text (exit 0), any other argument is refused (exit 16).
int Run(const std::vector<std::string>& args);

}  // namespace zr::zrb
