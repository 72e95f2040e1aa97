// Tones and delays. The host has no PC speaker: a tone rings the
// terminal's bell and takes its duration through the clock. Without a
// display (no terminal) tones and delays take no time.
#pragma once

#include <cstdint>

namespace zr {

// Rings the bell for a tone of hz for ms milliseconds.
void Tone(int hz, std::int64_t ms);
// Waits ms milliseconds with the screen shown.
void Delay(std::int64_t ms);

// 1500 Hz for 300 ms.
void HighBeep();
// 200 Hz for 300 ms.
void LowBeep();

}  // namespace zr
