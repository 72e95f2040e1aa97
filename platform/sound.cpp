// Tones as the terminal's bell, and delays through the clock.
#include "platform/sound.h"

#include "platform/clock.h"
#include "platform/screen.h"

namespace zr {
namespace {

constexpr int kHighBeepHz = 1500;
constexpr int kLowBeepHz = 200;
constexpr std::int64_t kBeepMs = 300;

}  // namespace

void Tone(int /*hz*/, std::int64_t ms) {
  // A terminal has one bell and no pitch; the tone's length still counts.
  Display* d = AttachedDisplay();
  if (d == nullptr) return;
  UpdateDisplay();
  d->Bell();
  TheClock().SleepMs(ms);
}

void Delay(std::int64_t ms) {
  if (!HaveDisplay() || ms <= 0) return;
  UpdateDisplay();
  TheClock().SleepMs(ms);
}

void HighBeep() { Tone(kHighBeepHz, kBeepMs); }
void LowBeep() { Tone(kLowBeepHz, kBeepMs); }

}  // namespace zr
