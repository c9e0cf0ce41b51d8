// Campaign variables: lookups by name, values held as text, slots freed and
// taken again, section 42's bytes and its refusals, and the in-game steps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/steps.h"
#include "play/script/campaign_vars.h"
#include "play/script/es_value.h"
#include "play/script/script_link.h"

namespace {

ESValue int_value(i32 v) {
  ESValue e;
  e.set_int(v);
  return e;
}
ESValue float_value(float v) {
  ESValue e;
  e.set_float(v);
  return e;
}

// Gives the list's whole saved state as bytes, so one comparison covers the slots and the
// empty-slot list together. A failed write is reported here, and the test still goes on with the
// bytes written so far.
std::vector<u8> vars_image(const NamedValueArray& list) {
  ByteWriter w;
  EXPECT_TRUE(list.write(w));
  return w.take();
}

// A live slot's bytes as the section holds them.
std::vector<u8> record_bytes(const char* name, u8 kind, const char* text) {
  // The flag byte comes first and stays 0 for a live slot. Because the record starts out filled
  // with zeros, short names and texts get their zero ends and padding without further work. There
  // is no length check: the name must fit 16 bytes and the text the rest of the record.
  std::vector<u8> b(1 + NamedValue::kSize, 0);
  std::memcpy(&b[1], name, std::strlen(name));
  // The kind follows the 16-byte name, and the text starts one byte after it, both shifted by 1
  // for the flag.
  b[1 + 16] = kind;
  std::memcpy(&b[1 + 17], text, std::strlen(text));
  return b;
}

// Tests use two lists: vars, which is new for each test, and the shared campaign_vars. The shared
// one is cleared afterwards, otherwise its slots would shift the numbers the next test expects.
class CampaignVarsTest : public ::testing::Test {
 protected:
  void TearDown() override { campaign_vars.clear(); }
  NamedValueArray vars;
};

TEST_F(CampaignVarsTest, CampaignVarsNamesFindTheHighestSlotWhateverTheCase) {
  const i32 tut = vars.add_value("Tut7StartTime", int_value(480));
  EXPECT_EQ(vars.find("TUT7STARTTIME"), tut);
  EXPECT_STREQ(vars.get_text("tut7starttime"), "480");
  EXPECT_EQ(vars.entry(tut)->kind, 1);

  const i32 first = vars.add_value("A", int_value(5));
  // Adding a name again does not replace the first value. It takes a slot of its own, and find
  // gives the higher slot, so the 6 hides the 5.
  const i32 second = vars.add_value("A", int_value(6));
  EXPECT_EQ(vars.find("a"), second);
  // Deletes what find gives, the second "A", so the older value shows again. The freed slot keeps
  // its number but has no entry, just like number 99, which was never used.
  vars.del_value("A");
  EXPECT_EQ(vars.find("A"), first);
  EXPECT_STREQ(vars.get_text("A", 1), "5");
  EXPECT_TRUE(vars.is_deleted(second));
  EXPECT_EQ(vars.entry(second), nullptr);
  EXPECT_EQ(vars.entry(99), nullptr);

  // A name alone, as the tile game's flag.
  const i32 frozen = vars.add("frozen");
  EXPECT_EQ(vars.entry(frozen)->kind, 0);
  EXPECT_STREQ(vars.get_text("frozen"), "");
}

TEST_F(CampaignVarsTest, CampaignVarsSetValueKeepsTheKindAndAbsentNamesChangeNothing) {
  vars.add_value("A", int_value(5));
  // The float is printed with six decimals over the old "5", while the kind stays the 1 that the
  // int gave it.
  vars.set_value("A", float_value(2.5f));
  EXPECT_STREQ(vars.get_text("A"), "2.500000");
  EXPECT_EQ(vars.entry(vars.find("A"))->kind, 1);
  vars.set_value("A", 3, "plain text");
  EXPECT_STREQ(vars.get_text("A"), "plain text");

  // The bytes are taken before the calls on the absent name. Equal bytes afterwards show that
  // set_value added no slot and del_value freed none.
  const std::vector<u8> before = vars_image(vars);
  vars.set_value("B", int_value(1));
  vars.del_value("B");
  // An absent name reads as empty text, not null, and find answers 0, which is no slot since slots
  // count from 1.
  EXPECT_STREQ(vars.get_text("B"), "");
  EXPECT_EQ(vars.find("B"), 0);
  EXPECT_EQ(vars.find(nullptr), 0);
  EXPECT_EQ(vars_image(vars), before);
}

TEST_F(CampaignVarsTest, CampaignVarsLongNamesAndTextsAreCutToTheirFields) {
  const i32 slot = vars.add_value("TwentyCharacterName1", float_value(1e30f));
  const NamedValue& v = *vars.entry(slot);
  // A 16-byte field holds 15 characters and a zero, so the 20 characters lose "Name1".
  EXPECT_STREQ(v.name, "TwentyCharacter");
  char printed[64];
  // This prints 31 digits before the point, then ".000000". Cutting at 31 characters therefore
  // drops the point and the decimals, leaving room for the zero in a 32-byte field.
  std::snprintf(printed, sizeof printed, "%f", double(1e30f));
  EXPECT_EQ(std::string(v.text), std::string(printed).substr(0, 31));
  // The long name finds what it was cut to.
  EXPECT_EQ(vars.find("TwentyCharacterName1"), slot);
  vars.set_value("TwentyCharacter", 3, std::string(40, 'x').c_str());
  EXPECT_EQ(std::string(vars.get_text("TwentyCharacter")), std::string(31, 'x'));
}

TEST_F(CampaignVarsTest, CampaignVarsAFreedSlotIsTakenAgainAndSavedInPlace) {
  // An empty list is a two-byte slot count of 0 followed by a four-byte empty-slot count of 0.
  EXPECT_EQ(vars_image(vars), (std::vector<u8>{0, 0, 0, 0, 0, 0}));

  vars.add_value("One", 1, "1");
  vars.add_value("Two", 1, "2");
  vars.add_value("Three", 3, "three");
  // Removing a middle slot moves nothing: "Three" stays in slot 3, so slot numbers held elsewhere
  // still fit.
  vars.remove(2);
  // Slot 2 freed: its byte 1, the empty-slot list names it.
  std::vector<u8> want{3, 0};
  auto append = [&](const std::vector<u8>& b) { want.insert(want.end(), b.begin(), b.end()); };
  append(record_bytes("One", 1, "1"));
  append({1});
  append(record_bytes("Three", 3, "three"));
  // One free slot: the count 1 in four bytes, then slot number 2 in four bytes and four zero
  // bytes.
  append({1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(vars_image(vars), want);

  // A load restores the slots and the free one, which the next add takes.
  const std::vector<u8> image = want;
  ByteReader r(image.data(), image.size());
  ASSERT_TRUE(campaign_vars.read(r));
  // The read must stop exactly at the section's end, or whatever follows it in a save would be
  // read from the wrong place.
  EXPECT_EQ(r.remaining(), 0u);
  EXPECT_EQ(campaign_vars.size(), 3);
  EXPECT_TRUE(campaign_vars.is_deleted(2));
  // Slot 2 came back through the saved empty-slot list; without it this add would get slot 4.
  EXPECT_EQ(campaign_vars.add_value("Four", 1, "4"), 2);

  // The list that was never reloaded reuses the slot too. Kind 0 and an all-zero text in the bytes
  // below show that nothing of "Two" is left behind.
  EXPECT_EQ(vars.add("Four"), 2);
  want = {3, 0};
  append(record_bytes("One", 1, "1"));
  append(record_bytes("Four", 0, ""));
  append(record_bytes("Three", 3, "three"));
  append({0, 0, 0, 0});
  EXPECT_EQ(vars_image(vars), want);
}

TEST_F(CampaignVarsTest, CampaignVarsABadSectionIsRefusedAndTheListKept) {
  campaign_vars.add_value("Kept", 1, "7");
  const std::vector<u8> kept = vars_image(campaign_vars);

  // Builds a section up to its empty-slot count: a slot count of 1, the given flag, then a full
  // record. The count is left off so that a case can test its absence or add a bad one.
  auto one_slot = [](u8 flag, u8 kind) {
    std::vector<u8> b{1, 0};
    std::vector<u8> rec = record_bytes("X", kind, "1");
    rec[0] = flag;
    b.insert(b.end(), rec.begin(), rec.end());
    return b;
  };
  auto with_queue = [](std::vector<u8> b, std::vector<u8> queue) {
    b.insert(b.end(), queue.begin(), queue.end());
    return b;
  };
  struct Case {
    const char* what;
    std::vector<u8> bytes;
  };
  // One slot with flag 1 and so no record bytes, which makes slot 1 the single number the
  // empty-slot list may name.
  const std::vector<u8> empty_slot{1, 0, 1};
  const Case cases[] = {
      {"nothing", {}},
      {"a kind past 3", with_queue(one_slot(0, 4), {0, 0, 0, 0})},
      {"a slot flag of 2", with_queue(one_slot(2, 1), {0, 0, 0, 0})},
      {"more slots than bytes", {0xFF, 0xFF, 0}},
      {"a record cut short", {1, 0, 0, 'X', 0}},
      {"no empty-slot count", one_slot(0, 1)},
      {"a free slot that is live", with_queue(one_slot(0, 1), {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0})},
      {"a free slot past the count", with_queue(empty_slot, {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0})},
      {"a free slot named twice", with_queue(empty_slot, {2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0})},
      {"more free slots than bytes", with_queue(empty_slot, {1, 0, 0, 0, 1, 0, 0})},
  };
  for (const Case& c : cases) {
    ByteReader r(c.bytes.data(), c.bytes.size());
    EXPECT_FALSE(campaign_vars.read(r)) << c.what;
    // Compared after each case, so a read that had already replaced some slots before it failed
    // would show up here.
    EXPECT_EQ(vars_image(campaign_vars), kept) << c.what;
  }

  // Names and texts without their zero end within their fields.
  std::vector<u8> full{1, 0, 0};
  // All 16 name bytes and all 32 text bytes are filled, with no zero among them. The read accepts
  // this but keeps 15 and 31 characters, giving the last byte of each field to the zero.
  full.insert(full.end(), 16, 'N');
  full.push_back(3);
  full.insert(full.end(), 32, 'T');
  full.insert(full.end(), 4, 0);
  ByteReader r(full.data(), full.size());
  ASSERT_TRUE(campaign_vars.read(r));
  EXPECT_EQ(std::string(campaign_vars.entry(1)->name), std::string(15, 'N'));
  EXPECT_EQ(std::string(campaign_vars.get_text(std::string(15, 'N').c_str())), std::string(31, 'T'));
}

TEST_F(CampaignVarsTest, CampaignVarsLastUntilTheInGameListsAreReleased) {
  ScriptLink link;
  link.init_ingame(IngameStep::campaign_variables);
  campaign_vars.add_value("Tut10Supplier", 3, "FRESHCO");
  // A second start must leave the values alone, and so must the release of another step. The
  // release of this step empties the list, after which slots count from 1 again.
  link.init_ingame(IngameStep::campaign_variables);
  link.deinit_ingame(IngameStep::tips_manager);
  EXPECT_EQ(campaign_vars.find("Tut10Supplier"), 1);
  link.deinit_ingame(IngameStep::campaign_variables);
  EXPECT_EQ(campaign_vars.size(), 0);
  EXPECT_EQ(campaign_vars.add("Next"), 1);
}

}  // namespace
