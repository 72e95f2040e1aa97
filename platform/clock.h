// The one clock of the suite. Every wait, delay, sound duration and time-out
// goes through it, so tests can run them in virtual time.
#pragma once

#include <cstdint>
#include <ctime>

namespace zr {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds on a monotonic scale (for time-outs and delays).
  virtual std::int64_t MonotonicMs() = 0;
  // Wall-clock time (for dates: today's date, file dates, the door's new-file test).
  virtual std::time_t Now() = 0;
  // Waits ms milliseconds (a virtual clock just advances).
  virtual void SleepMs(std::int64_t ms) = 0;
};

// The real clock (steady_clock, time(), nanosleep).
Clock& SystemClock();

// A clock that only moves when told to: SleepMs advances it at once.
class VirtualClock : public Clock {
 public:
  explicit VirtualClock(std::time_t start = 0) : wall_(start) {}
  std::int64_t MonotonicMs() override { return mono_ms_; }
  std::time_t Now() override { return wall_ + static_cast<std::time_t>(mono_ms_ / 1000); }
  void SleepMs(std::int64_t ms) override { if (ms > 0) mono_ms_ += ms; }
  void Advance(std::int64_t ms) { SleepMs(ms); }
  // Sets the wall clock to t from now on; the monotonic scale goes on.
  void SetNow(std::time_t t) { wall_ = t - static_cast<std::time_t>(mono_ms_ / 1000); }
  std::int64_t slept_ms() const { return mono_ms_; }

 private:
  std::time_t wall_;
  std::int64_t mono_ms_ = 0;
};

// The clock in force (the system clock unless a test installed another).
Clock& TheClock();
// Installs c as the clock in force; nullptr restores the system clock.
void SetClock(Clock* c);

}  // namespace zr
