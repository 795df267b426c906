#include "platform/win32_clock.h"

#include <windows.h>

namespace qvsum {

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

}  // namespace qvsum
