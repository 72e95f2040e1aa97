// Number editors: the line editor with a digit filter and a range check.
#include "platform/number_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/screen.h"

namespace zr {
namespace {

// Whole numbers beyond this are out of every 16-bit range anyway; the cap
// keeps the accumulation from overflowing on a long field.
constexpr long kParseCap = 1000000;

// The sign counts only in first place and only when allow_sign is set; "12-3" gives nullopt, as do
// an empty text and a lone "-". A long run of digits saturates instead of failing, so the caller's
// range check is what refuses it.
std::optional<long> ParseWhole(std::string_view s, bool allow_sign) {
  bool negative = false;
  if (allow_sign && !s.empty() && s[0] == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    // Capped at each digit, not once at the end: "12345678" reaches 1234567, becomes 1000000, and
    // stays there after the 8.
    v = std::min(v * 10 + (c - '0'), kParseCap);
  }
  return negative ? -v : v;
}

// The scan settles the form before strtod sees the text: one leading minus, at most one dot, at
// least one digit. So ".5" and "5." pass, while "-", "." and "1.2.3" give nullopt.
std::optional<double> ParseReal(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && s[i] == '-') ++i;
  int digits = 0, dots = 0;
  for (std::size_t j = i; j < s.size(); ++j) {
    if (s[j] >= '0' && s[j] <= '9')
      ++digits;
    else if (s[j] == '.' && dots == 0)
      ++dots;
    else
      return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  return std::strtod(std::string(s).c_str(), nullptr);
}

// A callback replaces the bell, and standard error is used only when there is neither callback nor
// display.
void Refuse(const EditOptions& opts, const std::string& message) {
  if (opts.on_refused) {
    opts.on_refused(message);
  } else if (Display* d = AttachedDisplay()) {
    d->Bell();
  } else {
    // Nobody sees the screen: a scripted run learns why its answer was
    // asked again.
    const std::string line = message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
}

// Runs the edit until parse_ok accepts the text or Esc ends it.
template <typename T, typename Parse>
NumberResult<T> EditNumber(std::string_view prompt, int row, int col, int width,
                           std::uint8_t prompt_attr, std::uint8_t field_attr,
                           const std::string& default_text, T default_value,
                           std::string_view allowed, const std::string& refusal, Parse parse) {
  // A copy, so the digit filter and width set here never reach the program's shared options; its
  // on_refused is kept for Refuse.
  EditOptions opts = TheEditOptions();
  opts.allowed_chars = std::string(allowed);
  opts.force_upper = false;
  opts.trim_blanks = true;
  opts.visible_width = width;
  // A default wider than the field (a record patched by hand) is kept whole
  // and scrolls, rather than being cut into another number.
  const int max_len = std::max(width, static_cast<int>(default_text.size()));
  std::string text = default_text;
  for (;;) {
    EditResult r = ReadString(prompt, row, col, max_len, prompt_attr, field_attr, text, opts);
    // default_value, not r.text: after a refusal the edit's own default is the refused answer. It
    // comes back as passed in, with no range check.
    if (r.escaped) return NumberResult<T>{default_value, true};
    // parse returns nullopt both for a malformed text and for a value out of range, so the two
    // share one refusal message.
    if (std::optional<T> v = parse(r.text)) return NumberResult<T>{*v, false};
    Refuse(opts, refusal);
    text = r.text;  // the operator corrects the refused answer
  }
}

}  // namespace

std::string RangeMessage(std::string_view low, std::string_view high) {
  return "Enter a number from " + std::string(low) + " to " + std::string(high);
}

std::string FormatReal(double v, int decimals) {
  char buf[64];
  // With 2 decimals, 3.0 becomes "3.00".
  std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 10), v);
  return buf;
}

NumberResult<std::uint16_t> ReadWord(std::string_view prompt, int row, int col, int width,
                                     std::uint8_t prompt_attr, std::uint8_t field_attr,
                                     std::uint16_t low, std::uint16_t high,
                                     std::uint16_t default_value) {
  return EditNumber<std::uint16_t>(
      prompt, row, col, width, prompt_attr, field_attr, std::to_string(default_value),
      default_value, "0123456789", RangeMessage(std::to_string(low), std::to_string(high)),
      [&](const std::string& t) -> std::optional<std::uint16_t> {
        auto v = ParseWhole(t, false);
        // Compared as long before the cast narrows it: 65541 cast first would wrap to 5 and could
        // pass.
        if (!v || *v < low || *v > high) return std::nullopt;
        return static_cast<std::uint16_t>(*v);
      });
}

NumberResult<std::int16_t> ReadInteger(std::string_view prompt, int row, int col, int width,
                                       std::uint8_t prompt_attr, std::uint8_t field_attr,
                                       std::int16_t low, std::int16_t high,
                                       std::int16_t default_value) {
  return EditNumber<std::int16_t>(
      prompt, row, col, width, prompt_attr, field_attr, std::to_string(default_value),
      default_value, "-0123456789", RangeMessage(std::to_string(low), std::to_string(high)),
      [&](const std::string& t) -> std::optional<std::int16_t> {
        // The filter lets a minus be typed anywhere in the field; ParseWhole refuses it past the
        // first place.
        auto v = ParseWhole(t, true);
        if (!v || *v < low || *v > high) return std::nullopt;
        return static_cast<std::int16_t>(*v);
      });
}

NumberResult<double> ReadReal(std::string_view prompt, int row, int col, int width,
                              int decimals, std::uint8_t prompt_attr, std::uint8_t field_attr,
                              double low, double high, double default_value) {
  // The same clamp as in FormatReal, so the rounding below matches the decimals shown.
  decimals = std::clamp(decimals, 0, 10);
  const double scale = std::pow(10.0, decimals);
  // A thousandth of half a step in the last place: with 2 decimals 0.000005. It absorbs binary
  // fraction error at the bounds without letting the next step in.
  const double slack = 0.5 / scale / 1000.0;
  return EditNumber<double>(
      prompt, row, col, width, prompt_attr, field_attr, FormatReal(default_value, decimals),
      default_value, "-.0123456789",
      RangeMessage(FormatReal(low, decimals), FormatReal(high, decimals)),
      [&](const std::string& t) -> std::optional<double> {
        auto v = ParseReal(t);
        if (!v) return std::nullopt;
        // Rounded before the range check: with 2 decimals and a high of 10, 10.004 becomes 10.00
        // and is accepted, 10.006 becomes 10.01 and is refused.
        const double rounded = std::round(*v * scale) / scale;
        if (rounded < low - slack || rounded > high + slack) return std::nullopt;
        return rounded;
      });
}

}  // namespace zr
