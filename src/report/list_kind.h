// The two kinds of entry and everything that differs between them.
#pragma once

#include <string_view>

#include "logpass/log_pass.h"

namespace qvsum {

enum class ListKind { Toss, Scan };

// A kind's files and the texts of its report block.
struct KindDetails {
  std::string_view listFile;
  std::string_view sortedFile;
  std::string_view title;
  std::string_view totalLabel;
};

inline const KindDetails& detailsOf(ListKind kind) {
  static constexpr KindDetails kToss = {kTossListFile, kTossSortedFile, "Message Areas Tossed",
                                        "Total Messages Tossed:"};
  static constexpr KindDetails kScan = {kScanListFile, kScanSortedFile, "Message Areas Scanned",
                                        "Total Messages Scanned:"};
  return kind == ListKind::Toss ? kToss : kScan;
}

}  // namespace qvsum
