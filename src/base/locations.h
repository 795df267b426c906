// Location numbers: one per place in the program that calls an operation
// which can fail. The fatal error report shows it, so that a number a user
// reports leads to one line of code in every version. Never reuse or
// renumber one; add new ones at the end of their group. A number no place
// uses any more stays, named Retired, so that the uniqueness check keeps it
// from being given again.
#pragma once

#include <array>
#include <cstdint>

namespace qvsum {

enum class Location : std::uint32_t {
  // Run sequence and kind phases (run/)
  BannerHome = 101,
  BannerLabel = 102,
  ClosingFirstPause = 103,
  ClosingLastPause = 104,
  RunOutOfMemory = 105,
  TossAnalyzingPause = 111,
  TossSortingPause = 112,
  TossWritingPause = 113,
  ScanSortingPause = 114,
  ScanWritingPause = 115,
  ProgressField = 121,

  // Log pass (logpass/)
  LogOpen = 201,
  TossListOpen = 202,
  ScanListOpen = 203,
  LogAtEnd = 204,
  LogReadLine = 205,
  TossEntryWrite = 206,
  RetiredTossEntryEnd = 207,  // an entry now goes out with its line end
  ScanEntryWrite = 208,
  RetiredScanEntryEnd = 209,  // an entry now goes out with its line end
  LogClose = 210,
  TossListClose = 211,
  ScanListClose = 212,

  // Area lists (report/area_list)
  ListMeasureOpen = 301,
  ListLength = 302,
  ListMeasureClose = 303,
  ListRemoveEmpty = 304,
  ListReadOpen = 305,
  ListReadLine = 306,
  ListReadClose = 307,
  ListOutOfMemory = 308,
  SortedOpen = 311,
  SortedWrite = 312,
  SortedEndLine = 313,
  SortedClose = 314,

  // Report writer (report/report_writer)
  PrimingOpen = 351,
  PrimingReadLine = 352,
  PrimingClose = 353,
  CountingOpen = 354,
  ReportOpen = 355,
  HeaderWrite = 356,
  HeaderEnd = 357,
  HeaderGapEnd = 358,
  TitleTab = 359,
  TitleWrite = 360,
  TitleEnd = 361,
  TitleGapEnd = 362,
  CountingAtEnd = 363,
  CountingReadLine = 364,
  AreaNameTab = 365,
  AreaNameWrite = 366,
  AreaCountTab = 367,
  AreaCountWrite = 368,
  AreaEnd = 369,
  UnderlineTab = 370,
  UnderlineWrite = 371,
  UnderlineEnd = 372,
  TotalLabelTab = 373,
  TotalLabelWrite = 374,
  TotalCountTab = 375,
  TotalCountWrite = 376,
  TotalEnd = 377,
  BlockGapEnd = 378,
  BlockCloseAll = 379,
  BlockRemoveList = 380,
  BlockRemoveSorted = 381,
};

// Every location, for the test that keeps them unique.
inline constexpr std::array kAllLocations = {
    Location::BannerHome, Location::BannerLabel, Location::ClosingFirstPause,
    Location::ClosingLastPause, Location::RunOutOfMemory, Location::TossAnalyzingPause,
    Location::TossSortingPause, Location::TossWritingPause, Location::ScanSortingPause,
    Location::ScanWritingPause, Location::ProgressField,
    Location::LogOpen, Location::TossListOpen, Location::ScanListOpen, Location::LogAtEnd,
    Location::LogReadLine, Location::TossEntryWrite, Location::RetiredTossEntryEnd,
    Location::ScanEntryWrite, Location::RetiredScanEntryEnd, Location::LogClose,
    Location::TossListClose, Location::ScanListClose,
    Location::ListMeasureOpen, Location::ListLength, Location::ListMeasureClose,
    Location::ListRemoveEmpty, Location::ListReadOpen, Location::ListReadLine,
    Location::ListReadClose, Location::ListOutOfMemory, Location::SortedOpen,
    Location::SortedWrite, Location::SortedEndLine, Location::SortedClose,
    Location::PrimingOpen, Location::PrimingReadLine, Location::PrimingClose,
    Location::CountingOpen, Location::ReportOpen, Location::HeaderWrite, Location::HeaderEnd,
    Location::HeaderGapEnd, Location::TitleTab, Location::TitleWrite, Location::TitleEnd,
    Location::TitleGapEnd, Location::CountingAtEnd, Location::CountingReadLine,
    Location::AreaNameTab, Location::AreaNameWrite, Location::AreaCountTab,
    Location::AreaCountWrite, Location::AreaEnd, Location::UnderlineTab,
    Location::UnderlineWrite, Location::UnderlineEnd, Location::TotalLabelTab,
    Location::TotalLabelWrite, Location::TotalCountTab, Location::TotalCountWrite,
    Location::TotalEnd, Location::BlockGapEnd, Location::BlockCloseAll,
    Location::BlockRemoveList, Location::BlockRemoveSorted,
};

}  // namespace qvsum
