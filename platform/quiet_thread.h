// Helper threads that take no signals: SIGINT, SIGTERM, SIGHUP and the
// rest stay with the thread that started them (the main thread), whose
// handlers end the program cleanly. Only a fault of the thread's own
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL) reaches its handler there.
//
// Usage:
//   std::optional<std::thread> t = StartQuietThread([this] { Run(); });
//   if (!t) ...;  // no thread to be had: do the work here
//   t->detach();  // or keep it and join it
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <thread>

namespace zr {

// A new thread running body with every signal but those faults blocked; nullopt when none can
// be made (a process limit, no memory for it). The caller's own signal mask
// is the same afterwards, whichever way it goes.
std::optional<std::thread> StartQuietThread(std::function<void()> body);

// The processors this process may run on (its affinity, as taskset or a
// container sets it), at least one: what sizes its helper threads.
std::size_t UsableProcessors();

}  // namespace zr
