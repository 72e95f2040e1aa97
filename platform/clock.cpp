// The system clock and the switch that lets tests install a virtual one.
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace zr {
namespace {

class RealClock : public Clock {
 public:
  std::int64_t MonotonicMs() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
  std::time_t Now() override { return std::time(nullptr); }
  void SleepMs(std::int64_t ms) override {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
};

Clock* g_clock = nullptr;

}  // namespace

Clock& SystemClock() {
  static RealClock clock;
  return clock;
}

Clock& TheClock() { return g_clock != nullptr ? *g_clock : SystemClock(); }

void SetClock(Clock* c) { g_clock = c; }

}  // namespace zr
