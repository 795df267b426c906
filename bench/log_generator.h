// A deterministic generator of tosser-like activity logs for measurements:
// CR LF lines, area names with a skewed (Zipf-like) frequency, about a third
// toss lines ("Processing Message in NAME", some with leading blanks), about
// a quarter scan lines ("Scanning NAME.MSG..."), now and then a scan of the
// message base, and other activity lines in between. The same seed and
// options always give the same bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qvsum::bench {

struct LogShape {
  std::uint64_t seed = 1;
  std::size_t areas = 1000;  // distinct area names in use
  double skew = 1.0;         // Zipf exponent of the area frequencies
  // Toss lines (in percent) that carry the time of day before the marker,
  // as some tossers write them: such a line is kept whole, so its entry is
  // all but unique. 0 for the usual log; 100 for a list of distinct names.
  unsigned timedTossPercent = 0;
  // When nonzero: every toss line and every scan line names an area of its
  // own, out of this many names made from the area names and a number, in
  // a scattered order; the log ends once both kinds have named them all (or
  // at its size, if that comes first). For measuring many distinct names.
  std::uint64_t distinctNames = 0;
};

class LogGenerator {
 public:
  explicit LogGenerator(const LogShape& shape);

  // Hands out at least `bytes` bytes of log (whole lines; the last one ends
  // in CR LF) through `sink`, in pieces of about a megabyte; with distinct
  // names, less if every name has been used by both kinds before.
  void generate(std::uint64_t bytes, const std::function<void(std::string_view)>& sink);

  const std::vector<std::string>& areaNames() const { return names_; }

 private:
  std::uint64_t next();
  std::size_t pickArea();
  void appendLine(std::string& out);
  void appendTime(std::string& out);
  void appendTimedAddressLine(std::string& out, std::string_view lead, std::string_view what, std::uint64_t roll);

  struct DistinctKind {  // where one kind's walk through the distinct names stands
    std::uint64_t position = 0;
    std::uint64_t named = 0;
  };
  void appendDistinctName(std::string& out, DistinctKind& kind);
  bool stillToName(const DistinctKind& kind) const;
  bool allDistinctNamed() const;

  std::uint64_t state_;
  unsigned timedTossPercent_;
  std::vector<std::string> names_;
  std::vector<double> cumulative_;  // of the area weights, ending at 1
  std::uint32_t seconds_ = 21 * 3600;
  std::uint64_t distinctNames_;
  std::uint64_t distinctStep_ = 1;  // coprime to distinctNames_: each name comes once a round
  DistinctKind distinctToss_, distinctScan_;
};

// Writes `bytes` of generated log to `path`; false (errno set) on failure.
bool writeLog(const std::string& path, std::uint64_t bytes, const LogShape& shape);

}  // namespace qvsum::bench
