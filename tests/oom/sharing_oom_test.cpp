// Out of memory where the work is shared out between threads: the log pass
// and the loading of a list, each on a file of many batches, on four
// threads, with each of their allocations failing in turn. Each must end
// with error 7 and leak nothing.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

#include "failing_allocator.h"
#include "logpass/log_pass.h"
#include "platform/port.h"
#include "report/area_list.h"
#include "support/generated_log.h"
#include "support/temp_dir.h"
#include "support/native_os.h"
#include "base/error_numbers.h"
#include "textio/fatal_error.h"
#include "textio/file_table.h"

namespace qvsum {
namespace {

namespace allocations = testing::allocations;

class NoProgress final : public LineProgress {
 public:
  void lineRead(std::uint64_t) override {}
};

constexpr int kBadAlloc = -1;

// Runs `work` with allocation n failing; what it ended with.
struct Ending {
  bool completed = false;
  int errorNumber = 0;
  std::int64_t leaked = 0;
};

Ending runFailing(std::uint64_t n, const std::function<void(FileTable&)>& work) {
  testing::NativeOs os;
  Ending ending;
  std::int64_t liveBefore = allocations::live();
  {
    FileTable files(os, TextFileOptions{4096, 1024, 4096});
    allocations::arm(n);
    try {
      work(files);
      ending.completed = true;
    } catch (const FatalError& failure) {
      ending.errorNumber = failure.errorNumber;
    } catch (const std::bad_alloc&) {
      ending.errorNumber = kBadAlloc;
    }
    allocations::disarm();
    files.closeAllQuietly();
  }
  ending.leaked = allocations::live() - liveBefore;
  return ending;
}

void sweep(const std::function<void(FileTable&)>& work) {
  runFailing(0, work);  // once first: what is made once a process is not counted
  Ending clean = runFailing(0, work);
  ASSERT_TRUE(clean.completed);
  std::uint64_t count = allocations::counted();
  ASSERT_GT(count, 5u);
  for (std::uint64_t n = 1; n <= count; ++n) {
    Ending ending = runFailing(n, work);
    // std::bad_alloc itself is what a run turns into error 7 where nothing
    // nearer to the shortage did.
    EXPECT_TRUE(ending.errorNumber == error::kOutOfMemory || ending.errorNumber == kBadAlloc)
        << "allocation " << n << " ended with " << ending.errorNumber << (ending.completed ? " (completed)" : "");
    EXPECT_EQ(ending.leaked, 0) << "allocation " << n;
  }
}

class SharingOutOfMemoryTest : public ::testing::Test {
 protected:
  testing::WorkingFolder folder;
};

TEST_F(SharingOutOfMemoryTest, LogPassInPiecesEndsWithError7) {
  testing::writeFile("tosser.log", testing::generateLog(3, 3000, "M").text());
  sweep([](FileTable& files) {
    NoProgress progress;
    std::unique_ptr<ParallelMap> threaded = makeThreadedMap(4);
    ParallelMap& map = *threaded;
    LogPass::run(files, "tosser.log", progress, map);
  });
}

TEST_F(SharingOutOfMemoryTest, ListLoadedInPiecesEndsWithError7) {
  std::string list;
  for (int i = 0; i < 20'000; ++i) list += "AREA" + std::to_string(i % 37) + "\r\n";
  testing::writeFile("qv.log", list);
  sweep([](FileTable& files) {
    std::unique_ptr<ParallelMap> threaded = makeThreadedMap(4);
    ParallelMap& map = *threaded;
    AreaList areas(files, map, NameKey::fromSeed(1));
    areas.load(ListKind::Toss, 20'000);
  });
}

}  // namespace
}  // namespace qvsum
