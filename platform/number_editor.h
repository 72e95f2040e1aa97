// Number editors over the line editor: 16-bit unsigned and signed whole
// numbers and the 6-byte real with a number of decimals. Each takes the
// layout arguments of ReadString, the field width and the lowest and
// highest accepted value; a value outside the range (or not a number) is
// refused with a message and the edit goes on, so only accepted values are
// returned. Esc ends the edit and is reported; the value is then the
// default.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/line_editor.h"

namespace zr {

template <typename T>
struct NumberResult {
  T value{};
  bool escaped = false;
};

NumberResult<std::uint16_t> ReadWord(std::string_view prompt, int row, int col, int width,
                                     std::uint8_t prompt_attr, std::uint8_t field_attr,
                                     std::uint16_t low, std::uint16_t high,
                                     std::uint16_t default_value);

NumberResult<std::int16_t> ReadInteger(std::string_view prompt, int row, int col, int width,
                                       std::uint8_t prompt_attr, std::uint8_t field_attr,
                                       std::int16_t low, std::int16_t high,
                                       std::int16_t default_value);

// The value comes back rounded to decimals places.
NumberResult<double> ReadReal(std::string_view prompt, int row, int col, int width,
                              int decimals, std::uint8_t prompt_attr, std::uint8_t field_attr,
                              double low, double high, double default_value);

// The refusal message of the number editors, e.g. "Enter a number from 1 to 4".
std::string RangeMessage(std::string_view low, std::string_view high);

// A real as the editor shows it: fixed point with decimals places.
std::string FormatReal(double v, int decimals);

}  // namespace zr
