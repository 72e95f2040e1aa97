// The screen pieces ZRN and ZRK share: the framed banner at the top and the
// questions asked through the line editor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/message_line.h"
#include "platform/pc_colour.h"

namespace zr::tools {

// Attributes of the two tools' screens.
inline constexpr std::uint8_t kBannerAttr = Attr(PcColour::Cyan);  // frame and shades
inline constexpr std::uint8_t kTitleAttr = Attr(PcColour::LightCyan);  // title
inline constexpr std::uint8_t kPromptAttr = Attr(PcColour::LightGray);  // question text
inline constexpr std::uint8_t kInputAttr = Attr(PcColour::White);  // typed answer

// Clears the screen, frames rows 1 to 4 of the full width, writes the shade
// strips at columns 2 and 71 of rows 2 and 3, and the title at row 2,
// column 12.
void DrawToolBanner(std::string_view title);

// Sets the line editor as both tools use it: typed letters in upper case,
// surrounding blanks removed.
void SetToolEditOptions();

// Asks prompt at row, column 1 for up to 79 characters of which 20 show at
// a time, until the answer is not empty.
std::string AskPath(std::string_view prompt, int row);

// Asks prompt at row, column 1 for one character until the answer is one of
// choices (upper case); returns it.
char AskChoice(std::string_view prompt, int row, std::string_view choices);

// Writes text at the cursor in the current colour, as Screen::Write and
// WriteLn do; without a terminal the same text also goes to standard output
// (CP437 as UTF-8, a line end at each WriteLn), so a sysop running the tool
// from a script sees what it did.
void ToolWrite(std::string_view text);
void ToolWriteLn(std::string_view text = {});

// Writes text on a line of its own below the cursor in light red with the
// high beep; without a terminal also to standard error, where a log sees it.
void ShowToolError(std::string_view text);

}  // namespace zr::tools
