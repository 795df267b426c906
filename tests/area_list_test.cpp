// Loading a kind's list file, cutting scan entries, sorting and writing the
// sorted file.
#include "report/area_list.h"

#include <pthread.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/parallel_map.h"
#include "support/native_os.h"
#include "platform/port.h"
#include "report/name_sort.h"
#include "support/faulty_os.h"
#include "support/temp_dir.h"
#include "base/error_numbers.h"
#include "textio/fatal_error.h"
#include "textio/line_source.h"

namespace qvsum {
namespace {

using testing::FaultyOs;
using testing::OsCall;
using testing::WorkingFolder;
using testing::fileExists;
using testing::readFile;
using testing::writeFile;

std::string asFile(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

class AreaListTest : public ::testing::Test {
 protected:
  // Loads `kind` with `count`, sorts and writes; the sorted file's bytes.
  std::string sortedFile(ListKind kind, std::uint64_t count) {
    AreaList list(files, *map, key);
    EXPECT_TRUE(list.load(kind, count));
    list.sort();
    list.writeSorted();
    EXPECT_EQ(files.openCount(), 0u);
    return readFile(std::string(detailsOf(kind).sortedFile));
  }

  // The list file of `entries` and one line more, loaded with a count of
  // all of them and of one fewer; the sorted file holds the area names
  // (`names`) of the lines counted.
  void expectWholeAndOneShort(ListKind kind, const std::vector<std::string>& entries,
                              const std::vector<std::string>& names) {
    for (std::uint64_t count : {entries.size(), entries.size() - 1}) {
      SCOPED_TRACE(count);
      writeFile(std::string(detailsOf(kind).listFile), asFile(entries) + ".NOT READ\r\n");
      std::vector<std::string> reference(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(count));
      std::sort(reference.begin(), reference.end());
      EXPECT_EQ(sortedFile(kind, count), asFile(reference));
    }
  }

  WorkingFolder folder;
  testing::NativeOs posix;
  FaultyOs os{posix};
  FileTable files{os};
  std::unique_ptr<ParallelMap> map = std::make_unique<SerialMap>();
  NameKey key = NameKey::fromSeed(1);
};

TEST_F(AreaListTest, EmptyListFileIsDeletedAndTheKindDropped) {
  writeFile("qv.log", "");
  AreaList list(files, *map, key);
  EXPECT_FALSE(list.load(ListKind::Toss, 0));
  EXPECT_FALSE(fileExists("qv.log"));
  EXPECT_FALSE(fileExists("qv.tmp"));
  EXPECT_EQ(files.openCount(), 0u);
}

TEST_F(AreaListTest, MissingListFileIsMadeByMeasuringAndDeletedAgain) {
  AreaList list(files, *map, key);
  EXPECT_FALSE(list.load(ListKind::Scan, 0));
  EXPECT_FALSE(fileExists("qvs.log"));
  const std::vector<OsCall>& calls = os.history();
  EXPECT_NE(std::find(calls.begin(), calls.end(), OsCall::Unlink), calls.end());
}

TEST_F(AreaListTest, ReadsExactlyCountLines) {
  writeFile("qv.log", asFile({"THREE", "ONE", "TWO", "NOT READ", "NOR THIS"}));
  EXPECT_EQ(sortedFile(ListKind::Toss, 3), asFile({"ONE", "THREE", "TWO"}));
  EXPECT_TRUE(fileExists("qv.log"));  // the report writer deletes it
}

TEST_F(AreaListTest, FewerLinesThanTheCountEndTheRunWithError62) {
  writeFile("qv.log", asFile({"ONE", "TWO"}));
  AreaList list(files, *map, key);
  try {
    list.load(ListKind::Toss, 3);
    FAIL() << "a missing line was not noticed";
  } catch (const FatalError& failure) {
    EXPECT_EQ(failure.errorNumber, error::kInputPastEnd);
    EXPECT_EQ(failure.location, Location::ListReadLine);
    EXPECT_EQ(failure.file.text(), "qv.log");
  }
}

TEST_F(AreaListTest, ScanEntriesAreCutAtTheFirstDotTossEntriesNever) {
  // Long entries too, with the dot before and after their 64th byte.
  std::string longName(70, 'L');
  std::vector<std::string> entries = {"ECHO1.MSG (3 new)", ".MSG", "A.B.C", "NODOT", "",
                                      "ECHO1.OTHER", "ECHO1", longName, longName + ".MSG",
                                      std::string(62, 'M') + ".MSG" + longName};
  writeFile("qvs.log", asFile(entries));
  EXPECT_EQ(sortedFile(ListKind::Scan, entries.size()),
            asFile({"", "", "A", "ECHO1", "ECHO1", "ECHO1", longName, longName, std::string(62, 'M'), "NODOT"}));
  writeFile("qv.log", asFile({"A.B.C", ".MSG"}));
  EXPECT_EQ(sortedFile(ListKind::Toss, 2), asFile({".MSG", "A.B.C"}));
}

TEST_F(AreaListTest, SortsInUnsignedByteOrderShorterFirst) {
  std::vector<std::string> entries = {"b", "\xFF", "B ", "\x80", "Ba", "1", " x", "", "B", "\x7F", "b"};
  writeFile("qv.log", asFile(entries));
  EXPECT_EQ(sortedFile(ListKind::Toss, entries.size()),
            asFile({"", " x", "1", "B", "B ", "Ba", "b", "b", "\x7F", "\x80", "\xFF"}));
}

// Names are hashed and compared a few whole words at a time, the bytes
// past a name's end masked off, and scan entries are searched for their
// dot many bytes at once: names of every length around those words must
// still be told apart by every byte, a zero byte included, and the dot
// found wherever it lies, never one past the entry's end. Loaded whole
// (each batch's names counted) and with the count ending one line early
// (the last batch taken line by line).
TEST_F(AreaListTest, NamesOfEveryLengthAreToldApartByEveryByte) {
  std::vector<std::string> names;
  for (std::size_t size = 0; size <= 41; ++size) {
    std::string name(size, 'N');
    names.push_back(name);
    names.push_back(name + std::string(1, '\0'));
    for (std::size_t at : {std::size_t{0}, size / 2, size - 1}) {
      if (at >= size) continue;
      for (char byte : {'\0', 'O', '\xFF'}) {
        std::string other = name;
        other[at] = byte;
        names.push_back(other);
      }
    }
  }
  std::vector<std::string> entries = names;
  entries.insert(entries.end(), names.rbegin(), names.rend());  // each name twice
  expectWholeAndOneShort(ListKind::Toss, entries, entries);

  std::vector<std::string> scans, cut;
  for (std::size_t at = 0; at <= 40; ++at) {
    scans.push_back(std::string(at, 'S') + ".MSG." + std::string(at % 7, 'X'));
    cut.push_back(std::string(at, 'S'));
    scans.push_back(std::string(at, 'D'));  // no dot; the next line begins with one
    cut.push_back(std::string(at, 'D'));
    scans.push_back(".D");
    cut.push_back("");
  }
  expectWholeAndOneShort(ListKind::Scan, scans, cut);
}

// Few names repeated are merged while loading; a list of mostly distinct
// names keeps one reference per entry. Either way the sorted file holds
// every entry, in order.
TEST_F(AreaListTest, MergedAndUnmergedListsWriteTheSameSortedFile) {
  auto expectSortedLikeReference = [this](ListKind kind, const std::vector<std::string>& entries,
                                          const std::vector<std::string>& names) {
    writeFile(std::string(detailsOf(kind).listFile), asFile(entries));
    std::vector<std::string> reference = names;
    std::sort(reference.begin(), reference.end());
    EXPECT_EQ(sortedFile(kind, entries.size()), asFile(reference));
  };

  std::vector<std::string> repeated;
  for (int i = 0; i < 20'000; ++i) repeated.push_back(std::string("AREA").append(std::to_string((i * 7) % 31)));
  expectSortedLikeReference(ListKind::Toss, repeated, repeated);

  // Repeats before and after far more distinct names than merging allows.
  std::vector<std::string> entries(700, "REPEATED.MSG");
  std::vector<std::string> names(700, "REPEATED");
  for (int i = 0; i < 120'000; ++i) {
    std::string name = std::string("N").append(std::to_string((i * 7919) % 120'000));
    entries.push_back(name + ".MSG");
    names.push_back(name);
  }
  for (int i = 0; i < 300; ++i) {
    entries.push_back(i % 2 ? "REPEATED.X" : "N5.Y");
    names.push_back(i % 2 ? "REPEATED" : "N5");
  }
  expectSortedLikeReference(ListKind::Scan, entries, names);
}

// However alike the names, the sort needs little stack: here on a thread
// with a stack as small as a helper's, names alike in more bytes than the
// sort looks at one by one, with groups large and small at every depth.
TEST_F(AreaListTest, LongLookAlikeNamesSortOnASmallStack) {
  NameArena arena;
  std::vector<NameArena::Ref> refs;
  std::vector<std::string> reference;
  for (int i = 0; i < 6000; ++i) {
    std::string name = std::string(40 + i % 50, 'L') + std::to_string((i * 7919) % 3000);
    reference.push_back(name);
    refs.push_back(arena.add(name));
  }
  std::sort(reference.begin(), reference.end());
  struct SortJob {
    NameArena& arena;
    std::vector<NameArena::Ref>& refs;
  } job{arena, refs};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 64 * 1024), 0);
  pthread_t sorter;
  auto sortOnThread = [](void* argument) -> void* {
    SortJob& sort = *static_cast<SortJob*>(argument);
    sortNames(sort.arena, sort.refs.data(), sort.refs.size());
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&sorter, &attributes, sortOnThread, &job), 0);
  pthread_join(sorter, nullptr);
  pthread_attr_destroy(&attributes);
  std::vector<std::string> sorted;
  for (NameArena::Ref ref : refs) sorted.emplace_back(arena.get(ref));
  EXPECT_EQ(sorted, reference);
}


// A list read in batches, on one thread or counted side by side on
// several, still takes exactly `count` lines, wherever the count falls, and
// never looks at a line after them.
class AreaListThreadsTest : public AreaListTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(AreaListThreadsTest, LargeListsTakeExactlyCountLinesWhereverTheCountFalls) {
  if (GetParam() > 1) map = makeThreadedMap(GetParam());
  std::vector<std::string> entries;
  for (int i = 0; i < 40'000; ++i) entries.push_back("AREA" + std::to_string((i * 13) % 97) + (i % 3 ? ".MSG" : ""));
  std::string tooLong(kMaxLineLength + 1, 'X');
  for (std::uint64_t count : {1, 999, 20'000, 39'999, 40'000}) {
    SCOPED_TRACE(count);
    writeFile("qv.log", asFile(entries) + tooLong + "\r\nNOT READ\r\n");
    std::vector<std::string> reference(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(count));
    std::sort(reference.begin(), reference.end());
    EXPECT_EQ(sortedFile(ListKind::Toss, count), asFile(reference));
  }
  for (auto [count, expected] : {std::pair<std::uint64_t, int>{40'001, error::kLineTooLong},
                                 std::pair<std::uint64_t, int>{40'000 + 2, error::kLineTooLong}}) {
    AreaList list(files, *map, key);
    try {
      list.load(ListKind::Toss, count);
      ADD_FAILURE() << "the line too long was taken";
    } catch (const FatalError& failure) {
      EXPECT_EQ(failure.errorNumber, expected);
      EXPECT_EQ(failure.location, Location::ListReadLine);
      EXPECT_EQ(failure.file.text(), "qv.log");
    }
    files.closeAllQuietly();
  }
  writeFile("qvs.log", asFile(entries) + "\x1A" + asFile(entries));  // a 0x1A ends the file
  AreaList list(files, *map, key);
  try {
    list.load(ListKind::Scan, entries.size() + 1);
    ADD_FAILURE() << "lines after the 0x1A were taken";
  } catch (const FatalError& failure) {
    EXPECT_EQ(failure.errorNumber, error::kInputPastEnd);
  }
  files.closeAllQuietly();
}

INSTANTIATE_TEST_SUITE_P(Threads, AreaListThreadsTest, ::testing::Values(1, 4));

}  // namespace
}  // namespace qvsum
