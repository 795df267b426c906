// The Os of the system the tests run on, for tests on real files.
#pragma once

#include <memory>
#include <utility>

#include "platform/port.h"
#include "support/forwarding_os.h"

namespace qvsum::testing {

class NativeOs final : public ForwardingOs {
 public:
  NativeOs() : NativeOs(makeSystemOs()) {}

 private:
  explicit NativeOs(std::unique_ptr<Os> system) : ForwardingOs(*system), system_(std::move(system)) {}

  std::unique_ptr<Os> system_;
};

}  // namespace qvsum::testing
