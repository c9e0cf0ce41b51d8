// Seam slots: the Null… implementation until a real one is installed, and a
// required slot left empty stops the start with a report naming it.
#include "core/seam.h"

#include <gtest/gtest.h>

#include "core/err.h"
#include "support/test_support.h"

namespace {

class GreetingSeam {
 public:
  virtual ~GreetingSeam() = default;
  virtual int greet() = 0;
};
class NullGreetingSeam : public GreetingSeam {
 public:
  int greet() override { return 0; }
};
class LoudGreeting final : public GreetingSeam {
 public:
  int greet() override { return 7; }
};

}  // namespace

TEST(Seam, NullUntilInstalledAndARequiredSlotLeftEmptyIsFatalByName) {
  NullGreetingSeam null;
  LoudGreeting loud;
  SeamSlot<GreetingSeam> greeting("greeting_seam", &null);
  EXPECT_EQ(greeting.get().greet(), 0);
  greeting.install(loud);
  EXPECT_EQ(greeting.get().greet(), 7);

  {
    SeamSlot<GreetingSeam> farewell("farewell_seam", nullptr);
    EXPECT_FALSE(farewell.installed());
    EXPECT_FATAL(farewell.get(), "farewell_seam");
    EXPECT_FATAL(SeamSlotBase::verify_all(), "farewell_seam");
    farewell.install(loud);
    SeamSlotBase::verify_all();
    EXPECT_EQ(farewell.get().greet(), 7);
  }
  // A slot that is gone is no longer checked.
  SeamSlot<GreetingSeam> empty("empty_seam", nullptr);
  EXPECT_FATAL(SeamSlotBase::verify_all(), "empty_seam");
}
