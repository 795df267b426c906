// No terminal at all: the run's screen lives in the console model alone, as
// when the program has no controlling terminal.
#pragma once

#include <string_view>

#include "platform/terminal.h"

namespace qvsum::bench {

class HeadlessTerminal final : public Terminal {
 public:
  bool present() const override { return false; }
  void paintRow(int, std::string_view) override {}
  void placeCursor(int, int, bool) override {}
  void moveForTheShell(int, bool) override {}
  ScreenSize size() override { return {}; }
  void acquire() override {}
  void write(std::string_view) override {}
  void release(bool) override {}
  bool takeRepaintRequest() override { return false; }
};

}  // namespace qvsum::bench
