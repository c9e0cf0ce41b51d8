// News messages: the MESSAGE table with its texts, the global list and the
// restaurants' lists, the trigger's posting and expiry, the clock's flags
// and the saved forms.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/interface_texts.h"
#include "core/date.h"
#include "core/err.h"
#include "game/game_fixture.h"
#include "game/message.h"
#include "game/tables/message_res.h"
#include "game/tables/unit_res.h"
#include "game/message_trigger.h"
#include "game/table_fixture.h"
#include "lib/txr_writer.h"

namespace {

using tabletest::TablesTest;

// Restaurants as the seams show them, by occupier number.
struct FakeFirm {
  FirmMessages messages;
  bool player = true;
  // Compared with the threshold of the opinion rule, row 5 of the table, in the hourly pass.
  i32 opinions = 0;
  std::string name;
};

// Cities of restaurants over the city, restaurant and panel seams.
struct FakeWorld {
  // Index 0 holds city 1: the seam counts cities and the places within them from 1, hence the
  // subtractions in the handlers.
  std::vector<std::vector<i32>> cities;  // occupier numbers, in each city's order
  // Runs parallel to cities; add_city extends both, so a city number is valid in either.
  std::vector<bool> deleted;
  // A map keeps its entries in place when others are added, so the list pointers and name pointers
  // handed out by the handlers stay good.
  std::map<i32, FakeFirm> firms;
  int refreshes = 0;

  RecordingGameCitySeam city;
  RecordingPanelsApi panels;

  // The handlers capture this object's address, so it must not be copied or moved once built.
  // Those that take an occupier look it up with count() first, because operator[] alone would
  // create a restaurant for an unknown number.
  explicit FakeWorld(RecordingGameFirmSeam& firm) {
    city.on_city_array_size = [this] { return i32(cities.size()); };
    // Elements of a vector<bool> come back as proxy objects; the cast makes the handler return a
    // plain bool.
    city.on_city_deleted = [this](i32 c) { return bool(deleted[size_t(c - 1)]); };
    city.on_city_firm_count = [this](i32 c) { return i32(cities[size_t(c - 1)].size()); };
    city.on_city_firm = [this](i32 c, i32 i) { return cities[size_t(c - 1)][size_t(i - 1)]; };
    firm.on_firm_messages = [this](i32 o) { return firms.count(o) ? &firms[o].messages : nullptr; };
    // Zero stands for "no message". It is what a post to an unknown occupier such as 99 ends up
    // returning.
    firm.on_add_message = [this](i32 o, i32 type, const char* text) {
      return firms.count(o) ? firms[o].messages.add(o, type, text) : 0;
    };
    firm.on_remove_message = [this](i32 o, i32 i) {
      if (firms.count(o)) firms[o].messages.remove(i);
    };
    firm.on_firm_is_player = [this](i32 o) { return firms.count(o) && firms[o].player; };
    firm.on_firm_opinion_count = [this](i32 o) { return firms.count(o) ? firms[o].opinions : 0; };
    firm.on_firm_name = [this](i32 o) { return firms.count(o) ? firms[o].name.c_str() : ""; };
    panels.on_refresh_message_panel = [this] { ++refreshes; };
  }
  // Naming the restaurants is also what creates their map entries. A test that wants another name
  // or a rival sets it after this call.
  void add_city(std::vector<i32> occupiers, bool is_deleted = false) {
    for (i32 o : occupiers) firms[o].name = "Restaurant " + std::to_string(o);
    cities.push_back(std::move(occupiers));
    deleted.push_back(is_deleted);
  }
  // The texts of a restaurant's messages, oldest first.
  std::vector<std::string> texts(i32 occupier) {
    std::vector<std::string> out;
    FirmMessages& list = firms.at(occupier).messages;
    for (i32 i = 1; i <= list.count(); ++i) out.push_back(list.get(i)->text() ? list.get(i)->text() : "<none>");
    return out;
  }
};

// Messages live in one global array, and each restaurant's list holds their numbers. The trigger
// formats and posts them through the seams that FakeWorld answers. Array, trigger, tables, texts
// and clock are all global, so SetUp gives them known values and TearDown resets them.
class MessageTest : public TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    // A day or month the clock passed in another suite leaves its expiry
    // flags raised.
    message_trigger = MessageTrigger{};
    game_clock.day = u32(Date::julian(2002, 3, 10));
    // The half minute shows that a message stores whole minutes: 600.5 is kept as 600.
    game_clock.minute = 600.5f;
    // Saved before the next line overwrites it; TearDown writes it back.
    saved_game_ms_ = sys.game_ms;
    sys.game_ms = 123456;
  }
  void TearDown() override {
    message_array.clear();
    message_trigger = MessageTrigger{};
    message_res.deinit();
    txt_mess.deinit();
    game_clock = GameClock{};
    sys.game_ms = saved_game_ms_;
    TablesTest::TearDown();
  }
  // RESOURCE\T_MESS.TXR from the demo source, or from `entries`.
  void load_texts(const std::vector<kvtools::TxrEntry>* entries = nullptr) {
    const auto source = kvtools::read_text_file(gametest::source_dir() / "content/RESOURCE/T_MESS.TXR");
    // Without entries the demo source is converted; with them the file holds just those texts, so
    // a test can leave one out or make it too long.
    kvtest::write_file("RESOURCE/T_MESS.TXR",
                       entries ? kvtools::write_txr("MESSAGE TEXTS", *entries) : kvtools::txr_from_source(source));
    // A test may call this several times, so the texts already held are dropped before the new
    // file is read.
    txt_mess.deinit();
    txt_mess.load_mess();
  }
  // The demo tables and texts, MESSAGE loaded.
  void load_demo() {
    // The message table comes last, because its rows take their formats from the texts and their
    // unit kinds from codes such as UCHEF.
    write_set();
    load_texts();
    unit_res.init();
    message_res.init();
  }

  u32 saved_game_ms_ = 0;
  // Declared before the two swaps, which refer to its seams. Members are destroyed in reverse
  // order, so the swaps go first, while the seams still exist.
  FakeWorld world{fake.firm};
  SeamSwap<GameCitySeam> city_swap{game_city_seam, install_game_city_seam, world.city};
  SeamSwap<PanelsApi> panels_swap{panels_api, install_panels_api, world.panels};
};

// A MESSAGE row of the table's columns.
std::string row(const std::string& scope, const std::string& post, const std::string& expiry, const std::string& nodup,
                const std::string& threshold = "0", const std::string& gap = "", const std::string& second = "0") {
  // With the defaults, row("FIRM", "HOUR", "SKIP", "N") gives
  // "FIRM,NORMAL,HOUR,SKIP,,CODE,,Title,N,N,0,,0", one value for each of the header's 13 columns.
  return scope + ",NORMAL," + post + "," + expiry + ",,CODE,,Title,N," + nodup + "," + threshold + "," + gap + "," +
         second + "\n";
}
// The widths matter as well as the names. The columns up to NODUP take 250 characters, so counted
// from 0 THRESHOLD fills 250-255, GAP 256-257 and SECOND 258-263. The loader reads two numbers of
// eight characters that overlap in GAP.
const std::string kMessageHeader =
    "SCOPE:C:8,PRIORITY:C:8,POST:C:8,EXPIRY:C:8,UNITKIND:C:8,CODE:C:16,SKIP1:C:128,TITLE:C:64,FLAG:C:1,NODUP:C:1,"
    "THRESHOLD:N:6,GAP:C:2,SECOND:N:6\n";

TEST_F(MessageTest, TheDemoTableAndItsTexts) {
  load_demo();
  ASSERT_GE(message_res.count(), 17);
  // A row's id is its place in the table, counted from 1, and callers post by that number.
  for (i32 id = 1; id <= message_res.count(); ++id) {
    EXPECT_EQ(message_res[id].id, id);
    EXPECT_STRNE(message_res[id].format, "") << id;
  }
  const MessageInfo& opinions = message_res[5];
  EXPECT_EQ(opinions.scope, MessageInfo::kFirm);
  EXPECT_EQ(opinions.priority, MessageInfo::kMinor);
  EXPECT_EQ(opinions.post_timing, MessageInfo::kHour);
  EXPECT_EQ(opinions.expiry_timing, MessageInfo::kPeriod);
  EXPECT_TRUE(opinions.no_duplicates());
  EXPECT_EQ(opinions.threshold, 5);
  EXPECT_STREQ(opinions.code, "OPINION");
  EXPECT_STREQ(opinions.format, "Customers are talking about %1s. Read what they say.");
  const MessageInfo& skill = message_res[11];
  EXPECT_EQ(skill.unit_kind, 2);  // UCHEF
  EXPECT_EQ(skill.threshold, 40);
  EXPECT_EQ(skill.second, 60);
  EXPECT_EQ(skill.flags, MessageInfo::kFlagPanel | MessageInfo::kNoDuplicates);
  EXPECT_EQ(message_res[14].unit_kind, 11);  // URECEPT
  EXPECT_STREQ(message_res[16].title, "Staff member resigned");
  // get() answers null outside 1 to count().
  EXPECT_EQ(message_res.get(0), nullptr);
  EXPECT_EQ(message_res.get(message_res.count() + 1), nullptr);
  message_res.init();  // loaded once
  message_res.deinit();
  EXPECT_EQ(message_res.count(), 0);
}

TEST_F(MessageTest, KeywordsIgnoreCaseAndTheNumbersShareTwoColumns) {
  // The keywords mix upper and lower case on purpose. The digits are padded to the full column
  // widths so that GAP's "34" ends the first number and begins the second.
  put("MESSAGE", kMessageHeader + "firm,MINOR,month,Skip,UCHEF,CODE,,Title,y,y,000012,34,000056\n" +
                     "Nowhere,LOUD,DAILY,NEVER,UNKNOWN,CODE,,Title,N,N,7,,8\n");
  load_texts();
  message_res.init();
  const MessageInfo& a = message_res[1];
  EXPECT_EQ(a.scope, MessageInfo::kFirm);
  EXPECT_EQ(a.post_timing, MessageInfo::kMonth);
  EXPECT_EQ(a.expiry_timing, MessageInfo::kSkip);
  EXPECT_EQ(a.flags, 3);
  EXPECT_EQ(a.threshold, 1234);   // columns 250-257: "00001234"
  EXPECT_EQ(a.second, 34000056);  // columns 256-263: "34000056"
  // Unknown keywords read as 0 and do not stop the load. With GAP empty, the two numbers come out
  // as plain 7 and 8.
  const MessageInfo& b = message_res[2];
  EXPECT_EQ(b.scope + b.priority + b.post_timing + b.expiry_timing + b.unit_kind + b.flags, 0);
  EXPECT_EQ(b.threshold, 7);
  EXPECT_EQ(b.second, 8);
}

TEST_F(MessageTest, AFormatTextOver496CharactersIsFatalAndAMissingOneIsEmpty) {
  put("MESSAGE", kMessageHeader + row("FIRM", "SKIP", "SKIP", "N") + row("FIRM", "SKIP", "SKIP", "N") +
                     row("FIRM", "SKIP", "SKIP", "N"));
  // The two texts sit on either side of the limit: 496 characters load, 497 do not. Row 3 has no
  // text at all.
  std::vector<kvtools::TxrEntry> texts{{1, "MESS", 1, std::string(496, 'x')}, {2, "MESS", 2, std::string(497, 'y')}};
  load_texts(&texts);
  try {
    message_res.init();
    FAIL() << "a 497-character text loaded";
  } catch (const FatalError& e) {
    EXPECT_NE(std::string(e.what()).find("MessageID: 2 is too long!"), std::string::npos) << e.what();
  }
  // The load stopped half way, so the table is emptied before the next init() starts over.
  message_res.deinit();

  texts.pop_back();
  load_texts(&texts);
  message_res.init();
  EXPECT_EQ(std::strlen(message_res[1].format), 496u);
  EXPECT_STREQ(message_res[2].format, "");
  EXPECT_STREQ(message_res[3].format, "");
  // Posting a type without a text posts an empty one.
  world.add_city({7});
  // The extra argument has no placeholder to go to and is dropped. The result is the message's
  // number in the global array.
  const i32 n = message_trigger.post_occupier_message(3, 7, "ignored");
  ASSERT_NE(n, 0);
  EXPECT_STREQ(message_array[n]->text(), "");
  // A long text with a long argument is cut at the 512-byte buffer.
  const std::string name(100, 'n');
  put("MESSAGE", kMessageHeader + row("FIRM", "SKIP", "SKIP", "N"));
  texts = {{1, "MESS", 1, std::string(450, 'x') + "%1s"}};
  load_texts(&texts);
  // init() does nothing on a loaded table, so the one-row table written above is read only after
  // this.
  message_res.deinit();
  message_res.init();
  const i32 cut = message_trigger.post_occupier_message(1, 7, name.c_str());
  // 450 characters and a name of 100 would make 550; 511 remain beside the terminating zero.
  EXPECT_EQ(std::strlen(message_array[cut]->text()), 511u);
}

TEST_F(MessageTest, MessagesAreStampedNumberedAndRemoved) {
  const i32 a = message_array.add(4, "first", 7);
  const i32 b = message_array.add(6, nullptr, 8);
  ASSERT_EQ(a, 1);
  ASSERT_EQ(b, 2);
  const Message& m = *message_array[a];
  EXPECT_EQ(m.number, 1);
  EXPECT_EQ(m.type, 4);
  EXPECT_EQ(m.occupier, 7);
  EXPECT_EQ(m.day, game_clock.day);
  EXPECT_EQ(m.date, 123456u);
  EXPECT_EQ(m.minute, 600);
  EXPECT_EQ(m.state, MessageRecord::kUnread);
  EXPECT_STREQ(m.text(), "first");
  EXPECT_EQ(message_array[b]->text(), nullptr);

  // Numbers outside the array are ignored: neither live message is touched.
  for (i32 missing : {0, 3, -1, 99}) message_array.remove(missing);
  EXPECT_EQ(message_array.live_count(), 2);
  message_array.remove(a);
  message_array.remove(a);  // twice: the slot is queued once
  EXPECT_EQ(message_array[a], nullptr);
  for (i32 n : {a, 0, -1, 3}) EXPECT_TRUE(message_array.is_deleted(n)) << n;
  EXPECT_FALSE(message_array.is_deleted(b));
  // is_listed() is true for the removed slot as well as the live one, so it does not tell whether
  // a message is still there; is_deleted() does.
  EXPECT_TRUE(message_trigger.is_listed(b));
  EXPECT_TRUE(message_trigger.is_listed(a));
  // A freed slot is filled before the array grows, so a number kept after its message was removed
  // may later name another message.
  EXPECT_EQ(message_array.add(5, "reuses", 7), a);
  EXPECT_EQ(message_array.add(5, "appends", 7), 3);

  // Clearing also forgets the free slots, and numbering starts from 1 again.
  message_array.clear();
  EXPECT_EQ(message_array.size(), 0);
  EXPECT_EQ(message_array.add(1, "again", 7), 1);
}

TEST_F(MessageTest, ARestaurantsListAddsRemovesAndRefreshesThePanel) {
  world.add_city({7});
  FirmMessages& list = world.firms[7].messages;
  const i32 first = list.add(7, 3, "one");
  list.add(7, 3, "two");
  EXPECT_EQ(list.count(), 2);
  // number() turns a position in the restaurant's list into the number in the global array.
  EXPECT_EQ(list.number(1), first);
  EXPECT_EQ(list.changed, 1);
  EXPECT_EQ(world.refreshes, 2);
  EXPECT_EQ(message_array[first]->occupier, 7);
  for (i32 bad : {0, 3}) list.remove(bad);
  EXPECT_EQ(list.count(), 2);
  // Takes a position, not a message number. The message leaves the global array too, and "two"
  // moves up to position 1.
  list.remove(1);
  EXPECT_EQ(world.texts(7), std::vector<std::string>{"two"});
  EXPECT_EQ(message_array[first], nullptr);
  EXPECT_EQ(list.number(2), 0);
  EXPECT_EQ(list.get(2), nullptr);
}

TEST_F(MessageTest, NoDuplicatesKeepsOneMessageOfTheSameText) {
  load_demo();
  world.add_city({7, 8});
  world.firms[7].name = "The Copper Pot";
  // Type 5 forbids duplicates, type 15 allows them.
  EXPECT_NE(message_trigger.post_occupier_message(5, 7, "The Copper Pot"), 0);
  // The comparison is made on the finished text within one restaurant's list, so the same type
  // with another name, or the same text elsewhere, still gets through.
  EXPECT_EQ(message_trigger.post_occupier_message(5, 7, "The Copper Pot"), 0);
  EXPECT_NE(message_trigger.post_occupier_message(5, 7, "Chez Rossa"), 0);
  EXPECT_NE(message_trigger.post_occupier_message(5, 8, "The Copper Pot"), 0);  // another restaurant
  EXPECT_NE(message_trigger.post_occupier_message(15, 7, "Ann"), 0);
  EXPECT_NE(message_trigger.post_occupier_message(15, 7, "Ann"), 0);
  EXPECT_EQ(world.texts(7),
            (std::vector<std::string>{"Customers are talking about The Copper Pot. Read what they say.",
                                      "Customers are talking about Chez Rossa. Read what they say.",
                                      "Ann is unhappy and may leave soon.", "Ann is unhappy and may leave soon."}));
  // Several arguments of several kinds.
  message_trigger.post_occupier_message(16, 8, "Ann", 2, "waiters", "The Copper Pot");
  EXPECT_EQ(world.texts(8).back(), "Ann resigned from The Copper Pot; 2 waiters stay.");

  // An occupier that is no restaurant gets nothing.
  const i32 live = message_array.live_count();
  EXPECT_EQ(message_trigger.post_occupier_message(15, 99, "Ann"), 0);
  // The refused post leaves nothing behind in the global array either.
  EXPECT_EQ(message_array.live_count(), live);
}

TEST_F(MessageTest, PostingToAllRestaurantsSkipsDeletedCitiesAndDuplicates) {
  load_demo();
  world.add_city({7, 8});
  world.add_city({9}, true);
  world.add_city({10});
  world.firms[8].player = false;  // rivals get it too
  std::vector<i32> order;
  // Replaces the fixture's handler to note the order of the calls. It must still add the message,
  // because the duplicate check below reads the lists.
  fake.firm.on_add_message = [&](i32 o, i32 type, const char* text) {
    order.push_back(o);
    return world.firms[o].messages.add(o, type, text);
  };
  message_trigger.post_to_all_firms(1, "Rival Foods", "French restaurant", "Harbourton");
  // Cities are visited in ascending order but the restaurants of a city from last to first: 8, 7,
  // then 10. Restaurant 9 is in the deleted city.
  EXPECT_EQ(order, (std::vector<i32>{8, 7, 10}));
  EXPECT_EQ(world.texts(10), std::vector<std::string>{"Rival Foods opened a new French restaurant in Harbourton."});
  EXPECT_TRUE(world.texts(9).empty());

  // With no duplicates: only the restaurants without the text get it.
  message_trigger.post_occupier_message(5, 7, "Chez");
  order.clear();
  message_trigger.post_to_all_firms(5, "Chez");
  // Restaurant 7 already has this text and is passed over alone; the others still get theirs.
  EXPECT_EQ(order, (std::vector<i32>{8, 10}));
}

TEST_F(MessageTest, ExpiryRemovesMarkedMessagesAndThoseOfARaisedTiming) {
  load_demo();
  world.add_city({7});
  world.firms[7].player = false;  // expiry visits every restaurant
  // Type 3 expires daily (PERIOD), 6 monthly, 7 never (SKIP).
  for (i32 type : {3, 6, 7}) message_trigger.post_occupier_message(type, 7);
  auto types = [&] {
    std::vector<i32> out;
    FirmMessages& list = world.firms[7].messages;
    for (i32 i = 1; i <= list.count(); ++i) out.push_back(list.get(i)->type);
    return out;
  };
  message_trigger.process();
  // With no expiry flag raised and no message marked, a pass removes nothing.
  EXPECT_EQ(types(), (std::vector<i32>{3, 6, 7}));
  // Timings count from 1 while the flags are stored from 0, so this raises expiry[1], the monthly
  // one, and only type 6 goes.
  message_trigger.raise_expiry(2);
  message_trigger.process();
  EXPECT_EQ(types(), (std::vector<i32>{3, 7}));
  message_trigger.raise_expiry(1);
  message_trigger.raise_expiry(3);  // timing 3 never expires
  message_trigger.raise_expiry(9);  // ignored
  message_trigger.process();
  EXPECT_EQ(types(), std::vector<i32>{7});
  // The pass lowers the flags it acted on; otherwise later messages of the same timing would go at
  // the next pass.
  EXPECT_EQ(message_trigger.expiry[0] + message_trigger.expiry[1] + message_trigger.expiry[2], 0);
  // A marked message is removed with no flag raised, even this one, whose type never expires.
  world.firms[7].messages.get(1)->state = MessageRecord::kRemove;
  message_trigger.process();
  EXPECT_TRUE(types().empty());
  EXPECT_EQ(message_array.live_count(), 0);
}

TEST_F(MessageTest, TheHourlyPassPostsOpinionsToThePlayersRestaurantsOverTheThreshold) {
  load_demo();
  world.add_city({7, 8, 9});
  // The threshold is inclusive: 5 opinions post, 4 do not. Restaurant 9 has 12 but is a rival's.
  world.firms[7].opinions = 5;  // at the threshold
  world.firms[8].opinions = 4;
  world.firms[9].opinions = 12;
  world.firms[9].player = false;
  // Raised while the trigger is disabled: consumed by the next process.
  message_trigger.disable();
  message_trigger.raise_post(1);
  message_trigger.process();
  EXPECT_EQ(world.texts(7), std::vector<std::string>{"Customers are talking about Restaurant 7. Read what they say."});
  EXPECT_TRUE(world.texts(8).empty());
  EXPECT_TRUE(world.texts(9).empty());
  EXPECT_EQ(message_trigger.post[0], 0);
  // Without a raised flag nothing is posted, and the duplicate is refused.
  world.firms[8].opinions = 5;
  message_trigger.process();
  EXPECT_TRUE(world.texts(8).empty());
  message_trigger.raise_post(1);
  message_trigger.raise_post(2);
  message_trigger.process();
  // Restaurant 7 still qualifies, but its text is already in its list; restaurant 8 now reaches 5
  // and gets its first.
  EXPECT_EQ(world.texts(7).size(), 1u);
  EXPECT_EQ(world.texts(8).size(), 1u);
  EXPECT_EQ(message_trigger.post[0] + message_trigger.post[1] + message_trigger.post[2], 0);
}

TEST_F(MessageTest, ATypeWithoutAPostTimingRunsAtEveryPassWhileEnabled) {
  // Row 5 is the opinion rule; its empty timing reads the enabled flag.
  std::string table = kMessageHeader;
  // Four filler rows put the rule under test in row 5. Their own timing flag is never raised here.
  for (int i = 1; i <= 4; ++i) table += row("FIRM", "HOUR", "SKIP", "N");
  table += row("FIRM", "", "SKIP", "Y", "1");
  put("MESSAGE", table);
  load_texts();
  message_res.init();
  world.add_city({7});
  world.firms[7].opinions = 1;
  message_trigger.process();
  // A raised post flag is not needed for this row, but the trigger starts disabled, so the first
  // pass posts nothing.
  EXPECT_TRUE(world.texts(7).empty());
  message_trigger.enable();
  message_trigger.process();
  EXPECT_EQ(world.texts(7).size(), 1u);
  EXPECT_EQ(message_trigger.enabled, 1);  // the pass clears only the post flags
}

TEST_F(MessageTest, CountsOfThePlayersMessages) {
  world.add_city({7, 8, 9});
  world.firms[9].player = false;
  const u32 today = game_clock.day;
  // The messages get the numbers 1 to 5 in order of adding, so message_array[2], marked as read
  // below, is "b".
  world.firms[7].messages.add(7, 3, "a");
  game_clock.day = today + 1;
  world.firms[7].messages.add(7, 3, "b");
  world.firms[8].messages.add(8, 3, "c");
  world.firms[9].messages.add(9, 3, "rival");
  message_array.add(3, "gone", 42);  // its restaurant does not exist
  message_array[2]->state = 1;       // read

  struct Case {
    i32 occupier;
    i32 day;
    i32 count, unread;
  } cases[] = {{0, 0, 3, 2},          {7, 0, 2, 1}, {0, i32(today + 1), 2, 1},
               {7, i32(today), 1, 1}, {9, 0, 0, 0}, {42, 0, 0, 0}};
  // Occupier 0 takes in all the player's restaurants and day 0 all days. The first case counts
  // "a", "b" and "c", of which "b" is read: 3 and 2. Rivals and unknown restaurants count nothing.
  for (const Case& c : cases) {
    // Starting from 10 shows that the function adds to the caller's number and does not reset it.
    i32 unread = 10;  // added to
    EXPECT_EQ(message_array.count_player(c.occupier, unread, c.day), c.count) << c.occupier << " " << c.day;
    EXPECT_EQ(unread, 10 + c.unread) << c.occupier << " " << c.day;
  }
  // The earliest day is that of "a"; once it is removed the next day takes its place, and with no
  // messages the answer is 0.
  EXPECT_EQ(message_array.earliest_player_day(), i32(today));
  world.firms[7].messages.remove(1);
  EXPECT_EQ(message_array.earliest_player_day(), i32(today + 1));
  message_array.clear();
  EXPECT_EQ(message_array.earliest_player_day(), 0);
}

TEST_F(MessageTest, TheTriggersSevenBytes) {
  message_trigger.enable();
  message_trigger.raise_post(3);
  message_trigger.raise_expiry(1);
  ByteWriter w;
  message_trigger.write(w);
  const std::vector<u8> image = w.take();
  // Two bytes of size, low byte first, then three post flags, the enabled flag and three expiry
  // flags. Raising post 3 sets the last of its three, expiry 1 the first.
  EXPECT_EQ(image, (std::vector<u8>{7, 0, 1, 0, 0, 1, 1, 0, 0}));
  MessageTrigger read;
  ByteReader r(image.data(), image.size());
  ASSERT_TRUE(read.read(r));
  EXPECT_EQ(std::vector<u8>(read.post, read.post + 3), (std::vector<u8>{0, 0, 1}));
  EXPECT_EQ(read.enabled, 1);
  EXPECT_EQ(read.expiry[0], 1);

  // A short stream or another size is refused and changes nothing.
  MessageTrigger untouched;
  // The first image lacks its last byte. The second is complete for the size 6 it states, so it is
  // refused for the size alone.
  for (std::vector<u8> bad :
       {std::vector<u8>(image.begin(), image.end() - 1), std::vector<u8>{6, 0, 1, 1, 1, 1, 1, 1}}) {
    ByteReader br(bad.data(), bad.size());
    EXPECT_FALSE(untouched.read(br));
    EXPECT_EQ(untouched.enabled, 0);
  }
}

TEST_F(MessageTest, TheSectionKeepsSlotsTextsAndTheTimeOfPosting) {
  message_array.add(5, "one", 7);
  message_array.add(6, nullptr, 8);
  message_array.add(7, "three", 7);
  message_array.add(8, "four", 9);
  message_array[3]->state = 2;
  // The order of these two removals matters: slot 4 is freed last and must be the first reused
  // after loading.
  message_array.remove(2);
  message_array.remove(4);
  ByteWriter w;
  message_array.write(w);
  const std::vector<u8> image = w.take();
  message_array.clear();

  // Loaded a day later: the messages keep their own time.
  const u32 posted = game_clock.day;
  // Day, minute and milliseconds all move on, so a load that stamped messages afresh would show in
  // the checks below.
  game_clock.day += 1;
  game_clock.minute = 5;
  sys.game_ms += 1000;
  ByteReader r(image.data(), image.size());
  ASSERT_TRUE(message_array.read(r));
  EXPECT_EQ(r.remaining(), 0u);
  ASSERT_EQ(message_array.size(), 4);
  EXPECT_EQ(message_array.live_count(), 2);
  // Removed slots keep their place, so "three" is still number 3 after loading.
  EXPECT_EQ(message_array[2], nullptr);
  const Message& third = *message_array[3];
  EXPECT_EQ(third.number, 3);
  EXPECT_EQ(third.type, 7);
  EXPECT_EQ(third.occupier, 7);
  EXPECT_STREQ(third.text(), "three");
  EXPECT_EQ(third.day, posted);
  EXPECT_EQ(third.date, 123456u);
  EXPECT_EQ(third.minute, 600);
  EXPECT_EQ(third.state, 0);  // the stored state is not restored
  // The free slots come back in their queue: the newest freed is reused first.
  EXPECT_EQ(message_array.add(1, "x", 7), 4);
  EXPECT_EQ(message_array.add(1, "y", 7), 2);

  // A message without text stores no length and no text.
  message_array.clear();
  message_array.add(6, nullptr, 8);
  ByteWriter bare;
  message_array.write(bare);
  // 43 bytes: 4 before the first slot, 3 for its flag, 32 for the record and 4 after the slots. A
  // text would add its length and characters.
  EXPECT_EQ(bare.take().size(), 4u + 3u + 32u + 4u);
}

TEST_F(MessageTest, ADamagedSectionIsRefused) {
  message_array.add(5, "one", 7);
  message_array.add(6, "two", 8);
  message_array.remove(1);
  ByteWriter w;
  message_array.write(w);
  const std::vector<u8> good = w.take();
  message_array.clear();

  // The list is cleared before reading, because read() refuses a list that is not empty, and again
  // afterwards so that no try affects the next.
  auto refused = [](std::vector<u8> bytes) {
    message_array.clear();
    ByteReader r(bytes.data(), bytes.size());
    const bool ok = message_array.read(r);
    message_array.clear();
    return !ok;
  };
  // The undamaged image must load first; only then do the refusals below come from the damage.
  EXPECT_FALSE(refused(good));
  EXPECT_TRUE(refused(std::vector<u8>(good.begin(), good.end() - 1)));
  std::vector<u8> live_queued = good;  // the queue names slot 2, which is live
  live_queued[live_queued.size() - 8] = 2;
  EXPECT_TRUE(refused(live_queued));
  // Bytes 2 and 3, low byte first, become 0x8000, which is -32768 as a signed 16-bit number.
  std::vector<u8> negative = good;
  negative[2] = 0;
  negative[3] = 0x80;
  EXPECT_TRUE(refused(negative));
  // The length image starts at 42: 4 bytes, 3 for the removed slot 1, then 3 and 32 for slot 2.
  // Two more skip its size bytes and reach the length itself.
  std::vector<u8> no_length = good;  // a text of length 0
  // slot 1: flag image (3 bytes); slot 2: flag (3), record (32), length image at +38
  no_length[4 + 3 + 3 + 32 + 2] = 0;
  EXPECT_TRUE(refused(no_length));
  // Only into an empty list.
  message_array.add(1, "there", 7);
  ByteReader r(good.data(), good.size());
  EXPECT_FALSE(message_array.read(r));
  EXPECT_EQ(message_array.live_count(), 1);
}

// The clock raises the trigger's flags.
class MessageClockTest : public gametest::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    gametest::parse_demo_constants();
    sys.speed = 1;
    sys.view_mode = 3;
    game_config.clock_setting = 2;  // one day at a time
    // Taken before the test changes pro_speed, so that TearDown can put the settings back.
    saved_settings_ = clock_settings;
    // Other tests advance the clock too and leave flags raised.
    message_trigger = MessageTrigger{};
  }
  void TearDown() override {
    message_trigger = MessageTrigger{};
    clock_settings = saved_settings_;
    GameTest::TearDown();
  }

 private:
  ClockSettings saved_settings_;
};

TEST_F(MessageClockTest, HoursDaysAndMonthsRaiseTheFlags) {
  game_clock.init(2002, 3, 30);
  clock_settings.pro_speed = 1000;  // a game minute per millisecond
  game_clock.minute = 600;
  // Thirty milliseconds a step at that speed make each advance() half an hour: 600 to 630, then
  // 660, which is 11:00 and a new hour.
  sys.clock_step = 30;
  game_clock.advance();
  EXPECT_EQ(message_trigger.post[0], 0);  // 10:30, the same hour
  game_clock.advance();
  EXPECT_EQ(message_trigger.post[0], 1);
  EXPECT_EQ(message_trigger.expiry[0], 0);

  // Lowered again so that the checks after midnight cannot pass on flags left from the first half.
  message_trigger = MessageTrigger{};
  // 1430 and 30 make 1460, past the day's 1440 minutes. A new day raises the hourly post flag and
  // the daily expiry flag, but the month is still March.
  game_clock.minute = 1430;
  game_clock.advance();  // past midnight: March 31
  EXPECT_EQ(message_trigger.post[0], 1);
  EXPECT_EQ(message_trigger.expiry[0], 1);
  EXPECT_EQ(message_trigger.post[1] + message_trigger.expiry[1], 0);
  // Called directly, without advance(): the step from March 31 to April 1 is enough to raise both
  // monthly flags.
  game_clock.next_day();  // April
  EXPECT_EQ(message_trigger.post[1], 1);
  EXPECT_EQ(message_trigger.expiry[1], 1);
}

}  // namespace
