#include "log_generator.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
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

std::string twoDigits(unsigned value) {
  return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

}  // namespace

LogGenerator::LogGenerator(const LogShape& shape)
    : state_(shape.seed * 0x9E3779B97F4A7C15ull + 1), timedTossPercent_(shape.timedTossPercent) {
  std::set<std::string> seen;
  constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];
  while (names_.size() < shape.areas) {
    std::string name(kWords[next() % kWordCount]);
    std::size_t parts = 1 + next() % 3;
    for (std::size_t i = 1; i < parts; ++i) {
      name += kSeparators[next() % 3];  // never a ".": it would cut scan names
      name += kWords[next() % kWordCount];
    }
    if (next() % 4 == 0) name += std::to_string(next() % 100);
    if (name.size() > 30) name.resize(30);
    if (seen.insert(name).second) names_.push_back(name);
  }
  double total = 0;
  std::vector<double> weights;
  for (std::size_t rank = 1; rank <= names_.size(); ++rank) {
    weights.push_back(1.0 / std::pow(static_cast<double>(rank), shape.skew));
    total += weights.back();
  }
  double sum = 0;
  for (double weight : weights) cumulative_.push_back(sum += weight / total);
  cumulative_.back() = 1.0;
}

std::uint64_t LogGenerator::next() {  // splitmix64
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::size_t LogGenerator::pickArea() {
  double u = static_cast<double>(next() >> 11) * 0x1.0p-53;
  auto found = std::upper_bound(cumulative_.begin(), cumulative_.end(), u);
  return std::min<std::size_t>(static_cast<std::size_t>(found - cumulative_.begin()), names_.size() - 1);
}

void LogGenerator::appendTime(std::string& out) {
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
  out += std::to_string(roll % 400 + 200);
  out += '/';
  out += std::to_string(roll / 400 % 900 + 1);
}

void LogGenerator::appendLine(std::string& out) {
  std::uint64_t roll = next();
  unsigned kind = static_cast<unsigned>(roll % 1000);
  roll /= 1000;
  if (kind < 350) {  // toss
    if (roll % 10 == 0) out.append(1 + roll / 10 % 3, ' ');
    if (roll / 40 % 100 < timedTossPercent_) {
      appendTime(out);
      out += ".";
      out += twoDigits(static_cast<unsigned>(roll / 4000 % 100));
      out += ' ';
    }
    out += "Processing Message in ";
    out += names_[pickArea()];
  } else if (kind < 600) {  // scan of an area
    out += "Scanning ";
    const std::string& name = names_[pickArea()];
    out += name;
    out += ".MSG";
    if (roll % 3 != 0) {
      out += ", ";
      out += std::to_string(roll / 3 % 40 + 1);
      out += " new";
    }
  } else if (kind < 603) {  // the message base
    out += roll % 2 ? "Scanning Message Base for new mail" : "  ";
    if (roll % 2 == 0) {
      appendTime(out);
      out += " Scanning Message Base";
    }
  } else {  // other activity
    switch (kind % 6) {
      case 0:
        out += "+ ";
        appendTime(out);
        out += " Tossing packet ";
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
  piece.reserve(kPiece + 256);
  std::uint64_t produced = 0;
  while (produced < bytes) {
    piece.clear();
    while (piece.size() < kPiece && produced + piece.size() < bytes) appendLine(piece);
    produced += piece.size();
    sink(piece);
  }
}

bool writeLog(const std::string& path, std::uint64_t bytes, const LogShape& shape) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  LogGenerator(shape).generate(bytes, [&](std::string_view piece) {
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
  int savedErrno = errno;
  if (::close(fd) != 0) ok = false;
  if (!ok) errno = savedErrno;
  return ok;
}

}  // namespace qvsum::bench
