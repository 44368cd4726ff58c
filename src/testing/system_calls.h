// The replaceable system calls of a test put back as they were, whichever way the test ends.
#pragma once

#include "platform/system_calls.h"

namespace testing_support {

// Saves the table when made and puts it back when it goes, so that a test's stand-ins end with
// the test even when a failed assertion ends it early.
class SystemCallsRestored {
 public:
  SystemCallsRestored() = default;
  ~SystemCallsRestored() { platform::systemCalls() = saved_; }
  SystemCallsRestored(const SystemCallsRestored&) = delete;
  SystemCallsRestored& operator=(const SystemCallsRestored&) = delete;

 private:
  platform::SystemCalls saved_ = platform::systemCalls();
};

}  // namespace testing_support
