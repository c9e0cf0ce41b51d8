// The customer-animation scripts: parsing groups, commands and arguments,
// their links and typed data, the order of scripts, and bad scripts.
#include <map>
#include <string>
#include <vector>

#include "game/anim_table_fixture.h"
#include "game/tables/item_res.h"
#include "lib/cust_anim_writer.h"

namespace {

using animtest::AnimTablesTest;
using kvtools::CanimCommand;
using kvtools::CanimGroup;

// Scripts written as the CANIM.RES records (in order), then the archives
// opened as the game opens them.
struct FakeScripts {
  std::vector<std::string> records;
  void install() const {
    std::vector<kvtools::ScriptRecord> out;
    for (size_t i = 0; i < records.size(); ++i) out.push_back({"R" + std::to_string(100 + i), records[i]});
    gametest::write_script_archive("CANIM.RES", out);
    gametest::write_demo_script_archives();
    script_res.init();
  }
};

class CustAnimTest : public AnimTablesTest {
 protected:
  void TearDown() override {
    script_res.release();
    AnimTablesTest::TearDown();
  }
  FakeScripts scripts;
};

const std::vector<CanimGroup> kEveryKind{{"EatAtTable",
                                          {{"Sequence", "", {{"PERSON_SIT"}, {"PERSON"}}},
                                           {"Set_Item", "", {{"DOOR1", "R", "7"}}},
                                           {"Label", "Bite", {}},
                                           {"Goto", "2", {{"Bite", "300"}}},
                                           {"Unset_Item", "", {{"L", "9"}}},
                                           {"Stop", "", {{"PERSON"}}},
                                           {"Item_Sequence", "", {{"DOOR1", "INTRO"}}},
                                           {"Item_Stop", "", {{"DOOR1"}}}}},
                                         {"Empty", {}}};

TEST_F(CustAnimTest, EveryCommandKindParsesWithItsLinksAndData) {
  scripts.records = {kvtools::make_cust_anim_script(kEveryKind)};
  scripts.install();
  cust_anim_res.init();
  EXPECT_TRUE(cust_anim_res.loaded());
  ASSERT_EQ(cust_anim_res.group_count(), 2);
  const CustAnimGroup* eat = cust_anim_res.get_group(1);
  EXPECT_STREQ(eat->name, "EatAtTable");
  EXPECT_EQ(eat->index, 1);
  ASSERT_EQ(eat->command_count(), 8);
  EXPECT_EQ(cust_anim_res.get_group(2)->command_count(), 0);
  EXPECT_EQ(cust_anim_res.command_count(), 8);
  EXPECT_EQ(cust_anim_res.arg_count(), 8);

  const i32 kinds[] = {0, 1, 4, 3, 2, 5, 6, 7};
  for (i32 i = 1; i <= 8; ++i) {
    const CustAnimCommand* c = eat->get_command(i);
    EXPECT_EQ(c->kind, kinds[i - 1]) << i;
    EXPECT_EQ(c->index, i);
    EXPECT_EQ(c->next, i < 8 ? i + 1 : 0);
    EXPECT_EQ(cust_anim_res.get_command(i), c);
  }
  const CustAnimCommand* seq = eat->get_command(1);
  ASSERT_EQ(seq->arg_count(), 2);
  EXPECT_EQ(seq->get_arg(1)->next, seq->get_arg(2)->index);
  EXPECT_EQ(seq->get_arg(2)->next, 0);
  EXPECT_STREQ(seq->get_arg(2)->sequence_data()->name, "PERSON");
  EXPECT_EQ(seq->get_arg(3), nullptr);

  const CustAnimSetItem* set = eat->get_command(2)->get_arg(1)->set_item_data();
  ASSERT_NE(set, nullptr);
  EXPECT_STREQ(set->name, "DOOR1");
  EXPECT_EQ(set->letter, 'R');
  EXPECT_EQ(set->number, 7);
  EXPECT_STREQ(eat->get_command(3)->label_name(), "Bite");
  EXPECT_EQ(eat->get_command(3)->arg_count(), 0);
  ASSERT_NE(eat->get_command(4)->goto_number(), nullptr);
  EXPECT_EQ(*eat->get_command(4)->goto_number(), 2);
  const CustAnimGotoArg* jump = eat->get_command(4)->get_arg(1)->goto_data();
  EXPECT_STREQ(jump->name, "Bite");
  EXPECT_EQ(jump->number, 300);
  EXPECT_EQ(eat->get_command(5)->get_arg(1)->unset_item_data()->letter, 'L');
  EXPECT_EQ(eat->get_command(5)->get_arg(1)->unset_item_data()->number, 9);
  EXPECT_STREQ(eat->get_command(6)->get_arg(1)->stop_data()->name, "PERSON");
  EXPECT_STREQ(eat->get_command(7)->get_arg(1)->item_sequence_data()->sequence, "INTRO");
  EXPECT_STREQ(eat->get_command(8)->get_arg(1)->item_stop_data()->name, "DOOR1");

  // Another kind's accessor answers none.
  EXPECT_EQ(seq->goto_number(), nullptr);
  EXPECT_EQ(seq->label_name(), nullptr);
  EXPECT_EQ(seq->get_arg(1)->set_item_data(), nullptr);
  EXPECT_EQ(eat->get_command(2)->get_arg(1)->sequence_data(), nullptr);
  EXPECT_EQ(cust_anim_res.get_group(3), nullptr);
  EXPECT_EQ(cust_anim_res.get_arg(0), nullptr);

  cust_anim_res.deinit();
  EXPECT_EQ(cust_anim_res.group_count(), 0);
  EXPECT_FALSE(cust_anim_res.loaded());
}

TEST_F(CustAnimTest, LaterScriptsComeFirstAndSearchAnswersTheLastOfAName) {
  scripts.records = {kvtools::make_cust_anim_script({{"Walk", {{"sequence", "", {{"PERSON"}}}}}, {"First", {}}}),
                     kvtools::make_cust_anim_script({{"Second", {}}, {"Walk", {{"STOP", "", {{"PERSON"}}}}}})};
  scripts.install();
  cust_anim_res.init();
  ASSERT_EQ(cust_anim_res.group_count(), 4);
  EXPECT_STREQ(cust_anim_res.get_group(1)->name, "Second");
  EXPECT_STREQ(cust_anim_res.get_group(4)->name, "First");
  // Lower- and upper-case keywords parse the same.
  EXPECT_EQ(cust_anim_res.get_group(2)->get_command(1)->kind, cust_anim::kStop);
  EXPECT_EQ(cust_anim_res.get_group(3)->get_command(1)->kind, cust_anim::kSequence);
  EXPECT_EQ(cust_anim_res.search("Walk"), 3);
  EXPECT_EQ(cust_anim_res.search("walk"), 0);
  EXPECT_EQ(cust_anim_res.search("Nothing"), 0);
}

TEST_F(CustAnimTest, BadScriptsAreReportedAndSkippedToTheNextGroup) {
  const std::string ok = kvtools::make_cust_anim_script({{"Fine", {{"Sequence", "", {{"PERSON"}}}}}});
  scripts.records = {
      // a name of 25 characters, then a good group
      kvtools::make_cust_anim_script({{"ABCDEFGHIJKLMNOPQRSTUVWXY", {}}}) + ok,
      // an unknown keyword inside a group keeps the commands before it
      kvtools::make_cust_anim_script({{"Broken", {{"Sequence", "", {{"PERSON"}}}, {"Dance", "", {{"X"}}}}}}) + ok,
      // a first token that is not Group, and an argument name too long
      "Grope Fine\r\n" + kvtools::make_cust_anim_script({{"Long", {{"Stop", "", {{"A_NAME_OF_TWENTY_CHAR"}}}}}}),
      // an empty record, and one that ends inside a group
      "", "Group Cut\r\n{\r\n  Sequence\r\n  {\r\n    PERSON\r\n"};
  kvtest::BoxRecorder boxes;
  scripts.install();
  cust_anim_res.init();
  std::vector<std::string> groups;
  for (i32 i = 1; i <= cust_anim_res.group_count(); ++i) groups.push_back(cust_anim_res.get_group(i)->name);
  EXPECT_EQ(groups, (std::vector<std::string>{"Cut", "Long", "Broken", "Fine", "Fine"}));
  EXPECT_EQ(cust_anim_res.get_group(1)->command_count(), 1);
  EXPECT_EQ(cust_anim_res.get_group(3)->command_count(), 1);
  ASSERT_EQ(boxes.calls.size(), 4u);
  std::string texts;
  for (const auto& call : boxes.calls) texts += call.text + "|";
  EXPECT_NE(texts.find("script 3: unexpected \"Grope\""), std::string::npos) << texts;
  EXPECT_NE(texts.find("A_NAME_OF_TWENTY_CHAR"), std::string::npos) << texts;
  EXPECT_NE(texts.find("script 2: unexpected \"Dance\""), std::string::npos) << texts;
  EXPECT_NE(texts.find("script 1: unexpected \"ABCDEFGHIJKLMNOPQRSTUVWXY\""), std::string::npos) << texts;
}

TEST_F(CustAnimTest, TheDemoScriptsNameClipsTheAnimationTableFinds) {
  for (const auto& e :
       std::filesystem::directory_iterator(gametest::source_dir() / "content/RESOURCE/CANIM.RES.scripts"))
    scripts.records.push_back(kvtools::read_text_file(e.path()));
  EXPECT_EQ(scripts.records.size(), 4u);
  kvtest::BoxRecorder boxes;
  scripts.install();
  cust_anim_res.init();
  EXPECT_TRUE(boxes.calls.empty());
  EXPECT_EQ(cust_anim_res.group_count(), 5);
  std::vector<bool> kinds(cust_anim::kKindCount);
  for (i32 i = 1; i <= cust_anim_res.command_count(); ++i) kinds[cust_anim_res.get_command(i)->kind] = true;
  for (i32 k = 0; k < cust_anim::kKindCount; ++k) EXPECT_TRUE(kinds[k]) << cust_anim::keyword(k);

  write_set();
  build_demo_anims();
  animation_res.init();
  item_res.init();
  // Every set with all its aliases: a unit plays the clips of its own set.
  for (i32 id = 1; id <= animation_res.count(); ++id) animation_res.get_record(id).load_clip(0);
  auto clip_found = [](const char* name) {
    i32 record = 0, clip = 0;
    return animation_res.find_anim(name, record, clip, false) != nullptr;
  };
  for (i32 i = 1; i <= cust_anim_res.arg_count(); ++i) {
    const CustAnimArg* a = cust_anim_res.get_arg(i);
    std::vector<const char*> clips, items;
    if (auto d = a->sequence_data()) clips.push_back(d->name);
    if (auto d = a->stop_data()) clips.push_back(d->name);
    if (auto d = a->item_stop_data()) items.push_back(d->name);
    if (auto d = a->set_item_data()) items.push_back(d->name);
    if (auto d = a->item_sequence_data()) {
      items.push_back(d->item);
      clips.push_back(d->sequence);
    }
    for (const char* name : clips) EXPECT_TRUE(clip_found(name)) << name;
    for (const char* name : items) EXPECT_GT(item_res.search_item(name), 0) << name;
  }
  item_res.deinit();
}

}  // namespace
