#include <windows.h>

#include "platform/port.h"

namespace qvsum {
namespace {

// Clock on the performance counter and the local time.
class Win32Clock final : public Clock {
 public:
  std::int64_t monotonicNanos() override;
  void sleepUntil(std::int64_t deadline) override;
  LocalTime localTime() override;
};

}  // namespace

std::int64_t Win32Clock::monotonicNanos() {
  static const std::int64_t frequency = [] {
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    return static_cast<std::int64_t>(value.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  std::int64_t ticks = now.QuadPart;
  // In two parts, so that a counter of many days does not overflow.
  return ticks / frequency * 1'000'000'000 + ticks % frequency * 1'000'000'000 / frequency;
}

// Sleep counts in milliseconds and may wake early or late: it is asked
// again until the deadline has passed.
void Win32Clock::sleepUntil(std::int64_t deadline) {
  for (;;) {
    std::int64_t left = deadline - monotonicNanos();
    if (left <= 0) return;
    Sleep(static_cast<DWORD>((left + 999'999) / 1'000'000));
  }
}

LocalTime Win32Clock::localTime() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  LocalTime result;
  result.year = now.wYear;
  result.month = now.wMonth;
  result.day = now.wDay;
  result.hour = now.wHour;
  result.minute = now.wMinute;
  result.second = now.wSecond;
  result.hundredths = now.wMilliseconds / 10;
  return result;
}

std::unique_ptr<Clock> makeSystemClock() { return std::make_unique<Win32Clock>(); }

}  // namespace qvsum
