// A restaurant's links: its messages with the game events they key, its
// opinions and its franchise membership.
#include <string>
#include <vector>

#include "support/recording_game_seams.h"
#include "world/firm/firm_fixture.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"

using namespace firmtest;

namespace {

// Exercises the records a restaurant is tied to: messages and the script events keyed by them,
// opinions, and franchise membership. SetUp adds a company before the city and its restaurants;
// TearDown removes the restaurants before the franchises and companies they refer to.
class FirmLinksTest : public FirmTest {
 protected:
  void SetUp() override {
    FirmTest::SetUp();
    group_array.add_group(1, "Harbour Foods", "HF", ColorRGBA(0, 128, 255, 255));
    new_city(16, 16, &city);
  }
  void TearDown() override {
    occupier_array.deinit();
    franchise_array.deinit();
    group_array.deinit();
    FirmTest::TearDown();
  }
  u16 city = 0;
};

TEST_F(FirmLinksTest, FirmLinksDeletingAMessageDeletesTheEventItKeys) {
  Firm& f = add_firm(city, 2, 2);
  RecordingScriptApi scripts;
  SeamSwap<ScriptApi> swap{script_api, install_script_api, scripts};
  std::vector<std::string> calls;
  // Only key 2 has an event, number 7, so deleting the second message must look up its number and
  // then delete event 7.
  scripts.on_find_event = [&](i32 kind, i32 key) {
    calls.push_back("find " + std::to_string(kind) + " " + std::to_string(key));
    return key == 2 ? 7 : 0;
  };
  scripts.on_del_event = [&](i32 event) { calls.push_back("del " + std::to_string(event)); };
  f.messages.changed = 0;
  const i32 first = f.add_message(1, "one");
  const i32 second = f.add_message(2, "two");
  EXPECT_EQ(f.messages.changed, 1);
  ASSERT_EQ(f.get_message_count(), 2);
  ASSERT_EQ(second, 2);
  f.del_message(2);
  f.del_message(5);  // no such entry: nothing
  EXPECT_EQ(calls, (std::vector<std::string>{"find 1 2", "del 7"}));
  EXPECT_EQ(f.get_message_count(), 1);
  EXPECT_EQ(f.messages.number(1), first);
  EXPECT_EQ(message_array[second], nullptr);
}

TEST_F(FirmLinksTest, FirmLinksOpinionsAndFranchiseMembership) {
  Firm& a = add_firm(city, 2, 2, "A");
  a.add_opinion(40);
  a.add_opinion(41);
  a.del_opinion(1);
  // Deletion goes by position: removing 1 moves opinion 41 up into its place, and 9 is past the
  // end and changes nothing.
  a.del_opinion(9);
  EXPECT_EQ(a.get_opinion_count(), 1);
  EXPECT_EQ(a.get_opinion_recno(1), 41u);
  EXPECT_FALSE(a.in_franchise());

  // Creating the franchise already enrols A; B has to join by set_franchise.
  const i32 chain = franchise_array.add(a.record_no, 1);
  Firm& b = add_firm(city, 6, 6, "B");
  b.set_franchise(u16(chain));
  EXPECT_TRUE(a.in_franchise() && b.in_franchise());
}

}  // namespace
