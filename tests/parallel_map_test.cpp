// The parallel map, on one thread and on several, and when the system gives
// fewer threads than asked: every item is worked on once and taken once in
// order, a slot is reused only once taken, the work really spreads over the
// threads, and a run ends as the same calls made item by item would end it.
#include "platform/parallel_map.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/port.h"

namespace qvsum {
namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

struct MapCase {
  const char* name;
  bool serial;
  std::size_t threadsAsked;
  std::size_t helpersAllowed;
  std::size_t threadsExpected;
};

const MapCase kMaps[] = {
    {"Serial", true, 1, 0, 1},
    {"Posix1", false, 1, kNone, 1},
    {"Posix2", false, 2, kNone, 2},
    {"Posix3", false, 3, kNone, 3},
    {"Posix8", false, 8, kNone, 8},
    {"Posix4GivenOneHelper", false, 4, 1, 2},
    {"Posix3GivenNoHelper", false, 3, 0, 1},
};

void PrintTo(const MapCase& map, std::ostream* out) { *out << map.name; }

std::unique_ptr<ParallelMap> makeMap(const MapCase& map) {
  if (map.serial) return std::make_unique<SerialMap>();
  return makeThreadedMap(map.threadsAsked, map.helpersAllowed);
}

// How a run ends: produce gives `items` items unless it throws first; take
// stops or throws at one item.
struct EndCase {
  const char* what;
  std::size_t items;
  std::size_t produceThrowsAt;
  std::size_t takeEndsAt;
  bool takeThrows;
  enum { None, FromProduce, FromTake } escapes;
  std::size_t takes;  // the calls of take, the one that ends the run included
};

const EndCase kEnds[] = {
    {"no items", 0, kNone, kNone, false, EndCase::None, 0},
    {"one item", 1, kNone, kNone, false, EndCase::None, 1},
    {"many items", 300, kNone, kNone, false, EndCase::None, 300},
    {"take stops at the first", 20, kNone, 0, false, EndCase::None, 1},
    {"take stops midway", 20, kNone, 7, false, EndCase::None, 8},
    {"take stops at the last", 20, kNone, 19, false, EndCase::None, 20},
    {"produce throws at once", 20, 0, kNone, false, EndCase::FromProduce, 0},
    {"produce throws after five", 20, 5, kNone, false, EndCase::FromProduce, 5},
    {"take throws at the first", 20, kNone, 0, true, EndCase::FromTake, 1},
    {"take throws midway", 20, kNone, 3, true, EndCase::FromTake, 4},
    {"take throws before produce does", 20, 6, 4, true, EndCase::FromTake, 5},
    {"take stops just before produce throws", 20, 6, 5, false, EndCase::None, 6},
};

const std::size_t kSlotCounts[] = {1, 2, 3, 8};

struct ProduceFailed {};  // not a std::exception, as the program's own are

// One run's items through its slots, checked as they go: a slot holds one
// item from produce to take, work finds it produced and not yet worked on,
// take finds the next item in order, worked on once, on the caller's thread.
class Trace {
 public:
  Trace(std::size_t slots, const EndCase& end, std::chrono::microseconds workTime)
      : slots_(slots), end_(end), workTime_(workTime), workCounts_(end.items) {}

  bool produce(std::size_t slot) {
    checkOnCaller();
    EXPECT_LT(slot, slots_.size());
    EXPECT_FALSE(stopped_) << "produced after take ended the run";
    EXPECT_FALSE(exhausted_) << "produced after produce ended";
    if (produced_ == end_.produceThrowsAt || produced_ == end_.items) exhausted_ = true;
    if (produced_ == end_.produceThrowsAt) throw ProduceFailed{};
    if (produced_ == end_.items) return false;
    Slot& s = slots_[slot];
    EXPECT_EQ(s.state, Slot::Free) << "slot " << slot << " produced into before its item was taken";
    s = Slot{Slot::Produced, produced_++};
    return true;
  }

  void work(std::size_t slot) noexcept {
    ++inWork_;
    Slot& s = slots_[slot];
    if (s.state != Slot::Produced) ++misplacedWork_;
    workCounts_[s.item].fetch_add(1);
    std::this_thread::sleep_for(workTime_);
    s.state = Slot::Worked;
    --inWork_;
  }

  bool take(std::size_t slot) {
    checkOnCaller();
    Slot& s = slots_[slot];
    EXPECT_EQ(s.state, Slot::Worked) << "item " << s.item << " taken before its work was done";
    EXPECT_EQ(s.item, takes_) << "taken out of order";
    EXPECT_EQ(workCounts_[s.item].load(), 1);
    s.state = Slot::Free;
    if (takes_++ != end_.takeEndsAt) return true;
    stopped_ = true;
    if (end_.takeThrows) throw std::bad_alloc();
    return false;
  }

  // Once run has returned or thrown.
  void checkEnd() const {
    EXPECT_EQ(inWork_.load(), 0) << "work under way after the run";
    EXPECT_EQ(misplacedWork_.load(), 0) << "work on a slot not freshly produced";
    EXPECT_EQ(takes_, end_.takes);
    for (std::size_t item = 0; item < produced_; ++item) {
      int worked = workCounts_[item].load();
      // A failed take asks only that no work is left under way.
      if (end_.takeThrows) {
        EXPECT_LE(worked, 1) << "item " << item;
      } else {
        EXPECT_EQ(worked, 1) << "item " << item;
      }
    }
  }

 private:
  struct Slot {
    enum State { Free, Produced, Worked } state = Free;
    std::size_t item = 0;
  };

  void checkOnCaller() const { EXPECT_EQ(std::this_thread::get_id(), caller_); }

  std::vector<Slot> slots_;
  const EndCase& end_;
  const std::chrono::microseconds workTime_;
  const std::thread::id caller_ = std::this_thread::get_id();
  std::size_t produced_ = 0;
  std::size_t takes_ = 0;
  bool stopped_ = false;
  bool exhausted_ = false;
  std::vector<std::atomic<int>> workCounts_;
  std::atomic<int> inWork_{0};
  std::atomic<int> misplacedWork_{0};
};

class ParallelMapTest : public ::testing::TestWithParam<MapCase> {};

TEST_P(ParallelMapTest, RunsEndAsItemByItem) {
  std::unique_ptr<ParallelMap> map = makeMap(GetParam());
  for (const EndCase& end : kEnds) {
    for (std::size_t slots : kSlotCounts) {
      SCOPED_TRACE(std::string(end.what) + ", slots " + std::to_string(slots));
      // Work that takes a while is still under way when an early take ends the run.
      auto workTime = std::chrono::microseconds(end.items > 20 ? 0 : 500);
      Trace trace(slots, end, workTime);
      auto escaped = EndCase::None;
      try {
        map->run(
            slots, [&](std::size_t slot) { return trace.produce(slot); },
            [&](std::size_t slot) noexcept { trace.work(slot); }, [&](std::size_t slot) { return trace.take(slot); });
      } catch (const ProduceFailed&) {
        escaped = EndCase::FromProduce;
      } catch (const std::bad_alloc&) {
        escaped = EndCase::FromTake;
      }
      EXPECT_EQ(escaped, end.escapes);
      trace.checkEnd();
    }
  }
}

// Holds each thread that arrives until `expected` threads are in, or a
// while has passed; notes which threads came and what they found.
class Gathering {
 public:
  explicit Gathering(std::size_t expected) : expected_(expected) {}

  void arrive() noexcept {
    sigset_t blocked;
    pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    std::unique_lock<std::mutex> lock(mutex_);
    if (std::this_thread::get_id() != caller_ && !sigismember(&blocked, SIGINT)) ++helpersTakingSignals_;
    came_.insert(std::this_thread::get_id());
    allIn_.notify_all();
    if (!allIn_.wait_for(lock, std::chrono::seconds(20), [&] { return came_.size() >= expected_; })) {
      timedOut_ = true;
    }
  }

  std::size_t threadsCame() const { return came_.size(); }
  bool timedOut() const { return timedOut_; }
  int helpersTakingSignals() const { return helpersTakingSignals_; }

 private:
  const std::size_t expected_;
  const std::thread::id caller_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable allIn_;
  std::set<std::thread::id> came_;
  bool timedOut_ = false;
  int helpersTakingSignals_ = 0;
};

// One item for each thread, each held until all are at work at once: every
// thread of the map must take one up, none of them more.
void gatherEveryThread(ParallelMap& map, Gathering& gathering, void (*alsoOnEach)()) {
  std::size_t items = map.threads();
  std::size_t produced = 0;
  map.run(
      items, [&](std::size_t) { return produced++ < items; },
      [&](std::size_t) noexcept {
        alsoOnEach();
        gathering.arrive();
      },
      [](std::size_t) { return true; });
}

TEST_P(ParallelMapTest, WorkRunsOnEveryThreadItHas) {
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, nullptr, &before);
  std::unique_ptr<ParallelMap> map = makeMap(GetParam());
  ASSERT_EQ(map->threads(), GetParam().threadsExpected);
  sigset_t after;
  pthread_sigmask(SIG_BLOCK, nullptr, &after);
  EXPECT_EQ(sigismember(&after, SIGINT), sigismember(&before, SIGINT)) << "the caller's signals were left blocked";

  for (int round = 0; round < 3; ++round) {
    Gathering gathering(map->threads());
    gatherEveryThread(*map, gathering, [] {});
    EXPECT_FALSE(gathering.timedOut()) << "round " << round;
    EXPECT_EQ(gathering.threadsCame(), map->threads());
    EXPECT_EQ(gathering.helpersTakingSignals(), 0) << "a signal's handler could run on a helper";
  }
}

double processCpuSeconds() {
  timespec used;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
}

// Set once by one thread, waited for by others, for a while at most.
class Flag {
 public:
  bool raise() {
    std::lock_guard<std::mutex> lock(mutex_);
    bool first = !raised_;
    raised_ = true;
    raisedNow_.notify_all();
    return first;
  }
  bool await() {
    std::unique_lock<std::mutex> lock(mutex_);
    return raisedNow_.wait_for(lock, std::chrono::seconds(20), [&] { return raised_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable raisedNow_;
  bool raised_ = false;
};

TEST_P(ParallelMapTest, NobodySpinsWhileWaiting) {
  std::unique_ptr<ParallelMap> map = makeMap(GetParam());
  std::size_t slots = 2 * map->threads();
  std::size_t produced = 0;
  const std::thread::id caller = std::this_thread::get_id();
  bool alone = map->threads() == 1;
  Flag keptLong;
  double cpuBefore = processCpuSeconds();
  // The first item a helper takes keeps it away long, and the caller's own
  // items wait until it has; the others are done at once. Meanwhile
  // everyone else waits: the caller for that item, the other helpers for an
  // item to work on.
  map->run(
      slots, [&](std::size_t) { return produced++ < slots; },
      [&](std::size_t) noexcept {
        if (!alone && std::this_thread::get_id() == caller) {
          keptLong.await();
        } else if (keptLong.raise()) {
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
      },
      [](std::size_t) { return true; });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(keptLong.raise()) << "no helper took an item";
  EXPECT_LT(processCpuSeconds() - cpuBefore, 0.15);
}

// A produce that may wait long (a pipe's next data) says so: every item in
// flight is worked on and taken before it, and only before it. Each
// produce notes how many items had been taken when it came.
TEST_P(ParallelMapTest, EveryItemInFlightIsTakenBeforeAProduceThatMayWait) {
  std::unique_ptr<ParallelMap> map = makeMap(GetParam());
  constexpr std::size_t kItems = 12;
  auto mayWaitAt = [](std::size_t item) { return item % 3 == 2; };
  std::size_t produced = 0;
  std::size_t taken = 0;
  std::vector<std::size_t> takenAtProduce;
  map->run(
      4,
      [&](std::size_t) {
        takenAtProduce.push_back(taken);
        return produced++ < kItems;
      },
      [](std::size_t) noexcept {},
      [&](std::size_t) {
        ++taken;
        return true;
      },
      [&] { return mayWaitAt(produced); });
  ASSERT_EQ(taken, kItems);
  for (std::size_t item = 0; item <= kItems; ++item) {
    if (mayWaitAt(item)) {
      EXPECT_EQ(takenAtProduce[item], item) << "produce of item " << item;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Maps, ParallelMapTest, ::testing::ValuesIn(kMaps),
                         [](const ::testing::TestParamInfo<MapCase>& info) { return std::string(info.param.name); });

std::int64_t addressSpaceKib() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    std::int64_t kib = 0;
    if (key == "VmSize:" && status >> kib) return kib;
  }
  return 0;
}

TEST(ParallelMapMemoryTest, HelpersAddLittleAddressSpace) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's allocator keeps its own books";
#endif
  std::int64_t before = addressSpaceKib();
  ASSERT_GT(before, 0);
  std::unique_ptr<ParallelMap> threaded = makeThreadedMap(8);
  ParallelMap& map = *threaded;
  Gathering gathering(map.threads());
  // Each thread allocates, as a thread's first allocation is where it would
  // get a malloc arena of its own.
  gatherEveryThread(map, gathering, [] {
    void* memory = std::malloc(1024);
    std::free(memory);
  });
  ASSERT_EQ(gathering.threadsCame(), 8u);
  // A small stack each, and no malloc arena of their own.
  EXPECT_LT(addressSpaceKib() - before, static_cast<std::int64_t>(map.threads() - 1) * 128);
}

TEST(UsableProcessorsTest, FollowsTheProcessorsTheProcessMayRunOn) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
  std::size_t all = static_cast<std::size_t>(CPU_COUNT(&allowed));
  EXPECT_EQ(usableProcessors(), all);
  for (std::size_t count : {std::size_t{1}, std::size_t{2}}) {
    if (count > all) continue;
    cpu_set_t some;
    CPU_ZERO(&some);
    for (int cpu = 0, taken = 0; static_cast<std::size_t>(taken) < count; ++cpu) {
      if (CPU_ISSET(cpu, &allowed)) {
        CPU_SET(cpu, &some);
        ++taken;
      }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof(some), &some), 0);
    EXPECT_EQ(usableProcessors(), count);
    ASSERT_EQ(sched_setaffinity(0, sizeof(allowed), &allowed), 0);
  }
}

}  // namespace
}  // namespace qvsum
