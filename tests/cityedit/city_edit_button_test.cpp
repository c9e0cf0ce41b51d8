// The editor's cascading menu: laying out the tree, which button takes a
// click and which sub-menus fold, the held button, and the colours and the
// label drawn on the headless device.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scene/view_2d.h"
#include "ui/font_test_util.h"
#include "ui/widget_test_util.h"
#include "world/city/city_edit_button.h"
#include "world/city/city_edit_menu.h"

namespace {

std::vector<std::string> clicked_labels;
void note_click(CityEditButton* b) { clicked_labels.emplace_back(b->label); }

CityEditButton* leaf(const char* label) { return new CityEditButton(label, "title", "text", 7, "prompt", note_click); }

// The button after B's null child, which the tree does not take.
std::unique_ptr<CityEditButton> untaken;

// A root with children A (with A1, A2) and B (with B1).
CityEditButton* small_tree() {
  untaken.reset(leaf("X"));
  return new CityEditButton(
      "root", "", "", 0, nullptr, nullptr,
      {new CityEditButton("A", "", "", 1, nullptr, note_click, {leaf("A1"), leaf("A2")}),
       new CityEditButton("B", "", "", 2, nullptr, note_click, {leaf("B1"), nullptr, untaken.get()})});
}

class CityEditButtonTest : public fonttest::FontSuite {
 protected:
  void SetUp() override {
    FontSuite::SetUp();
    clicked_labels.clear();
  }
  void TearDown() override {
    holder.del();
    clicked_labels.clear();
    FontSuite::TearDown();
  }
  CityEditButton* child(i32 i) { return holder.get()->children[size_t(i)]; }
  // A frame: the tree laid out (pass 7) and then asked for input.
  i32 frame() {
    holder.layout(7);
    view_2d.clear_batch();
    return holder.handle_input();
  }
  CityEditRoot holder;
  widgettest::InputFrames in;
};

TEST_F(CityEditButtonTest, ConstructionTakesChildrenUpToTheFirstNull) {
  holder.set(small_tree());
  CityEditButton* root = holder.get();
  ASSERT_EQ(root->children.size(), 2u);
  EXPECT_EQ(child(1)->children.size(), 1u);  // X after the null is not taken
  EXPECT_EQ(child(1)->children[0]->parent, child(1));
  EXPECT_EQ(child(0)->parent, root);
  EXPECT_EQ(root->parent, nullptr);
  const CityEditButton* a1 = child(0)->children[0];
  EXPECT_STREQ(a1->label, "A1");
  EXPECT_STREQ(a1->help_title, "title");
  EXPECT_STREQ(a1->help_text, "text");
  EXPECT_EQ(a1->tag, 7u);
  EXPECT_STREQ(a1->title, "prompt");
  EXPECT_EQ(a1->label_colour.value(), ColorRGBA(255, 255, 255, 255).value());
  // The root is hidden and expanded; its children shown once laid out.
  EXPECT_FALSE(root->visible);
  EXPECT_EQ(root->expanded, 1);
}

TEST_F(CityEditButtonTest, LayoutPlacesChildrenInAColumnToTheRight) {
  holder.set(small_tree());
  child(0)->expanded = 1;
  holder.layout(7);
  view_2d.clear_batch();
  const CityEditButton* root = holder.get();
  EXPECT_EQ(std::vector<int>({root->x1, root->y1, root->x2, root->y2}), std::vector<int>({-65, 30, 19, 56}));
  EXPECT_EQ(std::vector<int>({child(0)->x1, child(0)->y1, child(0)->x2, child(0)->y2}),
            std::vector<int>({20, 30, 104, 56}));
  EXPECT_EQ(std::vector<int>({child(1)->x1, child(1)->y1}), std::vector<int>({20, 57}));
  const CityEditButton* a2 = child(0)->children[1];
  EXPECT_EQ(std::vector<int>({a2->x1, a2->y1, a2->x2, a2->y2}), std::vector<int>({105, 57, 189, 83}));
  // B is folded: its child keeps the rectangle it was made with.
  EXPECT_EQ(child(1)->children[0]->y1, 0);
  // Every painted button registered its hover help for its rectangle.
  bool a2_help = false;
  for (const fonttest::HelpCall& c : help.calls) a2_help |= c.x1 == 105 && c.y1 == 57 && c.x2 == 189 && c.y2 == 83;
  EXPECT_TRUE(a2_help);
}

TEST_F(CityEditButtonTest, AClickFoldsTheSiblingsBeforeItsOwnMenuOpens) {
  holder.set(small_tree());
  frame();
  in.press(30, 40);  // A
  EXPECT_EQ(frame(), 1);
  EXPECT_EQ(child(0)->expanded, 1);
  EXPECT_EQ(child(0)->pushed, 1);
  in.press(110, 40);  // A1
  EXPECT_EQ(frame(), 1);
  EXPECT_EQ(child(0)->children[0]->pushed, 1);
  in.press(30, 60);  // B: A folds, A and A1 are released
  EXPECT_EQ(frame(), 1);
  EXPECT_EQ(child(0)->expanded, 0);
  EXPECT_EQ(child(0)->pushed, 0);
  EXPECT_EQ(child(0)->children[0]->pushed, 0);
  EXPECT_EQ(child(1)->expanded, 1);
  EXPECT_EQ(child(1)->pushed, 1);
  EXPECT_EQ(clicked_labels, std::vector<std::string>({"A", "A1", "B"}));
  // A press beside the menu is not taken.
  in.press(600, 400);
  EXPECT_EQ(frame(), 0);
  // A1 is folded away with A: a press where it stood is not taken.
  in.press(110, 40);
  EXPECT_EQ(frame(), 0);
}

TEST_F(CityEditButtonTest, AHeldButtonOverTheMenuIsTaken) {
  holder.set(small_tree());
  frame();
  in.quiet();
  in.move(30, 40);
  EXPECT_EQ(frame(), 0);
  mouse.left_down = 1;
  EXPECT_EQ(frame(), 1);
  in.move(600, 400);
  EXPECT_EQ(frame(), 0);
  mouse.left_down = 0;
  EXPECT_TRUE(clicked_labels.empty());
}

TEST_F(CityEditButtonTest, AnEmptyHolderTakesNothing) {
  in.press(30, 40);
  EXPECT_EQ(holder.handle_input(), 0);
  holder.layout(7);  // nothing to lay out
  // Setting a new root deletes the old tree.
  holder.set(small_tree());
  holder.set(new CityEditButton("other", "", "", 0, nullptr, nullptr));
  EXPECT_STREQ(holder.get()->label, "other");
  EXPECT_TRUE(holder.get()->children.empty());
}

TEST_F(CityEditButtonTest, DrawsTheStateColoursAndLowersThePushedLabel) {
  CityEditButton b("HH", "", "", 0, nullptr, nullptr);
  b.label_font = &font;
  b.show();
  auto drawn = [&](u8 pass) {
    clear_screen(0xFF000000u);
    b.layout(pass, 100, 100);
    view_2d.render();
    return screen();
  };
  in.move(0, 0);
  std::vector<u32> s = drawn(7);
  // Idle: translucent green over black; the outline black.
  const u32 idle = at(s, 110, 103);
  EXPECT_EQ(idle & 0xFF, 0u);
  EXPECT_GT((idle >> 8) & 0xFF, 100u);
  EXPECT_EQ(at(s, 100, 100), 0u);
  in.move(110, 103);
  s = drawn(7);
  EXPECT_EQ(at(s, 110, 103), 0x8888CCu);
  b.push();
  s = drawn(7);
  EXPECT_EQ(at(s, 110, 103), 0xFFDDBBu);
  // The label in its colour, one row lower while pushed.
  auto label_rows = [&](const std::vector<u32>& px) {
    std::vector<int> rows;
    for (int y = 101; y < 126; ++y)
      for (int x = 101; x < 184; ++x)
        if (at(px, x, y) == 0x003366u) {
          rows.push_back(y);
          break;
        }
    return rows;
  };
  const std::vector<int> pushed_rows = label_rows(s);
  b.pop();
  in.move(0, 0);
  const std::vector<int> idle_rows = label_rows(drawn(7));
  ASSERT_FALSE(idle_rows.empty());
  ASSERT_EQ(pushed_rows.size(), idle_rows.size());
  EXPECT_EQ(pushed_rows.front(), idle_rows.front() + 1);
  // A pass with bit 0 other than 7 draws nothing.
  EXPECT_EQ(lit(drawn(1), 0), 0);
}

}  // namespace
