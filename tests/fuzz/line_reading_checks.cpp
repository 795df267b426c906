#include "line_reading_checks.h"

#include <optional>
#include <string_view>

#include "line_rules.h"
#include "logpass/line_classifier.h"
#include "textio/blanks.h"
#include "base/error_numbers.h"
#include "textio/fatal_error.h"
#include "textio/line_source.h"
#include "textio/text_file.h"

namespace qvsum::fuzz {
namespace {

constexpr Location kOpen = Location::LogOpen;
constexpr Location kAtEnd = Location::LogAtEnd;
constexpr Location kReadLine = Location::LogReadLine;

LineEnds lineEndsOf(const ReadPlan& plan) {
  return plan.asFirstLineEnd ? LineEnds::AsFirstLineEnd : LineEnds::CarriageReturn;
}

bool inside(std::string_view part, std::string_view whole) {
  return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

// The entries `got` are those the rules give; `what` names who gave them.
void checkSameEntries(const LineEntries& got, const LineEntries& want, const char* what) {
  check(got.hasToss == want.hasToss && got.hasScan == want.hasScan, what);
  check(!want.hasToss || got.tossEntry == want.tossEntry, what);
  check(!want.hasScan || got.scanEntry == want.scanEntry, what);
}

void checkEntries(std::string_view line) {
  LineEntries want = expectedEntries(line);
  LineEntries got = classifyLine(withoutLeadingBlanks(line));
  checkSameEntries(got, want, "the classifier's entries");
  check(inside(got.tossEntry, line) && inside(got.scanEntry, line), "an entry that is no view into its line");
  // The plain tests alone, also on the lines the shortcut decides.
  checkSameEntries(tossAndScanTests(withoutLeadingBlanks(line)), want, "the plain tests' entries");
}

// What reading gave: the lines handed out (each already compared), and how
// it ended.
struct ReadOutcome {
  std::size_t lines = 0;
  bool stoppedAtLongLine = false;  // the cursor stopped before a line too long
  std::optional<FatalError> failure;
};

// Where a reader reports a failed read: at the read made on opening, before
// any byte of the next line had come, or within it; and error 15, where
// the reader tells that apart.
struct FailurePlaces {
  Location open;
  Location atLineStart;
  Location inLine;
  std::optional<Location> longLine;
};

void checkFailedRead(std::string_view file, const ReadPlan& plan, const MemoryOs& os, const ReadOutcome& outcome,
                     const FailurePlaces& places) {
  check(outcome.failure->errorNumber == error::kMediaError && os.readFailed(), "an error no read caused");
  // All the whole lines of the bytes read before the failure, and no more.
  ExpectedLines before = expectedLines(file.substr(0, os.delivered()), plan.asFirstLineEnd, false);
  check(!before.tooLong && before.unfinished <= kLongestLine + 1, "reading on after a line too long");
  check(outcome.lines == before.lines.size(), "the lines before a failed read");
  bool onOpening = plan.readAtOpening > 0 && plan.reads.failingRead == 0;
  Location want = onOpening ? places.open : before.unfinished == 0 ? places.atLineStart : places.inLine;
  check(outcome.failure->location == want, "the place of a failed read");
}

void checkOutcome(std::string_view file, const ReadPlan& plan, const ExpectedLines& expected, const MemoryOs& os,
                  const ReadOutcome& outcome, const FailurePlaces& places) {
  if (!outcome.failure) {
    // A stream is read on while it has more at once, so a read past a line
    // too long may fail: the stop at that line, which ends the run with
    // error 15, comes first, as it did when no read was made past it.
    check(!os.readFailed() || outcome.stoppedAtLongLine, "a failed read not reported");
    check(outcome.lines == expected.lines.size(), "fewer lines than the file holds");
    check(outcome.stoppedAtLongLine == expected.tooLong, "a stop at a line that is not too long");
    return;
  }
  if (outcome.failure->errorNumber != error::kLineTooLong) return checkFailedRead(file, plan, os, outcome, places);
  check(expected.tooLong, "error 15 where no line is too long");
  check(outcome.lines == expected.lines.size(), "error 15 before the lines in front of the long line");
  if (places.longLine) check(outcome.failure->location == *places.longLine, "the place of error 15");
}

}  // namespace

// The file in memory, a line source on it and two batches of the plan's
// read sizes; `seekable`: read as a file on disk, else as a pipe.
struct SourceOnFile {
  SourceOnFile(std::string_view file, const ReadPlan& plan, bool seekable)
      : os(file, plan.reads),
        source(os, lineEndsOf(plan), plan.batchReads[0]),
        batches{LineBatch(plan.batchReads[0]), LineBatch(plan.batchReads[1])} {
    source.attach(MemoryOs::kFd, seekable);
  }
  MemoryOs os;
  LineSource source;
  LineBatch batches[2];
};

void checkLineSource(std::string_view file, const ExpectedLines& expected, const ReadPlan& plan) {
  SourceOnFile reading(file, plan, false);
  auto& [os, source, batches] = reading;
  ReadOutcome outcome;
  // The first line of the last batch: filling the other one leaves it be.
  std::string_view earlier;
  std::size_t earlierNumber = 0;
  try {
    if (plan.readAtOpening > 0) source.readAtOpening(plan.readAtOpening, kOpen);
    for (std::size_t turn = 0; !outcome.stoppedAtLongLine; ++turn) {
      LineBatch& batch = batches[turn % 2];
      bool filled = source.fill(batch, kAtEnd, kReadLine);
      check(earlier.data() == nullptr || earlier == expected.lines[earlierNumber],
            "a batch changed by filling another");
      if (!filled) {
        check(!source.fill(batch, kAtEnd, kReadLine), "lines after the end");
        break;
      }
      check(batch.size() <= batch.capacity(), "a batch beyond its capacity");
      std::string_view bytes(batch.data(), batch.size());
      LineCursor lines(batch);
      for (std::string_view line : lines) {
        check(outcome.lines < expected.lines.size(), "more lines than the file holds");
        check(line == expected.lines[outcome.lines], "the bytes of a line");
        check(inside(line, bytes), "a line that is no view into its batch");
        check(batch.lineFeedEnds() == expected.lineFeedEnds, "what ends a line");
        checkEntries(line);
        if (line.data() == bytes.data()) {
          earlier = line;
          earlierNumber = outcome.lines;
        }
        ++outcome.lines;
      }
      outcome.stoppedAtLongLine = lines.stoppedAtLongLine();
    }
  } catch (const FatalError& failure) {
    outcome.failure = failure;
  }
  checkOutcome(file, plan, expected, os, outcome, {kOpen, kAtEnd, kReadLine, kReadLine});
}

void checkClaimedBatches(std::string_view file, const ExpectedLines& expected, const ReadPlan& plan) {
  SourceOnFile reading(file, plan, true);
  auto& [os, source, batches] = reading;
  ReadOutcome outcome;
  try {
    if (plan.readAtOpening > 0) source.readAtOpening(plan.readAtOpening, kOpen);
    // Two batches claimed at a time and read the later one first, as
    // threads may; their lines taken in order.
    for (bool more = true; more && !outcome.stoppedAtLongLine;) {
      std::size_t claimed = 0;
      while (claimed < 2 && source.claim(batches[claimed], kAtEnd, kReadLine)) ++claimed;
      for (std::size_t i = claimed; i-- > 0;) source.read(batches[i]);
      more = claimed == 2;
      for (std::size_t i = 0; i < claimed && !outcome.stoppedAtLongLine; ++i) {
        check(batches[i].size() <= batches[i].capacity(), "a batch beyond its capacity");
        LineCursor lines(batches[i]);
        for (std::string_view line : lines) {
          check(outcome.lines < expected.lines.size(), "more lines than the file holds");
          check(line == expected.lines[outcome.lines], "the bytes of a line");
          ++outcome.lines;
        }
        outcome.stoppedAtLongLine = lines.stoppedAtLongLine();
        if (!outcome.stoppedAtLongLine && !source.finishBatch(batches[i], kAtEnd, kReadLine)) {
          more = false;
          break;
        }
      }
    }
  } catch (const FatalError& failure) {
    outcome.failure = failure;
  }
  if (!outcome.failure) {
    check(outcome.lines == expected.lines.size(), "fewer lines than the file holds");
    check(outcome.stoppedAtLongLine == expected.tooLong, "a stop at a line that is not too long");
  } else if (outcome.failure->errorNumber == error::kLineTooLong) {
    check(expected.tooLong && outcome.lines == expected.lines.size(), "error 15 but not after the last line");
  } else {
    check(os.readFailed() && outcome.failure->errorNumber == error::kMediaError, "a failure no read made");
  }
}

void checkTextFile(std::string_view file, const ExpectedLines& expected, const ReadPlan& plan,
                   bool atEndBeforeEachLine) {
  ReadPlan textPlan = plan;
  textPlan.readAtOpening = plan.batchReads[0];
  MemoryOs os(file, plan.reads);
  TextFileOptions options;
  options.readSize = plan.batchReads[0];
  ReadOutcome outcome;
  try {
    auto log = TextFile::open(os, 1, MemoryOs::kName, OpenMode::Read, options, kOpen, lineEndsOf(plan));
    for (;;) {
      if (atEndBeforeEachLine && log->atEnd(kAtEnd)) break;
      std::optional<std::string_view> line;
      try {
        line = log->readLine(kReadLine);
      } catch (const FatalError& failure) {
        if (failure.errorNumber != error::kInputPastEnd) throw;
        check(!atEndBeforeEachLine, "error 62 after atEnd said a line was left");
      }
      if (!line) break;
      check(outcome.lines < expected.lines.size(), "more lines than the file holds");
      check(*line == expected.lines[outcome.lines], "the bytes of a line");
      ++outcome.lines;
    }
    check(log->atEnd(kAtEnd) && log->atEnd(kAtEnd), "atEnd false after the last line");
    bool pastEnd = false;
    try {
      log->readLine(kReadLine);
    } catch (const FatalError& failure) {
      pastEnd = failure.errorNumber == error::kInputPastEnd;
    }
    check(pastEnd && log->atEnd(kAtEnd), "a line read past the end without error 62");
  } catch (const FatalError& failure) {
    outcome.failure = failure;
  }
  Location reading = atEndBeforeEachLine ? kAtEnd : kReadLine;
  checkOutcome(file, textPlan, expected, os, outcome, {kOpen, reading, reading, std::nullopt});
}

}  // namespace qvsum::fuzz
