/*
 * Turns one stream of pseudo-random numbers into log lines. The constructor draws the area names
 * and works out their cumulative weights; generate then gathers lines into pieces for its sink,
 * and writeLog is such a sink writing to a file. A line picks its kind from one draw and its
 * details from the rest of that draw or from further ones. The random state, the time of day and
 * the two walks through the distinct names carry over from line to line, so the order of the calls
 * shapes the output.
 */
#include "log_generator.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <numeric>
#include <set>

namespace qvsum::bench {
namespace {

constexpr std::string_view kWords[] = {
    "GENERAL", "SYSOP",  "TECH",   "TALK",   "NET",    "MAIL",   "ECHO",   "LOCAL",  "CHAT",
    "PROG",    "LINUX",  "DOS",    "AMIGA",  "ATARI",  "HAM",    "RADIO",  "BOOKS",  "MUSIC",
    "GAMES",   "RETRO",  "NEWS",   "WEATHER", "SCIFI", "HUMOR",  "ASK",    "HELP",   "FILES",
    "BBS",     "MODEM",  "C_LANG", "PASCAL", "ASM",    "HW",     "SALES",  "ADS",    "TRAVEL",
    "FOOD",    "GARDEN", "PHOTO",  "VIDEO",  "SPORT",  "CHESS",  "POLITICS", "SCIENCE", "MATH",
    "HISTORY", "LANG",   "UK",     "DE",     "NL",     "AU",     "US",     "REGION", "ZONE"};
constexpr std::string_view kSeparators[] = {"_", "-", ""};

// Keeps the last two decimal digits: 7 gives "07", 123 gives "23".
std::string twoDigits(unsigned value) {
  return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

}  // namespace

LogGenerator::LogGenerator(const LogShape& shape)
    : state_(shape.seed * 0x9E3779B97F4A7C15ull + 1),
      timedTossPercent_(shape.timedTossPercent),
      distinctNames_(shape.distinctNames) {
  std::set<std::string> seen;
  constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];
  // Repeated names are thrown away and drawn again, so areas must not exceed the number of
  // different names these parts can form.
  while (names_.size() < shape.areas) {
    std::string name(kWords[next() % kWordCount]);
    std::size_t parts = 1 + next() % 3;
    for (std::size_t i = 1; i < parts; ++i) {
      name += kSeparators[next() % 3];  // never a ".": it would cut scan names
      name += kWords[next() % kWordCount];
    }
    if (next() % 4 == 0) name += std::to_string(next() % 100);
    // Cut before the duplicate check, so that names differing only past the 30th character count
    // as one.
    if (name.size() > 30) name.resize(30);
    if (seen.insert(name).second) names_.push_back(name);
  }
  double total = 0;
  std::vector<double> weights;
  for (std::size_t rank = 1; rank <= names_.size(); ++rank) {
    // With three areas and a skew of 1 the weights are 1, 0.5 and 0.333, and the running shares
    // 0.545, 0.818 and 1.
    weights.push_back(1.0 / std::pow(static_cast<double>(rank), shape.skew));
    total += weights.back();
  }
  double sum = 0;
  for (double weight : weights) cumulative_.push_back(sum += weight / total);
  // Rounding may leave the last sum slightly off 1; the exact value keeps every draw below 1
  // inside the table.
  cumulative_.back() = 1.0;
  // For 10 names the step starts at 6, shares the factor 2 with 10 and becomes 7: from 0 the walk
  // goes 7, 4, 1, 8, 5, 2, 9, 6, 3 and back to 0.
  if (distinctNames_ > 0) {
    // A step of about 0.618 of the round scatters neighbouring names apart.
    distinctStep_ = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(static_cast<double>(distinctNames_) * 0.618));
    while (std::gcd(distinctStep_, distinctNames_) != 1) ++distinctStep_;
    distinctScan_.position = distinctNames_ / 2;  // the scan list in another order than the toss list
  }
}

// Each call advances state_, so adding, dropping or moving a call changes what follows for the
// same seed.
std::uint64_t LogGenerator::next() {  // splitmix64
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::size_t LogGenerator::pickArea() {
  // The top 53 bits, as many as a double holds exactly, give a value from 0 up to but not
  // including 1.
  double u = static_cast<double>(next() >> 11) * 0x1.0p-53;
  // Finds the first share above u: with shares 0.545, 0.818 and 1, a u of 0.6 picks index 1.
  auto found = std::upper_bound(cumulative_.begin(), cumulative_.end(), u);
  return std::min<std::size_t>(static_cast<std::size_t>(found - cumulative_.begin()), names_.size() - 1);
}

void LogGenerator::appendTime(std::string& out) {
  // About one call in four moves the clock on by a second, so times only go back when they wrap at
  // midnight.
  if (next() % 4 == 0) seconds_ = (seconds_ + 1) % 86'400;
  out += twoDigits(seconds_ / 3600);
  out += ':';
  out += twoDigits(seconds_ / 60 % 60);
  out += ':';
  out += twoDigits(seconds_ % 60);
}

void LogGenerator::appendTimedAddressLine(std::string& out, std::string_view lead, std::string_view what,
                                          std::uint64_t roll) {
  out += lead;
  appendTime(out);
  out += what;
  // Both numbers come from roll, without a new draw: 1000 gives 1000 % 400 + 200 = 400 and 1000 /
  // 400 % 900 + 1 = 3, written "400/3".
  out += std::to_string(roll % 400 + 200);
  out += '/';
  out += std::to_string(roll / 400 % 900 + 1);
}

// An area name followed by "_" and a number: since the number holds no "_",
// the last "_" tells name and number apart, so different positions never
// give the same text.
void LogGenerator::appendDistinctName(std::string& out, DistinctKind& kind) {
  // With 1000 areas, position 2503 gives the name at index 503 followed by "_2".
  out += names_[kind.position % names_.size()];
  out += '_';
  out += std::to_string(kind.position / names_.size());
  kind.position = (kind.position + distinctStep_) % distinctNames_;
  ++kind.named;
}

bool LogGenerator::stillToName(const DistinctKind& kind) const {
  return distinctNames_ == 0 || kind.named < distinctNames_;
}

bool LogGenerator::allDistinctNamed() const {
  // False whenever distinct names are off, so that only the size ends such a log.
  return distinctNames_ > 0 && !stillToName(distinctToss_) && !stillToName(distinctScan_);
}

void LogGenerator::appendLine(std::string& out) {
  std::uint64_t roll = next();
  // The last three decimal digits choose the kind and are then divided away, so the details do not
  // hang on it: 123456 is kind 456, a scan line, and leaves 123.
  unsigned kind = static_cast<unsigned>(roll % 1000);
  roll /= 1000;
  // Once a kind has named every distinct name, its lines become other activity.
  bool toss = kind < 350 && stillToName(distinctToss_);
  bool scan = kind >= 350 && kind < 600 && stillToName(distinctScan_);
  if (toss) {
    if (roll % 10 == 0) out.append(1 + roll / 10 % 3, ' ');
    // A percentage of 0 lets no line through here, and 100 lets every toss line through.
    if (roll / 40 % 100 < timedTossPercent_) {
      appendTime(out);
      out += ".";
      out += twoDigits(static_cast<unsigned>(roll / 4000 % 100));
      out += ' ';
    }
    out += "Processing Message in ";
    if (distinctNames_ > 0) {
      appendDistinctName(out, distinctToss_);
    } else {
      out += names_[pickArea()];
    }
  } else if (scan) {  // of an area
    out += "Scanning ";
    if (distinctNames_ > 0) {
      appendDistinctName(out, distinctScan_);
    } else {
      out += names_[pickArea()];
    }
    out += ".MSG";
    if (roll % 3 != 0) {
      out += ", ";
      out += std::to_string(roll / 3 % 40 + 1);
      out += " new";
    }
  } else if (kind >= 600 && kind < 603) {  // the message base
    out += roll % 2 ? "Scanning Message Base for new mail" : "  ";
    if (roll % 2 == 0) {
      appendTime(out);
      out += " Scanning Message Base";
    }
  } else {  // other activity
    // Toss and scan numbers also end up here once their names are used up, hence the remainder of
    // the whole kind.
    switch (kind % 6) {
      case 0:
        out += "+ ";
        appendTime(out);
        out += " Tossing packet ";
        // Writes the low 32 bits as eight hex digits, lowest first: 0x1F gives "F1000000".
        for (int i = 0; i < 8; ++i) out += "0123456789ABCDEF"[(roll >> (4 * i)) & 15];
        out += ".PKT (";
        out += std::to_string(roll / 65536 % 90 + 2);
        out += " KiB)";
        break;
      case 1:
        appendTimedAddressLine(out, "  ", " Packet from 2:", roll);
        out += ", password ok";
        break;
      case 2:
        out += "  Msgs: ";
        out += std::to_string(roll % 60);
        out += "  Dupes: ";
        out += std::to_string(roll / 60 % 3);
        out += "  Bad: 0  Netmail: ";
        out += std::to_string(roll / 180 % 4);
        break;
      case 3:
        out += "  Linking ";
        out += names_[pickArea()];
        out += " to 3 downlinks";
        break;
      case 4:
        out += "";  // an empty line
        break;
      default:
        appendTimedAddressLine(out, "- ", " Exporting to 2:", roll);
        break;
    }
  }
  out += "\r\n";
}

void LogGenerator::generate(std::uint64_t bytes, const std::function<void(std::string_view)>& sink) {
  constexpr std::size_t kPiece = 1 << 20;
  std::string piece;
  // The spare 256 bytes are for the line that crosses the piece's limit, since size is checked
  // only between lines.
  piece.reserve(kPiece + 256);
  std::uint64_t produced = 0;
  while (produced < bytes && !allDistinctNamed()) {
    piece.clear();
    while (piece.size() < kPiece && produced + piece.size() < bytes && !allDistinctNamed()) appendLine(piece);
    produced += piece.size();
    // The sink gets a view of a buffer that the next round clears, so it must use or copy the
    // bytes before it returns.
    sink(piece);
  }
}

bool writeLog(const std::string& path, std::uint64_t bytes, const LogShape& shape) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  LogGenerator(shape).generate(bytes, [&](std::string_view piece) {
    // write may take only part of a piece, so the rest is offered again. After a failure ok stays
    // false and later pieces are skipped.
    while (ok && !piece.empty()) {
      ssize_t written = ::write(fd, piece.data(), piece.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        ok = false;
        break;
      }
      piece.remove_prefix(static_cast<std::size_t>(written));
    }
  });
  // close may change errno, which has to keep the reason of a failed write for the caller.
  int savedErrno = errno;
  if (::close(fd) != 0) ok = false;
  if (!ok) errno = savedErrno;
  return ok;
}

}  // namespace qvsum::bench
