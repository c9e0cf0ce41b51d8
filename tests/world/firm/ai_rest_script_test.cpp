// Rival statistics scripts: reading the keyword lines with their clamps,
// applying them to a rival restaurant, its franchise and its company, and
// the script's life with the restaurant.
#include <string>
#include <vector>

#include "game/script_res.h"
#include "game/tables/firm_upgrade_item_res.h"
#include "lib/script_archive.h"
#include "support/test_support.h"
#include "world/firm/ai_rest_script.h"
#include "world/firm/firm_fixture.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"
#include "world/food/supplier_link_array.h"

using namespace firmtest;

namespace {

// The demo rivals' scripts as plain text files, which SetUp packs into the archive the game reads.
const std::filesystem::path kScripts =
    std::filesystem::path(kvtest::source_dir()) / "content/RESOURCE/FSCRIPT.RES.scripts";

// Sets up two companies, a city and an archive of five scripts. Tests either parse text directly
// or give a script to a rival firm and read the figures back from the firm, its company and its
// franchise.
class AiRestScriptTest : public FirmTest {
 protected:
  void SetUp() override {
    FirmTest::SetUp();
    group_array.add_group(1, "Harbour Foods", "HF", ColorRGBA(0, 128, 255, 255));
    // This company becomes record 2 of group_array, which is the index the tests use for the
    // rival.
    group_array.add_group(3, "Rival Co", "RC", ColorRGBA(255, 0, 0, 255));
    new_city(16, 16, &city);
    std::vector<kvtools::ScriptRecord> records;
    for (const char* name : {"RIVAL1.TXT", "RIVAL2.TXT"})
      records.push_back({name, kvtools::read_text_file(kScripts / name)});
    // The two SAT scripts differ in all three figures, so that a sum, a plain mean and a weighted
    // mean give different results for the company.
    records.push_back({"SAT60.TXT", "[SATIS] 60\n[SEATCO] 10\n[CUSTCO] 30\n"});
    records.push_back({"SAT80.TXT", "[SATIS] 80\n[SEATCO] 30\n[CUSTCO] 50\n"});
    records.push_back({"HOURS.TXT", "[OPENT] 11\n[CLOSET] 11.5\n"});
    kvtest::write_file("RESOURCE/FSCRIPT.RES", kvtools::make_script_archive(records));
    for (const char* file : {"SSCRIPT.RES", "CCSCRIPT.RES", "RANDCUST.RES", "CANIM.RES", "TILEGAME.RES"})
      kvtest::write_file(std::string("RESOURCE/") + file, kvtools::make_script_archive({}));
    script_res.init();
    saved_const_ = firm_const;
    // Times are minutes from midnight: the earliest opening is 6:00 and the latest closing 26:00,
    // which is 2:00 the next day. The clamps on script times use these limits.
    firm_const.eopen = 360;
    firm_const.lclose = 1560;
  }
  void TearDown() override {
    firm_const = saved_const_;
    // Firms go before the franchises, companies and scripts they refer to, and the base fixture is
    // taken down last.
    occupier_array.deinit();
    franchise_array.deinit();
    group_array.deinit();
    script_res.release();
    FirmTest::TearDown();
  }
  // Takes tile coordinates. The firm belongs to occupier_array, so the reference is good until
  // that array is emptied.
  Firm& rival_firm(i32 x, i32 y) {
    const Vector3 pos{float(x * kTileSize + 128), float(y * kTileSize + 128), 0};
    const i32 r = occupier_array.add_firm(city, pos, 0, citytest::kSmallSteak, 2, 2, 2, 1, 0, 0, "Rival", 0, 0, 0);
    return *occupier_array[r]->as_firm();
  }
  // Parses text without going through the archive, so malformed lines can be tried without a
  // script record for each.
  static AiRestScript parsed(const std::string& text) {
    AiRestScript s;
    s.parse(text.data(), u32(text.size()));
    return s;
  }

  u16 city = 0;
  FirmConst saved_const_;
};

TEST_F(AiRestScriptTest, AiRestScriptReadsEveryKeywordWithItsClamps) {
  kvtest::BoxRecorder boxes;
  AiRestScript s;
  // Lower case finds RIVAL2.TXT all the same; the name is kept as typed, without its extension.
  s.load("rival2.txt");
  EXPECT_TRUE(boxes.calls.empty());
  EXPECT_STREQ(s.name, "rival2");
  EXPECT_EQ(s.firm_rating, 55);     // 120 gave 100, the lower-case line 55, the bare line nothing
  EXPECT_EQ(s.price_rating, 200);   // 250
  EXPECT_EQ(s.satisfaction, 0.0f);  // -5
  EXPECT_EQ(s.percour, 100.0f);     // 150
  EXPECT_EQ(s.seat_occupancy, 55.0f);
  EXPECT_EQ(s.open_time, 360.0f);    // 4:00 before the earliest opening
  EXPECT_EQ(s.close_time, 1560.0f);  // 30:00 after the latest closing
  EXPECT_FLOAT_EQ(s.revenue, 12000.5f);
  EXPECT_EQ(s.customer_count, 1200);
  EXPECT_EQ(s.hourly_profit, 12.0f);
  // The unknown upgrade adds nothing.
  EXPECT_EQ(s.upgrades, (std::vector<u16>{u16(firm_upgrade_item_res.search_by_model_name("AWNING1"))}));

  struct Case {
    const char* text;
    i32 rating, seats;
  } cases[] = {{"[FIRMRAT] 99999999999\n[SEATCO] 99999999999", 100, 32767},
               {"[FIRMRAT] abc\n[SEATCO] -99999999", 0, -32768},
               {"[FIRMRAT]   42.9xyz\n[FIRMRAT\n[SEATCO]", 42, 0}};
  // Numbers too big for 32 bits stop at the limit instead of wrapping: 100 for the rating, 32767
  // and -32768 for the seats. Text that is no number gives 0, "42.9xyz" is read as far as 42, and
  // an unclosed or bare keyword changes nothing.
  for (const Case& c : cases) {
    const AiRestScript t = parsed(c.text);
    EXPECT_EQ(t.firm_rating, c.rating) << c.text;
    EXPECT_EQ(t.seat_count, c.seats) << c.text;
  }
  EXPECT_EQ(parsed("[FUPGRADE]AWNING1\n[FUPGRADE]sign1\n").upgrades.size(), 2u);
  EXPECT_EQ(parsed("[FUPGRADE] AWNING1\n").upgrades.size(), 0u);  // the blank belongs to the name
  EXPECT_EQ(AiRestScript::find_keyword("closet"), 27);
  // The whole keyword must match, whatever its case; the beginning of one is not enough, and 0
  // means not found.
  EXPECT_EQ(AiRestScript::find_keyword("CLOSE"), 0);

  AiRestScript named;
  named.load("A_NAME_OF_SEVENTEEN");
  EXPECT_STREQ(named.name, "");
  // The count runs from the start of the test, so this is the one box raised for the name the
  // archive does not hold.
  EXPECT_EQ(boxes.calls.size(), 1u);
}

TEST_F(AiRestScriptTest, AiRestScriptAppliesItsFiguresToTheRival) {
  Firm& f = rival_firm(2, 2);
  ASSERT_NE(f.get_ai_group(), nullptr);
  // Goes from each supplier link to its item and on to the model name. It reads the firm afresh at
  // each call, so one lambda serves before and after the script.
  auto models = [&f] {
    std::vector<std::string> out;
    for (i32 i = 1; i <= f.link_count(); ++i)
      out.push_back(firm_upgrade_item_res[supplier_link_array.item_of(f.get_supplier_link(i))].model_name);
    return out;
  };
  // An optional upgrade (in place of the sign) gives way to the script's.
  supplier_link_array.add(firm_upgrade_item_res.search_by_model_name("sign_blink"), f.record_no);
  EXPECT_EQ(models(), (std::vector<std::string>{"AWNING1", "sign_blink"}));
  f.set_ai_script("RIVAL1", true);
  ASSERT_NE(f.get_ai_script(), nullptr);
  EXPECT_STREQ(f.ai_script_name, "RIVAL1");
  EXPECT_EQ(f.ai_script_applied, 1);
  EXPECT_EQ(f.overall_rating, 62);
  EXPECT_EQ(f.food_rating, 70.0f);
  EXPECT_EQ(f.price_level, 110);
  EXPECT_EQ(f.entertainment_rating, 40);
  EXPECT_EQ(f.complaints, 12.0f);
  EXPECT_EQ(f.seat_history[kThisMonth], 48);
  EXPECT_EQ(f.customer_history[kThisMonth], 1650);
  // Derived rather than read from the script: 1650 customers over 48 seats is 34.375.
  EXPECT_FLOAT_EQ(f.customers_per_seat_history[kThisMonth], 1650.0f / 48.0f);
  EXPECT_FLOAT_EQ(f.satisfaction_history[kThisMonth], 68.5f);
  EXPECT_EQ(f.open_time, 660.0f);
  EXPECT_EQ(f.planned_close_time, 1380.0f);
  // Admission ends an hour before closing: 23:00 is 1380, less 60 gives 1320.
  EXPECT_EQ(f.last_admission_time, 1320.0f);
  EXPECT_EQ(f.revenue_history[kThisMonth], 18500.0f);
  EXPECT_EQ(f.expense_history[kThisMonth], 14200.0f);
  EXPECT_EQ(f.month_totals[FIN_WRITE_OFF], 14200.0f);
  Group& company = *group_array[2];
  EXPECT_EQ(company.revenue_history[kThisMonth], 18500.0f);
  EXPECT_EQ(company.seat_history[kThisMonth], 48);
  // The listed awning fits the small steak house.
  EXPECT_EQ(models(), (std::vector<std::string>{"AWNING1", "AWNING1"}));

  // Applied again: no second awning, the figures set and booked again.
  f.overall_rating = 1;
  f.apply_ai_script();
  EXPECT_EQ(f.link_count(), 2);
  EXPECT_EQ(f.overall_rating, 62);
  // Ratings are set, but money is added to the month: 18500 twice makes 37000. Applying a script
  // is therefore not free to repeat.
  EXPECT_EQ(f.revenue_history[kThisMonth], 37000.0f);

  f.set_ai_script("HOURS", true);  // the old script goes first
  EXPECT_STREQ(f.ai_script_name, "HOURS");
  // Closing at 11.5 hours is 690, and an hour earlier would be 630, before the doors open at 660.
  // The last admission is held at the opening time.
  EXPECT_EQ(f.last_admission_time, 660.0f);
  EXPECT_EQ(f.seat_history[kThisMonth], 0);
  // HOURS names no seats, so the division by zero seats must give 0.
  EXPECT_EQ(f.customers_per_seat_history[kThisMonth], 0.0f);
}

TEST_F(AiRestScriptTest, AiRestScriptRecomputesTheCompanyAndTheFranchise) {
  Firm& a = rival_firm(2, 2);
  Firm& b = rival_firm(6, 6);
  const i32 chain = franchise_array.add(a.record_no, 2);
  b.set_franchise(u16(chain));
  // Unequal times would show a weighting: by 1 and 3 the satisfaction would be (60 + 240) / 4 =
  // 75. The expected 70 is the plain mean of 60 and 80.
  a.occupancy_time = 1;
  b.occupancy_time = 3;
  a.set_ai_script("SAT60", true);
  b.set_ai_script("SAT80", true);
  for (const MonthlySeries* s :
       {static_cast<const MonthlySeries*>(group_array[2]), static_cast<const MonthlySeries*>(franchise_array[chain])}) {
    EXPECT_FLOAT_EQ(s->satisfaction_history[kThisMonth], 70.0f);
    EXPECT_EQ(s->seat_history[kThisMonth], 40);
    EXPECT_EQ(s->customer_history[kThisMonth], 80);
    // Taken from the totals, 80 customers over 40 seats. The mean of the firms' own ratios, 3 and
    // 1.67, would be about 2.33.
    EXPECT_FLOAT_EQ(s->customers_per_seat_history[kThisMonth], 2.0f);
  }
}

TEST_F(AiRestScriptTest, AiRestScriptMissingGivesZerosAndASavedRivalKeepsItsFigures) {
  Firm& f = rival_firm(2, 2);
  f.set_ai_script("RIVAL1", true);
  u16 record = f.record_no;
  ByteWriter w;
  occupier_array.write_occupier(w, record);
  // The image is taken while RIVAL1 is applied, before the missing script below clears the live
  // firm's figures.
  const std::vector<u8> image(w.data(), w.data() + w.size());

  {
    kvtest::BoxRecorder boxes;
    f.set_ai_script("GONE", true);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, "Script file not found - FSCRIPT.RES : GONE.TXT ");
  }
  EXPECT_EQ(f.overall_rating, 0);
  // Zero lies below the earliest opening of 360: the clamp acts on a keyword line as it is read,
  // not on a script that was not found.
  EXPECT_EQ(f.open_time, 0.0f);

  // A second array keeps the loaded firm apart from the live one, which has the same record
  // number.
  OccupierArray loaded;
  ByteReader r(image.data(), image.size());
  ASSERT_TRUE(loaded.read_occupier(r));
  Firm* back = loaded[record]->as_firm();
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->get_ai_script(), nullptr);  // read again ...
  EXPECT_EQ(back->get_ai_script()->firm_rating, 62);
  EXPECT_EQ(back->revenue_history[kThisMonth], 18500.0f);  // ... not booked again
  loaded.deinit();
}

}  // namespace
