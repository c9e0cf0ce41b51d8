// The staff panel on The Copper Pot's ground storey of the title world: F6
// and the bottom bar open it, Hire, a candidate and Yes make a chef who
// stands in the restaurant; the hiring list's groups and scroll range, the
// commands the widget layer leaves available, the input order, firing and
// the salary, the restaurant tree and the textures' release.
#include <gtest/gtest.h>

#include "play/panels/staff_fixture.h"

namespace {

using namespace stafftest;

// The suites the tests are known by.
using StaffPanel = StaffPanelTest;
using StaffPanelHire = StaffPanelTest;
using StaffHireList = StaffPanelTest;
using StaffCommandBar = StaffPanelTest;
using StaffCommands = StaffPanelTest;
using StaffRefresh = StaffPanelTest;

TEST_F(StaffPanelHire, ChefEndToEnd) {
  ChefIn& p = chef_panel;
  open_by_f6();
  EXPECT_EQ(p.tab, ChefIn::TAB_LIST);
  frame();
  EXPECT_EQ(kvtest::back_buffer_pixel(60, 300), kPanelTop);
  // Hire: fresh candidates, the chef tab, the hiring page.
  click(p.btn_hire);
  ASSERT_EQ(p.view, ChefIn::VIEW_HIRE);
  EXPECT_EQ(p.tab, ChefIn::TAB_CHEF);
  EXPECT_GT(staff_res.count(), staff_res.table_count());
  EXPECT_EQ(kvtest::back_buffer_pixel(225, 300), kHirePage);
  const HireList& chefs = p.hire_lists[0];
  ASSERT_GT(chefs.count, 0) << "no chef candidate of the pot's cuisine";
  EXPECT_EQ(chefs.first_row, 0);
  // The first chef row (row 1, below the group's header).
  kvtest::dump_back_buffer_if_asked("KV_DUMP_STAFF_HIRE", 1024, 768);
  const i16 record = chefs.rows[0].staff;
  click(300, ChefIn::kHireTop + ChefIn::kHireRowH + 8);
  EXPECT_EQ(p.cand_chef, record);
  EXPECT_FALSE(p.cand_chef_pending);
  i32 x = 0, y = 0, room = 0;
  u16 storey = 0;
  ASSERT_TRUE(pot->find_staff_start_spot(2, x, y, storey, room));
  const u32 yes_before = kvtest::back_buffer_pixel(128, 220);
  click(125, 217);
  const u16 unit = new_unit();
  ASSERT_NE(unit, 0);
  UnitChef* ch = unit_array[unit]->as_chef();
  ASSERT_NE(ch, nullptr);
  EXPECT_EQ(p.sel_chef, unit);
  EXPECT_EQ(ch->f.floor, storey);
  EXPECT_TRUE(floor_array[storey]->find_unit(unit));
  EXPECT_EQ(ch->staff.staff_id, record);
  EXPECT_EQ(staff_res[record]->hired, unit);
  // The message names the chef and shows over the panel.
  ASSERT_TRUE(p.popup_1.is_open());
  EXPECT_STREQ(p.popup_1.text, txt_chefin.get_text("CHEFIN", 22, ch->get_name()));
  EXPECT_NE(std::string(p.popup_1.text).find(ch->get_name()), std::string::npos);
  const i32 px = p.popup_1.x1 + p.popup_1.w / 2, py = p.popup_1.y1 + 20;
  EXPECT_NE(kvtest::back_buffer_pixel(px, py), kvtest::back_buffer_pixel(px, 740));
  EXPECT_NE(yes_before, 0u);
  key(kKeyEnter);
  frame();
  EXPECT_FALSE(p.popup_1.is_open());
  // The page stays, offering the next free candidate.
  EXPECT_EQ(p.view, ChefIn::VIEW_HIRE);
  EXPECT_NE(p.cand_chef, record);
  if (!p.cand_chef_pending) {
    EXPECT_EQ(staff_res[p.cand_chef]->hired, 0);
  }
}

TEST_F(StaffPanelHire, AtTheLimitOrTakenMakesNothing) {
  ChefIn& p = chef_panel;
  open_by_f6();
  enter_hire_with_made_only();
  const i32 chef = make_candidate(2), waiter = make_candidate(7);
  p.build_hire_list();
  // The building's limit of chefs reached: #21, nobody made.
  i16 saved[3];
  std::memcpy(saved, unit_res[2].limits, sizeof saved);
  for (i16& l : unit_res[2].limits) l = i16(units_of(2));
  p.cand_chef = i16(chef), p.cand_chef_pending = 0;
  frame();
  click(125, 217);
  std::memcpy(unit_res[2].limits, saved, sizeof saved);
  EXPECT_EQ(new_unit(), 0);
  ASSERT_TRUE(p.popup_1.is_open());
  EXPECT_STREQ(p.popup_1.text, txt_chefin.get_text("CHEFIN", 21));
  key(kKeyEnter);
  // Taken between the pick and Yes: not hired twice.
  staff_res[chef]->hired = 9999;
  click(125, 217);
  EXPECT_EQ(new_unit(), 0);
  EXPECT_FALSE(p.popup_1.is_open());
  staff_res[chef]->hired = 0;
  // A waiter from the staff tab at its limit: #24 with the role's name.
  std::memcpy(saved, unit_res[7].limits, sizeof saved);
  for (i16& l : unit_res[7].limits) l = i16(units_of(7));
  click(300, ChefIn::kHireTop + ChefIn::kHireRowH * (p.hire_lists[5].first_row + 1) + 8);
  EXPECT_EQ(p.tab, ChefIn::TAB_STAFF);
  EXPECT_EQ(p.cand_staff, waiter);
  click(125, 284);
  std::memcpy(unit_res[7].limits, saved, sizeof saved);
  EXPECT_EQ(new_unit(), 0);
  ASSERT_TRUE(p.popup_1.is_open());
  EXPECT_STREQ(p.popup_1.text, txt_chefin.get_text("CHEFIN", 24, unit_res.get_name(7)));
  key(kKeyEnter);
  // Under the limit the waiter is made, and #25 names him.
  click(125, 284);
  const u16 unit = new_unit();
  ASSERT_NE(unit, 0);
  EXPECT_EQ(unit_array[unit]->f.unit_type, 7);
  EXPECT_EQ(p.sel_staff, unit);
  EXPECT_EQ(staff_res[waiter]->hired, unit);
  EXPECT_NE(p.cand_staff, waiter);
}

TEST_F(StaffHireList, TheStaffAndHiringPagesTextsReadInsideTheirBoxes) {
  // The pages as they open, without the skill table the I key lays over them.
  chef_panel.show_skill_values = 0;
  open_by_f6();
  frame();
  panelstest::expect_texts_read("staff page");
  enter_hire_with_made_only();
  frame();
  panelstest::expect_texts_read("hiring page");
  // The I key lays the skill table over the page; it stays clear of the list.
  constexpr u32 kKeyI = 0x17;
  key(kKeyI);
  ASSERT_EQ(chef_panel.show_skill_values, 1);
  frame();
  panelstest::expect_texts_read("hiring page with the skill table");
  key(kKeyI);
}

// The table's own people carry no city or cuisine: a campaign, which
// withdraws every generated chef, still offers those its company may hire.
TEST_F(StaffHireList, ACampaignOffersTheTablesChefs) {
  ChefIn& p = chef_panel;
  const i16 campaign = game.campaign;
  game.campaign = 1;
  open_by_f6();
  click(p.btn_hire);
  game.campaign = campaign;
  ASSERT_EQ(p.view, ChefIn::VIEW_HIRE);
  const HireList& chefs = p.hire_lists[0];
  ASSERT_GT(chefs.count, 0) << "no chef to hire in a campaign";
  std::set<i32> offered;
  for (i32 i = 0; i < chefs.count; ++i) {
    offered.insert(chefs.rows[size_t(i)].staff);
    EXPECT_LE(chefs.rows[size_t(i)].staff, staff_res.table_count()) << "a generated chef offered in a campaign";
  }
  const PlayerGroup* company = group_array[1]->as_player_group();
  ASSERT_NE(company, nullptr);
  for (i32 id = 1; id <= staff_res.table_count(); ++id) {
    const StaffInfo& r = *staff_res[id];
    if (r.role == kUnitChef && !r.hired && company->is_staff_available(id)) {
      EXPECT_TRUE(offered.count(id)) << r.full_name << " not offered";
    }
  }
}

TEST_F(StaffHireList, GroupsRowsAndScrollRange) {
  ChefIn& p = chef_panel;
  open_by_f6();
  enter_hire_with_made_only();
  const i32 made_from = staff_res.count();
  struct Case {
    i32 chefs, last;
  };
  for (const Case c : {Case{11, 0}, Case{12, 2}}) {
    staff_res.set_count(made_from);
    std::vector<i32> ids;
    for (i32 i = 0; i < c.chefs; ++i) ids.push_back(make_candidate(2));
    p.build_hire_list();
    EXPECT_EQ(p.hire_row_count, c.chefs + 1) << c.chefs;
    EXPECT_EQ(p.sb_hire.last, c.last) << c.chefs;
    EXPECT_EQ(p.hire_lists[0].rows[0].staff, ids[0]);
  }
  const i32 w1 = make_candidate(7, 100), w2 = make_candidate(7, 20);
  p.build_hire_list();
  EXPECT_EQ(p.hire_row_count, 16);
  EXPECT_EQ(p.sb_hire.last, 5);
  EXPECT_EQ(p.hire_lists[5].first_row, 13);
  EXPECT_EQ(p.hire_lists[5].count, 2);
  // Empty groups take no row.
  EXPECT_EQ(p.hire_lists[1].count, 0);
  EXPECT_EQ(p.hire_lists[1].first_row, 12);

  // A page of 12 rows: the last position shows rows 5 to 16.
  p.sb_hire.set_pos(4);
  ASSERT_EQ(p.sb_hire.pos, 4);
  frame();
  // The waiters' rows: the skill of 100 is a 50-pixel bar.
  const i32 y = ChefIn::kHireTop + ChefIn::kHireRowH * (13 + 1 - 4) + 10;
  const u32 in_bar = kvtest::back_buffer_pixel(549, y), past = kvtest::back_buffer_pixel(551, y);
  EXPECT_GT((in_bar >> 8) & 0xFF, (in_bar >> 16) & 0xFF) << std::hex << in_bar;
  EXPECT_EQ(past, 0x3A281Au);  // the row bar
  // An empty group's header buttons are never live.
  EXPECT_FALSE(p.hire_lists[1].expand_button.enabled || p.hire_lists[1].collapse_button.enabled);
  // A waiter row makes him the staff tab's candidate; a chef row the chef tab's.
  click(300, y - 5);
  EXPECT_EQ(p.tab, ChefIn::TAB_STAFF);
  EXPECT_EQ(p.cand_staff, w1);
  click(300, ChefIn::kHireTop + 8);  // chef row 4 at the top
  EXPECT_EQ(p.tab, ChefIn::TAB_CHEF);
  EXPECT_EQ(p.cand_chef, p.hire_lists[0].rows[3].staff);
  // Collapsing the waiters past the new end lowers the position.
  click(p.hire_lists[5].collapse_button);
  EXPECT_EQ(p.hire_row_count, 14);
  EXPECT_EQ(p.sb_hire.last, 3);
  EXPECT_LT(p.sb_hire.pos, 4);
  EXPECT_EQ(p.sb_hire.pos, p.sb_hire.max_pos());
  const i32 collapsed_pos = p.sb_hire.pos;
  EXPECT_FALSE(p.hire_lists[5].expanded);
  // Expanding keeps it.
  frame();
  click(p.hire_lists[5].expand_button);
  EXPECT_EQ(p.hire_row_count, 16);
  EXPECT_EQ(p.sb_hire.pos, collapsed_pos);
  (void)w2;
}

TEST_F(StaffCommandBar, AvailabilityAsATable) {
  ChefIn& p = chef_panel;
  open_by_f6();
  // Overview tab: the list row's tooltips, every person command off.
  frame();
  EXPECT_FALSE(p.btn_fire.enabled || p.btn_raise.enabled || p.btn_transfer.enabled || p.btn_switch.enabled);
  EXPECT_STREQ(p.btn_fire.disabled_tooltip_code, "FireDisL");
  EXPECT_TRUE(p.btn_chef_tab.enabled && p.btn_staff_tab.enabled);
  // Hiring on the chef tab: the hiring row, the browse arrows live with two
  // free chefs.
  enter_hire_with_made_only();
  make_candidate(2), make_candidate(2), make_candidate(7);
  p.pick_cand_chef = 1;
  p.pick_default_candidates();
  frame();
  EXPECT_TRUE(p.btn_hire.pushed);
  EXPECT_FALSE(p.btn_fire.enabled);
  EXPECT_STREQ(p.btn_raise.disabled_tooltip_code, "RaisDisH");
  EXPECT_TRUE(p.btn_next_chef.enabled);
  EXPECT_TRUE(p.btn_hire_yes.enabled);
  // Hire a chef, leave the page: the chef's commands come alive.
  click(125, 217);
  key(kKeyEnter);
  click(p.btn_hire);
  ASSERT_EQ(p.view, ChefIn::VIEW_MAIN);
  frame();
  EXPECT_FALSE(p.btn_hire.pushed);
  EXPECT_TRUE(p.btn_fire.enabled && p.btn_raise.enabled && p.btn_transfer.enabled);
  // The frame grows with the game's features: "panelCt" from y 388 with
  // mysterious items, 366 with apprentices only (read right of the skill
  // grid and its lists, which stand over it).
  const i16 saved_campaign = game.campaign, saved_stage = game.stage;
  struct Band {
    i16 campaign, stage;
    i32 top;
  };
  for (const Band b : {Band{0, 0, 388}, Band{1, 0, 344}}) {
    game.campaign = b.campaign, game.stage = b.stage;
    frame();
    EXPECT_EQ(kvtest::back_buffer_pixel(169, b.top), 0x603E24u) << b.top;
    EXPECT_NE(kvtest::back_buffer_pixel(4, b.top), 0x603E24u);
  }
  game.campaign = saved_campaign, game.stage = saved_stage;
  // The staff tab shows the radios for a porter only when one is chosen;
  // with none they stay off.
  p.tab = ChefIn::TAB_STAFF, p.sel_staff = 0;
  frame();
  EXPECT_FALSE(p.btn_assign_auto.enabled);
  i32 staff = 0;
  for (i32 i = 1; i <= pot->unit_count(); ++i)
    if (Unit* u = unit_array[pot->get_unit(i)]; u && !u->as_chef() && u->as_staff()) ++staff;
  EXPECT_STREQ(p.btn_take_apprentice.disabled_tooltip_code, staff ? "OAppDisC" : "OAppDisN");
}

TEST_F(StaffCommands, InputOrderFiringAndSalary) {
  ChefIn& p = chef_panel;
  open_by_f6();
  // i flips the skill table; a right click in the panel is the panel's.
  const u8 table = p.show_skill_values;
  input.key('I');
  mouse.key_char = 'i';
  EXPECT_TRUE(panels_api().city_panel_input(StaffScreenPanel::chef_panel, PanelInput::panel, false));
  input.key_up('I');
  EXPECT_NE(p.show_skill_values, table);
  input.press(100, 420, 1);
  EXPECT_TRUE(panels_api().city_panel_input(StaffScreenPanel::chef_panel, PanelInput::panel, false));
  input.release(100, 420, 1);
  input.press(400, 420, 1);
  EXPECT_FALSE(panels_api().city_panel_input(StaffScreenPanel::chef_panel, PanelInput::panel, false));
  input.release(400, 420, 1);
  input.quiet();
  // Hire two chefs.
  enter_hire_with_made_only();
  make_candidate(2), make_candidate(2);
  p.pick_cand_chef = 1;
  p.pick_default_candidates();
  click(125, 217);
  // An open pop-up takes everything: the hire button does nothing.
  ASSERT_TRUE(p.popup_1.is_open());
  click(p.btn_hire);
  EXPECT_EQ(p.view, ChefIn::VIEW_HIRE);
  key(kKeyEnter);
  click(125, 217);
  key(kKeyEnter);
  const u16 second = p.sel_chef;
  ASSERT_NE(second, 0);
  // Salary: within [wage / 2, 10,000]; -1 blocks the buttons.
  click(p.btn_hire);
  click(p.btn_raise);
  ASSERT_EQ(p.view, ChefIn::VIEW_RAISE);
  UnitStaff* s = unit_array[p.sel_chef]->as_staff();
  EXPECT_EQ(p.new_salary, s->staff.salary);
  const i32 minimum = staff_res[s->staff.staff_id]->salary / 2;
  p.new_salary = minimum + 5;
  click(p.btn_salary_down);
  EXPECT_EQ(p.new_salary, minimum);
  click(p.btn_salary_down);
  EXPECT_EQ(p.new_salary, minimum);
  p.new_salary = 9995;
  click(p.btn_salary_up);
  EXPECT_EQ(p.new_salary, 10000);
  p.new_salary = -1;
  click(p.btn_salary_up);
  EXPECT_EQ(p.new_salary, -1);
  // Held: +10 a repeat, x10 at every tenth press, never past 1,000, 1 again
  // once let go.
  u32 now = 200000;
  plat::set_time_source([&now] { return now; });
  p.new_salary = 1000;
  ChefIn::salary_raise_presses = 0;
  input.press(p.btn_salary_up.x1 + 3, p.btn_salary_up.y1 + 3);
  frame();
  for (int i = 0; i < 12; ++i) {
    now += i == 0 ? 500 : 100;
    input.quiet();
    frame();
  }
  EXPECT_EQ(p.new_salary, 1000 + 9 * 10 + 10 + 2 * 100);
  EXPECT_EQ(ChefIn::salary_raise_step, 10);
  ChefIn::salary_raise_step = 1000;
  ChefIn::salary_raise_presses = 29;
  now += 100;
  input.quiet();
  frame();
  EXPECT_EQ(ChefIn::salary_raise_step, 1000);
  input.release(p.btn_salary_up.x1 + 3, p.btn_salary_up.y1 + 3);
  frame();
  input.quiet();
  frame();
  EXPECT_EQ(ChefIn::salary_raise_step, 1);
  plat::set_time_source(nullptr);
  // Yes stores the salary.
  p.new_salary = 4321;
  click(p.btn_raise_yes);
  EXPECT_EQ(s->staff.salary, 4321);
  // Fire: the page stays and the next chef is chosen; the hidden are passed.
  click(p.btn_fire);
  ASSERT_EQ(p.view, ChefIn::VIEW_FIRE);
  const i16 fired = p.sel_chef;
  const std::string name = unit_array[fired]->as_staff()->get_name();
  click(p.btn_fire_yes);
  EXPECT_TRUE(unit_array.is_deleted(fired) || !unit_array[fired]);
  ASSERT_TRUE(p.popup_2.is_open());
  EXPECT_STREQ(p.popup_2.text, txt_chefin.get_text("CHEFIN", 27, name.c_str()));
  key(kKeyEnter);
  EXPECT_EQ(p.view, ChefIn::VIEW_FIRE);
  if (p.sel_chef) {
    EXPECT_FALSE(unit_array[p.sel_chef]->f.flags & Unit::kScriptFlag);
  }
  // The own chef is never fired.
  if (UnitChef* ch = p.sel_chef ? unit_array[p.sel_chef]->as_chef() : nullptr) {
    const u8 own = ch->c.main_character;
    ch->c.main_character = 1;
    const i16 kept = p.sel_chef;
    frame();
    EXPECT_FALSE(p.btn_fire_yes.enabled);
    p.btn_fire_yes.enable();
    click(p.btn_fire_yes);
    EXPECT_FALSE(unit_array.is_deleted(kept));
    ch->c.main_character = own;
  }
  // Escape closes the panel and stamps it; the question on view no longer
  // answers a click.
  frame();
  ASSERT_TRUE(p.btn_fire_yes.armed);
  key(widgettest::kKeyEscape);
  frame();
  EXPECT_FALSE(p.is_open());
  EXPECT_NE(p.close_time, 0u);
  EXPECT_FALSE(p.btn_fire_yes.armed);
}

TEST_F(StaffRefresh, DefaultsAndHiddenPeople) {
  ChefIn& p = chef_panel;
  open_by_f6();
  enter_hire_with_made_only();
  const i32 a = make_candidate(2), b = make_candidate(2);
  // The default candidate: the first offered chef of the cuisine.
  p.pick_cand_chef = 1;
  p.pick_default_candidates();
  EXPECT_EQ(p.cand_chef, a);
  click(125, 217);
  key(kKeyEnter);
  // Hidden chefs only: the default selection takes none.
  std::vector<Unit*> chefs;
  for (i32 i = 1; i <= pot->unit_count(); ++i)
    if (Unit* u = unit_array[pot->get_unit(i)]; u && u->as_chef()) chefs.push_back(u);
  ASSERT_FALSE(chefs.empty());
  for (Unit* u : chefs) u->f.flags |= Unit::kScriptFlag;
  p.chef_auto_selected = 0;
  frame();
  EXPECT_EQ(p.sel_chef, 0);
  EXPECT_FALSE(p.chef_auto_selected);
  for (Unit* u : chefs) u->f.flags &= u8(~Unit::kScriptFlag);
  frame();
  EXPECT_EQ(p.sel_chef, chefs.front()->f.record_no);
  // No candidate of the cuisine: the update takes the last offered chef.
  staff_res[b]->recipe_class = 98;
  p.pick_cand_chef = 1;
  p.tab = ChefIn::TAB_CHEF;
  p.pick_default_candidates();
  EXPECT_TRUE(p.cand_chef_pending);
  p.update();
  EXPECT_EQ(p.cand_chef, b);
  EXPECT_FALSE(p.cand_chef_pending);
}

TEST_F(StaffRefresh, RestaurantTree) {
  ChefIn& p = chef_panel;
  City* c = city_view.get_city();
  Firm* other = nullptr;
  for (u16 o : c->firms)
    if (Firm* f = occupier_array[o] ? occupier_array[o]->as_firm() : nullptr; f && f != pot && !other) other = f;
  ASSERT_NE(other, nullptr);
  open_by_f6();
  frame();
  // The pot alone in its city: no header, nothing listed.
  ChefIn::TreeRow rows[8];
  const i32 city = c->city_no;
  const i32 own = p.rest_lists[size_t(city)].count;
  const bool listed = group_array[1]->find_firm(pot->record_no) != 0;
  if (listed) {
    EXPECT_EQ(p.tree_rows(rows, 8), own == 1 ? 0 : own);
  }
  // A second restaurant of the company there: the header, then it.
  const u16 saved = other->group_recno;
  other->group_recno = 1;
  p.rest_lists_valid = 0;
  frame();
  const i32 n = p.tree_rows(rows, 8);
  ASSERT_GE(n, 2);
  EXPECT_EQ(rows[0].row, 0);
  EXPECT_EQ(rows[0].button, -1);
  EXPECT_EQ(rows[1].row, 1);
  EXPECT_GE(rows[1].button, 0);
  other->group_recno = saved;
  p.rest_lists_valid = 0;
  // Two cities laid out by hand: R1, R2 in city 1 and R3 in city 2,
  // viewing R1 (tag 1): header, R2, header, R3.
  auto tree = std::make_unique<RestListCity[]>(3);
  tree[1].count = 2, tree[1].first_line = 0, tree[1].expanded = 1;
  tree[1].rest_buttons = std::make_unique<Button2D[]>(2);
  tree[1].rest_buttons[0].set_tag(1), tree[1].rest_buttons[1].set_tag(2);
  tree[2].count = 1, tree[2].first_line = 2, tree[2].expanded = 1;
  tree[2].rest_buttons = std::make_unique<Button2D[]>(1);
  tree[2].rest_buttons[0].set_tag(3);
  std::unique_ptr<RestListCity[]> kept = std::move(p.rest_lists);
  const i16 kept_count = p.rest_list_city_count, kept_index = p.cur_firm_index;
  p.rest_lists = std::move(tree);
  p.rest_list_city_count = 2;
  p.cur_firm_index = 1;
  p.sb_rest_lists.set_range(0, 0, 0);
  const i32 m = p.tree_rows(rows, 8);
  ASSERT_EQ(m, city == 1 ? 4 : 4);
  const i16 want_row[4] = {0, 1, 2, 3}, want_button[4] = {-1, 1, -1, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(rows[i].row, want_row[i]) << i;
    EXPECT_EQ(rows[i].button, want_button[i]) << i;
  }
  p.rest_lists = std::move(kept);
  p.rest_list_city_count = kept_count, p.cur_firm_index = kept_index;
}

TEST_F(StaffPanel, TexturesGoTenSecondsAfterClosing) {
  ChefIn& p = chef_panel;
  open_by_f6();
  ASSERT_NE(p.textures[0], nullptr);
  // F6 again closes and stamps; within 10 s the textures stay.
  key(kKeyF6);
  ASSERT_FALSE(p.is_open());
  ASSERT_NE(p.close_time, 0u);
  const u32 stamp = p.close_time;
  sys.last_ms = stamp + ChefIn::kReleaseMs - 1;
  p.update();
  EXPECT_NE(p.textures[0], nullptr);
  sys.last_ms = stamp + ChefIn::kReleaseMs;
  p.update();
  for (int i = 0; i < ChefIn::kReleasedTextures; ++i) EXPECT_EQ(p.textures[i], nullptr) << i;
  EXPECT_EQ(p.close_time, 0u);
  EXPECT_NE(p.textures[5], nullptr);  // PERFIN stays
  // The bottom bar's staff button opens it again and takes them back.
  frame();
  click(bot_menu_bar.buttons[BotBarIn::chef]);
  EXPECT_TRUE(p.is_open());
  EXPECT_NE(p.textures[0], nullptr);
  EXPECT_TRUE(bot_menu_bar.buttons[BotBarIn::chef].pushed);
}

}  // namespace

namespace {

TEST_F(StaffCommands, PopupsEscapeAndAChangeOfRestaurant) {
  ChefIn& p = chef_panel;
  open_by_f6();
  frame();
  // Of two open pop-ups only the first answers.
  p.popup_1.set_text("one");
  p.popup_1.open();
  p.popup_2.set_text("two");
  p.popup_2.open();
  key(kKeyEnter);
  frame();
  EXPECT_FALSE(p.popup_1.is_open());
  EXPECT_TRUE(p.popup_2.is_open());
  key(kKeyEnter);
  frame();
  EXPECT_FALSE(p.popup_2.is_open());
  // Escape while the close button cannot act: consumed, nothing closes.
  p.btn_close.disable();
  input.key(widgettest::kKeyEscape);
  EXPECT_TRUE(panels_api().city_panel_input(StaffScreenPanel::chef_panel, PanelInput::panel, false));
  input.key_up(widgettest::kKeyEscape);
  frame();
  EXPECT_TRUE(p.is_open());
  p.btn_close.enable();
  // Another restaurant seen by the update: selections asked for again, the
  // candidates picked and the hiring list rebuilt for the one now viewed.
  Firm* other = nullptr;
  for (u16 o : city_view.get_city()->firms)
    if (Firm* f = occupier_array[o] ? occupier_array[o]->as_firm() : nullptr; f && f != pot) other = f;
  ASSERT_NE(other, nullptr);
  p.last_firm = other;
  p.transfer_firm = 3;
  p.hire_row_count = -1;
  p.update();
  EXPECT_EQ(p.last_firm, pot);
  EXPECT_EQ(p.transfer_firm, 0);
  EXPECT_FALSE(p.pick_cand_chef || p.pick_cand_staff);
  EXPECT_GE(p.hire_row_count, 0);
}

}  // namespace

namespace {

TEST_F(StaffCommandBar, PorterRadiosAndTheStaffSkillBar) {
  ChefIn& p = chef_panel;
  open_by_f6();
  enter_hire_with_made_only();
  const i32 porter = make_candidate(9, 100);
  p.build_hire_list();
  frame();
  const HireList& porters = p.hire_lists[7];
  ASSERT_EQ(porters.count, 1);
  click(300, ChefIn::kHireTop + ChefIn::kHireRowH * (porters.first_row + 1) + 8);
  ASSERT_EQ(p.tab, ChefIn::TAB_STAFF);
  ASSERT_EQ(p.cand_staff, porter);
  // The staff page's skill bar shows the candidate's skill: 100 fills it.
  const u32 full = kvtest::back_buffer_pixel(124, 224);
  EXPECT_GT((full >> 8) & 0xFF, full >> 16) << std::hex << full;
  click(125, 284);
  const u16 unit = new_unit();
  ASSERT_NE(unit, 0);
  key(kKeyEnter);
  click(p.btn_hire);
  ASSERT_EQ(p.view, ChefIn::VIEW_MAIN);
  p.sel_staff = i16(unit), p.staff_auto_selected = 1;
  // A porter's task radios, whatever the storeys: the second for the lift.
  UnitPorter* u = unit_array[unit]->as_porter();
  ASSERT_NE(u, nullptr);
  u->p.work_mode = 2;
  frame();
  EXPECT_TRUE(p.btn_assign_auto.enabled && p.btn_assign_first.enabled && p.btn_assign_second.enabled);
  EXPECT_TRUE(p.btn_assign_second.pushed);
  EXPECT_FALSE(p.btn_assign_auto.pushed || p.btn_assign_first.pushed);
  EXPECT_STREQ(p.btn_assign_auto.tooltip_code, "TAssAuto");
  EXPECT_STREQ(p.btn_assign_second.tooltip_code, "TAssDumb");
  // Staff on the staff tab: the staff-tab row for the apprentice commands.
  EXPECT_TRUE(p.btn_fire.enabled && p.btn_raise.enabled);
  EXPECT_STREQ(p.btn_take_apprentice.disabled_tooltip_code, "OAppDisC");
}

}  // namespace

namespace {

TEST(StaffPanelTrash, ButtonsByPosition) {
  ChefIn p;
  for (int i = 0; i < 3; ++i) p.trash_buttons.push_back(std::make_unique<Button2D>());
  for (i16 at : {i16(-1), i16(0), i16(4)}) EXPECT_EQ(p.get_trash_button(at), nullptr) << at;
  EXPECT_EQ(p.get_trash_button(1), p.trash_buttons[0].get());
  EXPECT_EQ(p.get_trash_button(3), p.trash_buttons[2].get());
  p.deinit();
  EXPECT_TRUE(p.trash_buttons.empty());
  EXPECT_EQ(p.get_trash_button(1), nullptr);
}

}  // namespace

namespace {

using StaffCommandBarApprentices = StaffPanelTest;

TEST_F(StaffCommandBarApprentices, AFullOwnChefLeavesTakeEnabledWithoutItsConfirmation) {
  ChefIn& p = chef_panel;
  const i16 saved_campaign = game.campaign;
  game.campaign = 0;  // apprentices outside the campaigns
  open_by_f6();
  enter_hire_with_made_only();
  make_candidate(2), make_candidate(2);
  p.pick_cand_chef = 1;
  p.pick_default_candidates();
  click(125, 217);
  key(kKeyEnter);
  click(125, 217);
  key(kKeyEnter);
  std::vector<u16> made;
  for (i32 i = 1; i <= pot->unit_count(); ++i)
    if (!before.count(pot->get_unit(i))) made.push_back(pot->get_unit(i));
  ASSERT_EQ(made.size(), 2u);
  const u16 own = made[0], other = made[1];
  UnitChef* o = unit_array[own]->as_chef();
  o->c.main_character = 1;
  o->c.apprentice_count = ChefFields::kApprentices;
  click(p.btn_hire);
  p.sel_chef = i16(other), p.chef_auto_selected = 1;
  frame();
  EXPECT_EQ(o->can_take_apprentice(other), -1);
  EXPECT_TRUE(p.btn_take_apprentice.enabled);
  click(p.btn_take_apprentice);
  EXPECT_EQ(p.view, ChefIn::VIEW_TAKE_APPRENTICE);
  EXPECT_FALSE(p.btn_take_apprentice_yes.armed);
  // The own chef itself, with room for apprentices: both apprentice
  // commands off, the own-chef row.
  click(p.btn_take_apprentice);
  o->c.apprentice_count = 0;
  p.sel_chef = i16(own);
  frame();
  EXPECT_FALSE(p.btn_take_apprentice.enabled || p.btn_release_apprentice.enabled);
  EXPECT_STREQ(p.btn_take_apprentice.disabled_tooltip_code, "OAppDisU");
  EXPECT_STREQ(p.btn_release_apprentice.disabled_tooltip_code, "TAppDisU");
  o->c.main_character = 0;
  o->c.apprentice_count = 0;
  game.campaign = saved_campaign;
}

}  // namespace
