// The customer dialogue panel on the title world with The Copper Pot shown:
// its stages and the clicks that drive them, choices, the speaking chef,
// the fitting of long lines and names, typing and the continue dots, the
// two figures and the script commands that talk through it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "api/panels_api.h"
#include "app/mouse.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "core/camera3d.h"
#include "core/screen_mode.h"
#include "game/tables/game_play_const.h"
#include "game/tables/model_res.h"
#include "game/tables/unit_name_res.h"
#include "gfx/texture_manager.h"
#include "gfx/transform_node.h"
#include "mesh/actor.h"
#include "mesh/anim_def.h"
#include "mesh/bone_tree.h"
#include "mesh/model_set.h"
#include "mesh/plane.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/panels_fixture.h"
#include "play/panels/people/cust4_dlg.h"
#include "play/script/es_state.h"
#include "play/script/script_commands.h"
#include "platform/timer.h"
#include "scene/bmp_res.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "support/back_buffer_pixel.h"
#include "ui/dlg_sys.h"
#include "ui/font_2d.h"
#include "ui/panel_actor_list.h"
#include "ui/scroll_bar_2d.h"
#include "ui/widget_test_util.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"
#include "world/unit/unit_customer.h"

namespace {

using CdPanel = CityScreenPanel;

class Cust4DlgTest : public panelstest::PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    if (IsSkipped()) return;
    main_menu.hide();
    if (option_menu.is_visible()) option_menu.hide();
    City* c = city_view.get_city();
    ASSERT_NE(c, nullptr);
    for (u16 o : c->firms)
      if (Firm* f = occupier_array[o] ? occupier_array[o]->as_firm() : nullptr)
        if (std::strcmp(f->get_name(), "The Copper Pot") == 0 && f->group_recno == 1) pot = f;
    if (!pot) GTEST_SKIP() << "The Copper Pot was sold by an earlier test";
    saved_last_ms = sys.last_ms;
    saved_elapsed = sys.elapsed_ms;
    now = 3000000;
    plat::set_time_source([this] { return now; });
    sys.last_ms = now;
    city_view.enter_firm_floor(pot->record_no, 1);
    ASSERT_EQ(city_view.get_viewed_firm(), pot);
    customer = make_customer();
    ASSERT_NE(customer, nullptr);
    // The chef button starts hidden, whatever an earlier conversation left.
    panel().chef_button.hide();
    input.move(0, 0);
    input.quiet();
  }
  void TearDown() override {
    if (!IsSkipped() && pot) {
      if (panel().is_visible()) panel().close();
      panel().chef_button.hide();
      for (u16 u : in_pot) pot->del_unit(u);
      for (i32 u : made)
        if (!unit_array.is_deleted(u)) unit_array.del(u);
      mouse.flush_events();
      plat::set_time_source(nullptr);
      sys.last_ms = saved_last_ms;
      sys.elapsed_ms = saved_elapsed;
      city_view.set_view_mode(ViewMode(ViewMode::kCity));
      main_menu.show();
    }
    PanelsTest::TearDown();
  }

  static Cust4Dlg& panel() { return customer_dialog_panel; }

  // A customer of the demo's adult man with a name, outside any restaurant.
  UnitChef* make_chef(bool unique);
  UnitCustomer* make_customer() {
    const i32 recno = unit_array.add(kUnitCustomer);
    if (recno <= 0) return nullptr;
    made.push_back(recno);
    UnitCustomer* c = unit_array[recno]->as_customer();
    c->f.look.model_class = u16(model_res.search_class("CUST_M_ADULT"));
    c->f.look.model = u16(model_res.search_body("BODY_CUST_M2", 0));
    c->f.look.model_set = u16(model_res.search_head("HEAD_CUST_M", 0));
    c->head.first_name = 1;
    c->head.last_name = 2;
    return c;
  }

  // One frame as the game runs it: the panel's update, its three draw
  // passes and its figures, then the city view's input.
  void frame(u32 ms = 20) {
    now += ms;
    sys.last_ms = now;
    sys.elapsed_ms = ms;
    panel_seam().update(panel_step::customer_dialog_panel);
    panelstest::draw_frame([] {
      PanelsApi& p = panels_api();
      for (int layer : {1, 2, 4}) p.draw_city_panel(CdPanel::customer_dialog_panel, PanelStage::draw, layer);
      view_2d.render();
      p.draw_city_panel(CdPanel::customer_dialog_panel, PanelStage::preview, 7);
    });
    city_view.detect();
  }
  void click(i32 x, i32 y) {
    input.press(x, y);
    frame();
    input.release(x, y);
    frame();
    input.quiet();
    frame();
  }
  // Frames until the line (and the panel's stage steps that come with
  // drawing it) are done.
  void frames(i32 n, u32 ms = 20) {
    for (i32 i = 0; i < n; ++i) frame(ms);
  }

  Firm* pot = nullptr;
  u32 now = 0;
  u32 saved_last_ms = 0, saved_elapsed = 0;
  std::vector<i32> made;
  std::vector<u16> in_pot;
  UnitCustomer* customer = nullptr;
  widgettest::InputFrames input;
};

// A chef of the pot: a body and head of the demo's chefs, or a unique model.
UnitChef* Cust4DlgTest::make_chef(bool unique) {
  const i32 recno = unit_array.add(kUnitChef);
  if (recno <= 0) return nullptr;
  made.push_back(recno);
  UnitChef* c = unit_array[recno]->as_chef();
  c->f.look.model_class = u16(model_res.search_class("CHEF_M"));
  c->f.look.model = u16(model_res.search_body("BODY_CHEF_M", 0));
  c->f.look.model_set = u16(model_res.search_head("HEAD_CHEF_M", 0));
  if (unique) c->f.look.unique_model = u16(model_res.search_unique("UNIQ_QUILLET", 0));
  c->staff.staff_id = i16(made.size());
  pot->add_unit(u16(recno));
  in_pot.push_back(u16(recno));
  return c;
}

TEST_F(Cust4DlgTest, AConversationsTextsReadInsideTheirBoxes) {
  open_customer_dialog_panel();
  ASSERT_TRUE(panel().is_visible());
  panel().set_entry(Cust4Dlg::kCustomer, customer->f.record_no, "Good evening, I have a question about the menu.");
  frames(200);
  panelstest::expect_texts_read("conversation");
}

TEST_F(Cust4DlgTest, Cust4DlgClicksMoveTheStagesAndEndTheWaits) {
  open_customer_dialog_panel();
  ASSERT_TRUE(panel().is_visible());
  EXPECT_EQ(panel().stage, 0);
  panel().set_entry(Cust4Dlg::kCustomer, customer->f.record_no, "Good evening, I have a question.");
  EXPECT_STREQ(panel().customer_entry->name, customer->get_name());
  frame();
  // A click while the line types completes it: stage 1, but the wait goes
  // on until the next text pass has finished the line.
  input.press(300, 300);
  frame();
  EXPECT_EQ(panel().stage, 1);
  EXPECT_EQ(panel().clicked, 1);
  EXPECT_FALSE(panel().dialogue_done());
  input.release(300, 300);
  frame();
  EXPECT_EQ(panel().clicked, 0);  // cleared at every input pass
  EXPECT_EQ(panel().customer_entry->finished, 1);
  EXPECT_FALSE(panel().dialogue_done());
  // The next click acknowledges it: the chef's turn, and the wait ends.
  input.press(300, 300);
  frame();
  EXPECT_EQ(panel().stage, 2);
  EXPECT_TRUE(panel().dialogue_done());
  input.release(300, 300);
  frame();
  EXPECT_FALSE(panel().dialogue_done());
  // The chef's line: stage 2 until acknowledged, then 3.
  panel().set_entry(Cust4Dlg::kChef, 0, "Right away.");
  EXPECT_EQ(panel().stage, 2);
  frames(30);
  EXPECT_EQ(panel().chef_entry->finished, 1);
  click(300, 300);
  EXPECT_EQ(panel().stage, 3);
  // Space counts on its first press only; Escape changes nothing.
  struct KeyCase {
    u32 key;
    u32 held_ms;
    u8 counted;
  };
  for (const KeyCase k : {KeyCase{0x39, 0, 1}, KeyCase{0x39, 700, 0}, KeyCase{0x01, 0, 0}}) {
    panel().stage = 2;
    mouse.push_key_event(input_kind::kKeyDown, k.key, now - k.held_ms);
    mouse.next_event();
    frame(0);
    EXPECT_EQ(panel().clicked, k.counted) << k.key << " held " << k.held_ms;
    EXPECT_EQ(panel().stage, k.counted ? 3 : 2);
    mouse.push_key_event(input_kind::kKeyUp, k.key, now);
    mouse.next_event();
    frame(0);
  }
  EXPECT_TRUE(panel().is_visible());
  EXPECT_FALSE(option_menu.is_visible());
  // Deleting both lines leaves nothing to wait for.
  panel().delete_entry(Cust4Dlg::kCustomer);
  panel().delete_entry(Cust4Dlg::kChef);
  panel().clicked = 1;
  EXPECT_TRUE(panel().dialogue_done());
  EXPECT_EQ(panel().get_choice(Cust4Dlg::kCustomer), 0);
  EXPECT_TRUE(panel().choice_made(Cust4Dlg::kCustomer));
}

TEST_F(Cust4DlgTest, Cust4DlgChoicesCountHiddenOnesButOnlyShownOnesArePicked) {
  open_customer_dialog_panel();
  panel().set_entry(Cust4Dlg::kCustomer, customer->f.record_no, "Shall I tell you my secret?");
  EXPECT_EQ(panel().add_choice("Yes, please.", true, Cust4Dlg::kCustomer), 1);
  EXPECT_EQ(panel().add_choice("A hidden answer", false, Cust4Dlg::kCustomer), 2);
  EXPECT_EQ(panel().add_choice("No, thank you.", true, Cust4Dlg::kCustomer), 3);
  EXPECT_EQ(panel().stage, 2);
  DlgEntry& q = *panel().customer_entry;
  const DlgEntry &yes = *q.choice(1), &hidden = *q.choice(2), &no = *q.choice(3);
  // The hidden one takes no room: the third sits right under the first.
  EXPECT_EQ(hidden.h, 0);
  EXPECT_EQ(hidden.y, 0);
  EXPECT_EQ(yes.y, q.y + q.h + 4);
  EXPECT_EQ(no.y, yes.y + yes.h + 4);
  EXPECT_EQ(yes.x, q.x + 15);
  frames(2);
  // A click beside every choice (on the question) keeps the wait.
  input.press(q.x + 5, q.y + 2);
  frame();
  EXPECT_EQ(panel().clicked, 1);
  EXPECT_FALSE(panel().choice_made(Cust4Dlg::kCustomer));
  input.release(q.x + 5, q.y + 2);
  frame();
  // A choice still typing cannot be picked.
  input.press(no.x + 2, no.y + 2);
  frame();
  q.choice(3)->finished = 0;
  EXPECT_FALSE(panel().choice_made(Cust4Dlg::kCustomer));
  q.choice(3)->finished = 1;
  // Without a chef line the question takes the click: the third answers.
  EXPECT_TRUE(panel().choice_made(Cust4Dlg::kCustomer));
  EXPECT_EQ(panel().get_choice(Cust4Dlg::kCustomer), 3);
  input.release(no.x + 2, no.y + 2);
  frame();
  // With a chef line shown, the chef's entry takes the clicks from stage 2 on.
  panel().set_entry(Cust4Dlg::kChef, 0, "Do tell.");
  frames(20);
  input.press(no.x + 2, no.y + 2);
  frame();
  EXPECT_EQ(panel().stage, 3);
  input.release(no.x + 2, no.y + 2);
  frame();
}

TEST_F(Cust4DlgTest, Cust4DlgTheSpeakingChefIsTheMainCharacterAndNeverAHiddenOne) {
  // No chef at all: no name, no figure, the chef's line still drawn.
  open_customer_dialog_panel();
  EXPECT_EQ(panel().chef_recno, 0);
  panel().set_entry(Cust4Dlg::kChef, 0, "Hello.");
  frames(20);
  EXPECT_EQ(panel().chef_entry->finished, 1);
  EXPECT_EQ(panel().chef_figure.body, 0);
  panel().close();
  UnitChef* first = make_chef(false);
  UnitChef* last = make_chef(false);
  ASSERT_TRUE(first && last);
  struct Case {
    u8 first_main, first_hidden, last_hidden;
    UnitChef* speaks;
  };
  const Case cases[] = {
      {0, 0, 0, last}, {1, 0, 0, first}, {1, 1, 0, last}, {0, 0, 1, first}, {1, 1, 1, nullptr},
  };
  for (const Case& c : cases) {
    first->c.main_character = c.first_main;
    first->f.flags = u8(c.first_hidden ? first->f.flags | Unit::kScriptFlag : first->f.flags & ~Unit::kScriptFlag);
    last->f.flags = u8(c.last_hidden ? last->f.flags | Unit::kScriptFlag : last->f.flags & ~Unit::kScriptFlag);
    open_customer_dialog_panel();
    EXPECT_EQ(panel().chef_recno, c.speaks ? c.speaks->f.record_no : 0)
        << int(c.first_main) << int(c.first_hidden) << int(c.last_hidden);
    EXPECT_EQ(panel().chef_figure.body != 0, c.speaks != nullptr);
    panel().close();
  }
}

TEST_F(Cust4DlgTest, Cust4DlgLayoutWidensForNamesThenLinesThenGrowsUpwards) {
  ASSERT_TRUE(font_verdana_10_bold.loaded && font_verdana_12.loaded);
  open_customer_dialog_panel();
  // A speaker name wider than the box's spare room widens both boxes.
  panel().set_entry(Cust4Dlg::kCustomer, customer->f.record_no, "Hi.");
  std::string name;
  while (font_verdana_10_bold.text_width(name.c_str()) < 200) name += "M";
  std::strcpy(panel().customer_entry->name, name.c_str());
  panel().layout(panel().x1, panel().y1, 0, 0, 0, 0);
  const i16 wide = i16(font_verdana_10_bold.text_width(name.c_str()) + 400);
  EXPECT_EQ(panel().customer_box.w, wide);
  EXPECT_EQ(panel().chef_box.w, wide);
  EXPECT_EQ(panel().w, wide);
  EXPECT_EQ(panel().customer_entry->w, wide - 112);
  panel().close();

  // On 800 x 600 a line widens the boxes 20 pixels at a time, and a line
  // that still does not fit takes the widest boxes and grows upwards.
  const i32 saved_w = screen_layout.width, saved_h = screen_layout.height;
  screen_layout.width = 800, screen_layout.height = 600;
  struct Case {
    i32 words;
    bool grows_up;
  };
  for (const Case c : {Case{40, false}, Case{80, true}}) {
    std::string line;
    for (i32 i = 0; i < c.words; ++i) line += "word ";
    line.pop_back();
    // No speaker: a name would widen the boxes by its width.
    panel().set_entry(Cust4Dlg::kCustomer, 0, line.c_str());
    const Cust4Dlg& p = panel();
    const DlgEntry& e = *p.customer_entry;
    const i32 room = p.customer_box.bottom() - 5 - (p.customer_box.y + 28) - 14;
    EXPECT_LE(e.h + 4, room) << c.words;
    EXPECT_EQ(e.y, p.customer_box.y + 28);
    EXPECT_EQ(p.chef_box.w, p.customer_box.w);
    if (c.grows_up) {
      EXPECT_EQ(p.customer_box.w, 730);
      EXPECT_LT(p.y1, 600 - 275);
      EXPECT_EQ((600 - 275 - p.y1) % 20, 0);
      EXPECT_EQ(p.customer_box.h - 105, 600 - 275 - p.y1);
      EXPECT_EQ(p.chef_box.y, p.customer_box.bottom() + 1);
      EXPECT_EQ(p.chef_box.h, 120);
    } else {
      EXPECT_GT(p.customer_box.w, 400);
      EXPECT_LT(p.customer_box.w, 730);
      EXPECT_EQ((p.customer_box.w - 400) % 20, 0) << p.customer_box.w << " " << e.w;
      EXPECT_EQ(p.y1, 600 - 275);
    }
    panel().delete_entry(Cust4Dlg::kCustomer);
  }
  // The chef's long line grows the chef's box upwards and lifts the customer's.
  std::string line;
  for (i32 i = 0; i < 80; ++i) line += "word ";
  panel().set_entry(Cust4Dlg::kCustomer, 0, "Well?");
  panel().set_entry(Cust4Dlg::kChef, 0, line.c_str());
  EXPECT_EQ(panel().customer_box.h, 105);
  EXPECT_GT(panel().chef_box.h, 120);
  EXPECT_EQ(panel().customer_entry->y, panel().customer_box.y + 28);
  EXPECT_EQ(panel().chef_entry->y, panel().chef_box.y + 28);
  EXPECT_EQ(panel().y2, 600 - 275 + 225 - 1);
  screen_layout.width = saved_w, screen_layout.height = saved_h;
  panel().close();
  panel().fit_texts();
  EXPECT_EQ(panel().y1, saved_h - 275);
}

TEST_F(Cust4DlgTest, Cust4DlgTypesFortyCharactersASecondAndStepsTheDots) {
  open_customer_dialog_panel();
  panel().set_entry(Cust4Dlg::kCustomer, customer->f.record_no, std::string(200, 'a').c_str());
  frame(100);
  EXPECT_FLOAT_EQ(panel().customer_entry->typed, 4.0f);
  frames(48, 100);
  EXPECT_EQ(panel().customer_entry->finished, 0);
  EXPECT_EQ(panel().stage, 0);
  frame(100);  // five seconds in all
  EXPECT_EQ(panel().customer_entry->finished, 1);
  EXPECT_EQ(panel().stage, 1);  // the finished line shows its dots
  // Each step from the first frame more than 500 ms after the last.
  panel().dots_frame = 0;
  panel().dots_time = 0;
  frame(0);
  EXPECT_EQ(panel().dots_frame, 1);
  for (i8 expected : {i8(2), i8(3), i8(1)}) {
    frame(500);
    EXPECT_EQ(panel().dots_frame, expected == 2 ? 1 : expected == 3 ? 2 : 3);
    frame(1);
    EXPECT_EQ(panel().dots_frame, expected);
  }
}

TEST_F(Cust4DlgTest, Cust4DlgFiguresStandInTheFramesOnlyWhileShown) {
  const i32 H = screen_layout.height;
  UnitChef* unique = make_chef(true);
  ASSERT_NE(unique, nullptr);
  unique->c.main_character = 1;
  open_customer_dialog_panel();
  // A unique chef is one actor, no head.
  EXPECT_NE(panel().chef_figure.body_actor(), nullptr);
  EXPECT_EQ(panel().chef_figure.head, 0);
  // The customer: a body with its head on the bone of id 1.
  panel().set_entry(Cust4Dlg::kCustomer, 0, "No one speaks.");
  frames(2);
  // The preview frame's plain centre where no figure stands.
  const u32 centre = kvtest::back_buffer_pixel(20 + 50, H - 275 + 60);
  auto figure_pixels = [&] {
    i32 n = 0;
    for (i32 y = H - 240; y <= H - 184; y += 3)
      for (i32 x = 40; x <= 96; x += 3) n += kvtest::back_buffer_pixel(x, y) != centre;
    return n;
  };
  EXPECT_EQ(figure_pixels(), 0);
  EXPECT_EQ(kvtest::back_buffer_pixel(20 + 8, H - 275 + 5), 0x462C1Au);   // "01"'s tab
  EXPECT_EQ(kvtest::back_buffer_pixel(20 + 8, H - 275 + 25), 0xECE2C4u);  // and its sheet
  panel().set_entry(Cust4Dlg::kCustomer, customer->f.record_no, "Good evening.");
  Actor* body = panel().customer_figure.body_actor();
  Actor* head = panel().customer_figure.head_actor();
  ActorDef* model = model_res.get_body(customer->f.look.model)->get_model();
  ASSERT_TRUE(body && head && model && model->model && model->model->bones);
  EXPECT_EQ(body->anim_loop, 1);
  const i32 bone1 = model->model->bones->find_bone(1);
  ASSERT_GE(bone1, 0);
  EXPECT_EQ(head->get_node()->parent, &body->plane->bones[bone1]);
  frames(2);
  EXPECT_GT(figure_pixels(), 0);
  // Hidden, nothing is rendered though the figures remain.
  panel().hide();
  frame();
  EXPECT_NE(panel().customer_figure.body, 0);
  i32 lit = 0;
  for (i32 y = H - 246; y <= H - 177; y += 3)
    for (i32 x = 33; x <= 101; x += 3) lit += kvtest::back_buffer_pixel(x, y) != 0;
  EXPECT_EQ(lit, 0);
  panel().show();
  // Without a bone tree the head hangs on the node "CUHB" names; past the
  // mesh's nodes it stays where it was made.
  BoneTree* tree = model->model->bones;
  model->model->bones = nullptr;
  const i16 saved_cuhb = cuhb;
  panel().set_customer_preview(customer->f.record_no);
  body = panel().customer_figure.body_actor();
  head = panel().customer_figure.head_actor();
  ASSERT_TRUE(body && head);
  EXPECT_EQ(head->get_node()->parent, &body->plane->bones[cuhb]);
  cuhb = i16(body->plane->node_count);
  panel().set_customer_preview(customer->f.record_no);
  EXPECT_EQ(panel().customer_figure.head_actor()->get_node()->parent, nullptr);
  cuhb = saved_cuhb;
  model->model->bones = tree;
  // The look's texture numbers dress the body's textured materials: the
  // first by its file's name, the second by the record's own texture.
  for (i32 which : {1, 2}) {
    ModelTexInfo* t = model_res.texture_count() ? model_res.get_texture(1) : nullptr;
    ASSERT_NE(t, nullptr);
    Texture* expected =
        which == 1 ? texture_manager.get_texture(t->file_name, TextureManager::kKind2D, 0, 0) : t->get_texture();
    ASSERT_NE(expected, nullptr);
    (which == 1 ? customer->f.look.random_texture_1 : customer->f.look.random_texture_2) = 1;
    panel().set_customer_preview(customer->f.record_no);
    const Plane* mesh = panel().customer_figure.body_actor()->plane;
    i32 dressed = 0;
    for (i32 m = 0; m < mesh->material_count; ++m)
      if (mesh->materials[m].textures[0]) {
        EXPECT_EQ(mesh->materials[m].textures[0], expected) << which;
        ++dressed;
      }
    EXPECT_GT(dressed, 0);
    if (which == 1) texture_manager.release_texture(expected);
    customer->f.look.random_texture_1 = customer->f.look.random_texture_2 = 0;
  }
  // A unit that is no customer leaves the figure as it was.
  const i32 was = panel().customer_figure.body;
  panel().set_customer_preview(unique->f.record_no);
  EXPECT_EQ(panel().customer_figure.body, was);
  // Closing takes both figures down.
  panel().close();
  EXPECT_EQ(panel().customer_figure.body, 0);
  EXPECT_EQ(panel().chef_figure.body, 0);
}

TEST_F(Cust4DlgTest, Cust4DlgTheChefButtonShowsOnlyWhileEnabledAndTheTextureGoesAfterTenSeconds) {
  open_customer_dialog_panel();
  panel().set_entry(Cust4Dlg::kCustomer, customer->f.record_no, "Hello.");
  frames(2);
  const Button2D& b = panel().chef_button;
  EXPECT_EQ(b.x1, panel().x2 - 40);
  EXPECT_EQ(b.y1, panel().chef_box.y + 1);
  EXPECT_NE(kvtest::back_buffer_pixel(b.x1 + 2, b.y1 + 3), 0x46608Cu);
  panel().chef_button.show();
  frames(2);
  EXPECT_EQ(kvtest::back_buffer_pixel(b.x1 + 2, b.y1 + 3), 0x46608Cu);
  EXPECT_NE(panel().texture, nullptr);
  // Closed from outside; the texture stays ten seconds.
  panels_api().close_conversation_panels();
  EXPECT_FALSE(panel().is_visible());
  EXPECT_EQ(panel().customer_entry, nullptr);
  EXPECT_EQ(panel().close_time, now);
  frame(10000);
  EXPECT_NE(panel().texture, nullptr);
  frame(1);
  EXPECT_EQ(panel().texture, nullptr);
  EXPECT_EQ(panel().close_time, 0u);
  // The city view's close-all reaches it only with its third flag.
  open_customer_dialog_panel();
  city_view.close_interfaces(true, true, false);
  EXPECT_TRUE(panel().is_visible());
  city_view.close_interfaces(true, true, true);
  EXPECT_FALSE(panel().is_visible());
}

TEST_F(Cust4DlgTest, Cust4DlgAScriptTalksThroughThePanelAndReadsTheAnswer) {
  auto root = std::make_unique<ScriptStatementCompile>();
  ASSERT_TRUE(root->compile(
      "\"s\" { INT r INT g ID 1 {\n"
      "WAIT { r = DIALOG ( \"add_customer_dialog\" , 0 , \"I know a fine recipe.\" ) }\n"
      "WAIT { r = DIALOG ( \"add_customer_choice_dialog\" , 0 , \"Shall I tell you?\" , \"yes\" , 1 , \"no\" , 1 ) }\n"
      "g = DIALOG ( \"get_customer_choice\" ) EXIT } }",
      false))
      << root->get_message().c_str();
  ScriptOwner owner;
  owner.context = kScriptCustomer;
  owner.unit = customer;
  auto run = [&] { return root->execute(owner); };
  open_customer_dialog_panel();
  EXPECT_EQ(run(), kRunWaiting);
  ASSERT_NE(panel().customer_entry, nullptr);
  EXPECT_STREQ(panel().customer_entry->text, "I know a fine recipe.");
  EXPECT_STREQ(panel().customer_entry->name, customer->get_name());
  EXPECT_NE(panel().customer_figure.body, 0);
  frame();
  // Two clicks read the line: the first completes it, the second ends the wait.
  for (i32 n = 0; n < 2; ++n) {
    EXPECT_EQ(panel().customer_entry->has_choices(), false);
    input.press(300, 300);
    frame();
    run();
    input.release(300, 300);
    frame();
    run();
  }
  ASSERT_NE(panel().customer_entry, nullptr);
  ASSERT_TRUE(panel().customer_entry->has_choices());
  EXPECT_STREQ(panel().customer_entry->text, "Shall I tell you?");
  frames(2);
  EXPECT_EQ(run(), kRunWaiting);
  const DlgEntry& yes = *panel().customer_entry->choice(1);
  input.press(yes.x + 3, yes.y + 3);
  frame();
  EXPECT_EQ(run(), kRunEndPass);
  EXPECT_EQ(root->find_variable("g")->value().as_int(), 1);
  input.release(yes.x + 3, yes.y + 3);
  frame();
}

TEST_F(Cust4DlgTest, Cust4DlgBadInputIsCutOrLeftOut) {
  open_customer_dialog_panel();
  // Texts and names past 400 characters are cut there.
  const std::string long_text(500, 'x');
  panel().set_entry(Cust4Dlg::kCustomer, 0, long_text.c_str());
  EXPECT_EQ(panel().customer_entry->text_length(), 400);
  panel().add_choice(long_text.c_str(), true, Cust4Dlg::kCustomer);
  EXPECT_EQ(panel().customer_entry->choice(1)->text_length(), 400);
  // Record numbers naming nothing or no customer: no name, no figure.
  UnitChef* chef = make_chef(false);
  ASSERT_NE(chef, nullptr);
  for (i32 recno : {-3, 0, 32000, i32(chef->f.record_no)}) {
    panel().set_entry(Cust4Dlg::kCustomer, recno, "Who speaks?");
    EXPECT_STREQ(panel().customer_entry->name, "") << recno;
    EXPECT_EQ(panel().customer_figure.body, 0) << recno;
  }
  // A chef record that is no chef: no name, no width, no figure.
  panel().chef_recno = customer->f.record_no;
  EXPECT_EQ(panel().speaking_chef(), nullptr);
  panel().set_chef_preview();
  EXPECT_EQ(panel().chef_figure.body, 0);
  frames(2);
  // A body without a model: no figure at all.
  const u16 body = customer->f.look.model;
  customer->f.look.model = u16(model_res.body_count() + 5);
  panel().set_entry(Cust4Dlg::kCustomer, customer->f.record_no, "Nobody?");
  EXPECT_EQ(panel().customer_figure.body, 0);
  EXPECT_EQ(panel().customer_figure.head, 0);
  customer->f.look.model = body;
  // A display-mode change releases and opens the panel again: hidden, no
  // lines, no figures, the chef button hidden, the default boxes.
  panel().chef_button.show();
  panel().set_entry(Cust4Dlg::kCustomer, customer->f.record_no, "Again.");
  panel().Panel2D::close();
  ASSERT_TRUE(panel().Panel2D::open(0, 0, i16(screen_layout.width), i16(screen_layout.height), 0, 1, 0));
  EXPECT_FALSE(panel().is_visible());
  EXPECT_EQ(panel().customer_entry, nullptr);
  EXPECT_EQ(panel().customer_figure.body, 0);
  EXPECT_FALSE(panel().chef_button.visible);
  EXPECT_EQ(panel().x1, 20);
  EXPECT_EQ(panel().y1, screen_layout.height - 275);
  EXPECT_EQ(panel().x2, 20 + 400 - 1);
  EXPECT_EQ(panel().y2, screen_layout.height - 275 + 225 - 1);
}

// The select-chef dialog's painters, on widgets of its kind.
TEST_F(Cust4DlgTest, Cust4DlgLayoutPaintsTheChefListSliderScrollBarAndFaces) {
  Texture* sel = texture_manager.get_texture("CUST4SEL", TextureManager::kKind2D, 0, 0);
  Texture* faces = texture_manager.get_texture("CFACE", TextureManager::kKind2D, 0, 0);
  ASSERT_TRUE(sel && faces);
  Slider2D slider;
  slider.create(100, 100, 299, 111, 10, &Cust4Dlg::paint_chef_list_slider, 0, 1, 1);
  slider.set_range(0, 99, 0);
  ScrollBar2D bar;
  bar.create(400, 100, 411, 299, 10, &Cust4Dlg::paint_chef_list_scroll_bar, 0, 1, 1);
  bar.set_range(0, 99, 0);
  UnitChef* chef = make_chef(false);
  ASSERT_NE(chef, nullptr);
  Button2D face;
  face.create_custom(500, 100, 547, 147, &Cust4Dlg::paint_chef_face_button, 1, 0, 0, 1, 1);
  face.set_tag(u32(chef->f.record_no));
  ModelHeadInfo* head = model_res.get_head(chef->f.look.model_set);
  ASSERT_NE(head, nullptr);
  const u8 source = head->source;
  auto draw = [&] {
    panelstest::draw_frame([&] {
      // Only layer 1 paints.
      for (u8 layer : {2, 4}) {
        EXPECT_FALSE(Cust4Dlg::paint_chef_list_slider(&slider, layer));
        EXPECT_FALSE(Cust4Dlg::paint_chef_face_button(&face, layer));
      }
      slider.paint(1);
      bar.paint(1);
      face.paint(1);
    });
  };
  input.move(0, 0);
  draw();
  using kvtest::back_buffer_pixel;
  constexpr u32 kTrack = 0x3C3024, kThumbUp = 0xC8AA78, kThumbLit = 0xEBCD96;
  EXPECT_EQ(back_buffer_pixel(200, 105), kTrack);
  EXPECT_EQ(back_buffer_pixel(slider.thumb_left() + 3, 105), kThumbUp);
  EXPECT_EQ(back_buffer_pixel(slider.thumb_right() - 3, 105), kThumbUp);
  EXPECT_EQ(back_buffer_pixel(405, 250), kTrack);
  EXPECT_EQ(back_buffer_pixel(405, bar.thumb_top() + 3), kThumbUp);
  // A head set of no face name shows the portrait of the chef's class.
  EXPECT_EQ(back_buffer_pixel(505, 105), 0xC8DCECu);
  // The thumbs light under the cursor; a user-made head shows "SPECIAL",
  // and the pushed button the mark over it.
  head->source = kUserModel;
  face.push();
  input.move(150, 105);
  draw();
  head->source = source;
  EXPECT_EQ(back_buffer_pixel(slider.thumb_left() + 3, 105), kThumbLit);
  EXPECT_EQ(back_buffer_pixel(405, bar.thumb_top() + 3), kThumbUp);
  EXPECT_EQ(back_buffer_pixel(505, 105), 0x46608Cu);
  EXPECT_EQ(back_buffer_pixel(501, 101), 0xFFD23Cu);
  // A thumb under 18 pixels is its two ends around its centre, kept clear
  // of the track's ends.
  slider.set_range(0, 9999, 0);
  input.move(0, 0);
  draw();
  EXPECT_LT(slider.thumb_right() - slider.thumb_left() + 1, 18);
  EXPECT_EQ(back_buffer_pixel(103, 105), kThumbUp);
  EXPECT_EQ(back_buffer_pixel(113, 105), kThumbUp);
  EXPECT_EQ(back_buffer_pixel(125, 105), kTrack);
  slider.destroy();
  bar.destroy();
  face.destroy();
  texture_manager.release_texture(sel);
  texture_manager.release_texture(faces);
}

}  // namespace
