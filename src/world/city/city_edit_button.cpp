/*
 * Runs a cascading menu as a tree of buttons. A layout call walks the tree, places each visible
 * button and paints it; handle_input then tests the mouse against those stored rectangles, so
 * layout has to come first. A click folds the siblings, opens the button's own column and runs its
 * command. Each button deletes its children, and CityEditRoot deletes the root, so the whole tree
 * goes with it.
 */
#include "world/city/city_edit_button.h"

#include "app/mouse.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"

namespace {
constexpr ColorRGBA kPushedFill(255, 221, 187, 255);
constexpr ColorRGBA kHoverFill(136, 136, 204, 255);
constexpr ColorRGBA kIdleFill(119, 255, 0, 136);
constexpr ColorRGBA kOutline(0, 0, 0, 255);
constexpr ColorRGBA kLabel(0, 51, 102, 255);
}  // namespace

CityEditButton::CityEditButton(const char* label_text, const char* help_title, const char* help_body, u32 tag_value,
                               const char* title_text, Click on_click, std::initializer_list<CityEditButton*> kids) {
  create_custom(0, 0, kWidth, kHeight, &CityEditButton::draw, 0, 0, 0, 1, 1);
  set_label(label_text ? label_text : "", &font_verdana_10, ColorRGBA(255, 255, 255, 255));
  set_help_text(help_title ? help_title : "", help_body ? help_body : "");
  set_tag(tag_value);
  title = title_text ? title_text : "";
  click = on_click;
  for (CityEditButton* child : kids) {
    // Children after the first null are not taken and stay with the caller.
    if (!child) break;
    child->parent = this;
    children.push_back(child);
  }
}

CityEditButton::~CityEditButton() {
  destroy();
  for (CityEditButton* child : children) delete child;
  children.clear();
}

void CityEditButton::layout(u8 pass, i16 x, i16 y) {
  set_rect(x, y, i16(x + kWidth), i16(y + kHeight));
  // Painting registers the rectangle's hover help.
  paint(pass);
  if (!expanded) return;
  // Child i goes 85 to the right and 27 * i down. Under the root at (-65, 30) the third child
  // lands at (20, 84).
  for (size_t i = 0; i < children.size(); ++i) children[i]->layout(pass, i16(x + kChildDx), i16(y + kChildDy * i16(i)));
}

// collapse calls back into this method, so the fold reaches the whole subtree.
void CityEditButton::fold_children() {
  for (CityEditButton* child : children) {
    child->collapse();
    child->pop();
  }
}

void CityEditButton::collapse() {
  expanded = 0;
  fold_children();
}

void CityEditButton::expand() {
  fold_children();
  expanded = 1;
}

i32 CityEditButton::handle_input() {
  if (mouse.click_count_in_area(x1, y1, x2, y2, 2)) {
    // The button that clicked is found so that its press position can be tested too: a press that
    // began outside the rectangle does not open the menu.
    const int b = mouse.click_count_in_area(x1, y1, x2, y2, 0) ? 0 : 1;
    const i32 px = mouse.press_x(b), py = mouse.press_y(b);
    if (px >= x1 && px <= x2 && py >= y1 && py <= y2) {
      // The siblings' sub-menus fold before this one opens.
      if (parent) parent->fold_children();
      // This comes after the parent's fold, which has just collapsed and released this button as
      // well.
      expand();
      push();
      if (click) click(this);
      return 1;
    }
  }
  // A held button or a click over the rectangle counts as taken even when it opens nothing.
  if ((mouse.left_down || mouse.right_down) && mouse.in_area(x1, y1, x2, y2)) return 1;
  if (mouse.click_count_in_area(x1, y1, x2, y2, 0) || mouse.click_count_in_area(x1, y1, x2, y2, 2)) return 1;
  if (expanded)
    for (CityEditButton* child : children)
      if (child->handle_input()) return 1;
  return 0;
}

bool CityEditButton::draw(Button2D* button, u8 pass) {
  // Pass 7 draws everything; other odd passes draw nothing. Pass 2 gives fill and outline, pass 4
  // the label.
  if (pass != 7 && (pass & 1)) return false;
  i16 rx1 = button->x1, ry1 = button->y1, rx2 = button->x2, ry2 = button->y2;
  if (button->scaled) {
    float fx = 1, fy = 1;
    View2D::scale_rect(button->x1, button->y1, button->x2, button->y2, &fx, &fy, &rx1, &ry1, &rx2, &ry2);
  }
  const ColorRGBA fill = button->pushed ? kPushedFill : mouse.in_area(rx1, ry1, rx2, ry2) != 0 ? kHoverFill : kIdleFill;
  if (pass & 2) {
    view_2d.put_quad(rx1, ry1, rx2, ry2, fill);
    view_2d.put_outline(rx1, ry1, rx2, ry2, kOutline, 1);
  }
  if ((pass & 4) && button->label[0] && button->label_font) {
    // A pushed button's label sits one pixel lower.
    const i16 dy = button->pushed ? 1 : 0;
    button->label_font->put_centre(rx1, i16(ry1 + dy), rx2, i16(ry2 + dy), button->label, kLabel);
  }
  return true;
}

// The old tree is deleted before the new one is taken; null just empties the holder.
void CityEditRoot::set(CityEditButton* tree) {
  del();
  root_ = tree;
  if (!root_) return;
  // The root is hidden but expanded, so its children show at once.
  root_->hide();
  root_->expand();
}

void CityEditRoot::del() {
  delete root_;
  root_ = nullptr;
}

void CityEditRoot::layout(u8 pass) {
  if (root_) root_->layout(pass, kX, kY);
}

i32 CityEditRoot::handle_input() { return root_ ? root_->handle_input() : 0; }
