#pragma once
// The developer editor's cascading menu: a tree of buttons, each opening
// its children in a column to its right and calling its command when
// clicked. The tree's root is held by the editor panel and stays hidden;
// only its children are seen.
#include <initializer_list>
#include <vector>

#include "ui/button_2d.h"

class CityEditButton : public Button2D {
 public:
  using Click = void (*)(CityEditButton* button);
  static constexpr i16 kWidth = 84, kHeight = 26, kChildDx = 85, kChildDy = 27;

  // Children up to the first null are taken and owned. The second tag is
  // the title of the command's prompt or dialog, a text kept as `title`
  // (a 32-bit tag cannot hold a pointer here).
  CityEditButton(const char* label, const char* help_title, const char* help_text, u32 tag, const char* title,
                 Click click, std::initializer_list<CityEditButton*> children = {});
  ~CityEditButton();
  CityEditButton(const CityEditButton&) = delete;
  CityEditButton& operator=(const CityEditButton&) = delete;

  // Places the button at (x, y), paints it and, while expanded, its
  // children in a column to its right.
  void layout(u8 pass, i16 x, i16 y);
  // 1 when the input was taken.
  i32 handle_input();
  static bool draw(Button2D* button, u8 pass);

  // Shows the children, each folded up and released.
  void expand();
  // Hides the children and theirs.
  void collapse();
  // Every child folded up and released; this one stays as it is.
  void fold_children();

  const char* title = "";
  CityEditButton* parent = nullptr;
  std::vector<CityEditButton*> children;
  u8 expanded = 0;
  Click click = nullptr;
};

// The root of a menu tree, owned: a new root replaces and deletes the old.
class CityEditRoot {
 public:
  static constexpr i16 kX = -65, kY = 30;
  CityEditRoot() = default;
  ~CityEditRoot() { del(); }
  CityEditRoot(const CityEditRoot&) = delete;
  CityEditRoot& operator=(const CityEditRoot&) = delete;

  void set(CityEditButton* tree);
  void del();
  void layout(u8 pass);
  // 0 without a root.
  i32 handle_input();
  CityEditButton* get() const { return root_; }

 private:
  CityEditButton* root_ = nullptr;
};
