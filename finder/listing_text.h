// Texts from the areas as they reach the caller: file and member names,
// comments from FILES.BBS (often an uploader's own description) and sizes,
// made safe for the caller's terminal and fitted to the listing's columns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zr::finder {

// A name as it may reach the caller's terminal: control codes (below 32,
// and DEL) are shown as '_' so that none of them can act as a terminal
// command. CP437 letters and graphics from 128 up stay.
std::string HarmlessName(std::string_view name);
// HarmlessName of the name's first `width` characters, filled with blanks
// to `width`, appended to out: the name column of a listing line.
void AppendNameColumn(std::string& out, std::string_view name, std::size_t width);

// A comment as it may reach the caller's terminal: colour sequences
// (ESC [ digits and semicolons m) pass when the caller takes colour and are
// left out otherwise; a tab becomes a blank; every other control code
// (ESC that starts anything else, OSC, BEL, BS, CR, ...) is shown as '_'.
std::string HarmlessComment(std::string_view comment, bool colour);

// A size that fits `width` places: in bytes when the number fits, else in
// kibibytes, mebibytes or gibibytes (rounded up) with K, M or G after it,
// so that the columns after it stay where they are.
std::string FitSize(std::uint64_t size, std::size_t width);
// FitSize right-aligned in `width` blanks, appended to out: the size column.
void AppendSizeColumn(std::string& out, std::uint64_t size, std::size_t width);

}  // namespace zr::finder
