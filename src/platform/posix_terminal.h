// Terminal on the controlling terminal (/dev/tty), painted with ECMA-48
// control sequences.
#pragma once

#include "platform/terminal.h"

namespace qvsum {

class PosixTerminal final : public Terminal {
 public:
  PosixTerminal();  // opens /dev/tty, or stays headless
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  bool present() const override { return fd_ >= 0; }
  bool takesControlSequences() const override;
  ScreenSize size() override;
  void acquire() override;
  void followForeground() override;
  void write(std::string_view bytes) override;
  void release(bool discardTypeAhead) override;
  bool takeRepaintRequest() override;

 private:
  int fd_ = -1;
};

}  // namespace qvsum
