// The restaurant constants: the conversions of their value texts and a
// missing key.
#include "world/firm/firm_fixture.h"

using namespace firmtest;

namespace {

class FirmConstTest : public FirmTest {
 protected:
  std::string extra_constants() override {
    return "{COMFRATI}\n[SHAREPEN]12\n{DEMAND}\n[BASICRAT]3.9\n[MINDADE]4.7\n{ORDER}\n[LMAIN]-20\n"
           "{RESTATT}\n[EOPEN]-1\n[DCLOSE]23\n[CAUPINT]none\n";
  }
};

TEST_F(FirmConstTest, FirmConstConversions) {
  EXPECT_FLOAT_EQ(firm_const.sharepen, 12.0f);
  EXPECT_EQ(firm_const.basicrat, 3);
  EXPECT_EQ(firm_const.mindade, 4);
  EXPECT_EQ(firm_const.lmain, -20);
  EXPECT_FLOAT_EQ(firm_const.eopen, -60);
  EXPECT_FLOAT_EQ(firm_const.dclose, 1380);
  EXPECT_FLOAT_EQ(firm_const.caupint, 0);  // no leading number
  // Keys of the demo section beside them.
  EXPECT_EQ(firm_const.mcounter, 100);
  EXPECT_EQ(firm_const.mlancost, 50000);
  EXPECT_FLOAT_EQ(firm_const.writeoff, 0.3f);
}

TEST_F(FirmTest, FirmConstMissingKeyIsFatal) {
  std::string text = firm_constants();
  const size_t at = text.find("[MaxRRSpn]");
  ASSERT_NE(at, std::string::npos);
  text.erase(at, text.find('\n', at) - at);
  citytest::set_constants(text);
  EXPECT_FATAL(FirmArray::load_constants(), "MaxRRSpn missing in section FIRMMISC");
}

}  // namespace
