// ZRK, the area path converter: turns ZRM_PATH.OLD (1000-byte records of
// releases before 1.50) into a new ZRM_PATH.DAT of 1500-byte records, in the
// same order, so area numbers stay the same.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zr::zrk {

inline constexpr std::string_view kTitle = "ZRK V 1.53      Convert <1.50 ZRM.PTH to 1.50up release   ";
inline constexpr std::string_view kPathPrompt = "Enter the path ZRM stores it databases  : ";
inline constexpr std::string_view kOldNotFound = "ZRM_PATH.OLD not found";
inline constexpr std::string_view kCannotCreate = "Unable to open new ZRM_PATH.DAT";
inline constexpr std::string_view kReadError = "Unable to read old ZRM_PATH.OLD";
inline constexpr std::string_view kWriteError = "Unable to write ZRM_PATH.DAT";
inline constexpr std::string_view kConvertedPrefix = "Converted : ";
inline constexpr std::string_view kEndedNormal = "ZRK ended normal !";

// Exit codes: 0 after the normal end, 16 after an error.
inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 16;

// Runs ZRK; returns the exit code. It takes no arguments: a help switch
// prints the usage text (exit 0), any other argument is refused (exit 16).
int Run(const std::vector<std::string>& args);

}  // namespace zr::zrk
