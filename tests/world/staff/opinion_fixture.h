#pragma once
// A customer of a Steakhouse restaurant with a catalogue of opinions
// compiled from the test's own source by the developer command.
#include <gtest/gtest.h>

#include <string>

#include "game/tables/opinion_res.h"
#include "support/test_support.h"
#include "world/firm/firm.h"
#include "world/staff/opinion_array.h"
#include "world/unit/customer_fixture.h"

namespace opiniontest {

// One opinion of the source: its variants as (seriousness, text, condition).
struct Variant {
  int seriousness;
  std::string text;
  std::string cond;
};

inline std::string opinion_source(int id, const std::vector<Variant>& variants) {
  std::string s = "[ID]" + std::to_string(id) + "\n[CLASS]FOOD_QUALITY\n[TYPE]FOOD_QUALITY\n";
  for (const Variant& v : variants)
    s += "[STR]" + v.text + "\n[SERIOUS]" + std::to_string(v.seriousness) + "\n[COND]" + v.cond + "\n";
  return s + "\n";
}

class OpinionTest : public customertest::CustomerTest {
 protected:
  void TearDown() override {
    opinion_array.deinit();
    opinion_array.set_judged_staff(nullptr);
    opinion_res.deinit();
    CustomerTest::TearDown();
  }

  // Compiles the source into the game's catalogue; ids must run 1..n.
  static void use_catalogue(const std::string& source) {
    const std::string in = kvtest::work_dir() + "/opinion_fixture.txt";
    const std::string out = kvtest::work_dir() + "/opinion_fixture.res";
    kvtest::write_text(in, source);
    const char* words[] = {"kelvora", "OPINION", in.c_str(), out.c_str()};
    kvtest::BoxRecorder boxes;
    ASSERT_EQ(opinion_res.compile(4, words), 0) << (boxes.calls.empty() ? "" : boxes.calls[0].text);
    const std::vector<u8> bytes = kvtest::read_file(out);
    opinion_res.read_image(bytes.data(), bytes.size(), "fixture");
  }

  UnitCustomer& guest() {
    u32 visitor = 0;
    add_visitor(&visitor);
    return add_customer(visitor);
  }
};

}  // namespace opiniontest
