// Length-prefixed strings of a fixed maximum (string[N]: one length byte,
// then N character bytes) as they stand in the suite's records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zr {

// Reads string[max] at offset; a length byte above max reads as max.
std::string GetPString(std::span<const std::uint8_t> rec, std::size_t offset, std::size_t max);

// Writes s, cut to max, as string[max] at offset. Bytes after the new
// length keep what they held.
void PutPString(std::span<std::uint8_t> rec, std::size_t offset, std::size_t max, std::string_view s);

}  // namespace zr
