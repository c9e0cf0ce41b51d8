#pragma once
// What the pop-up windows ask of the options menu (the menu panels): while a
// tutorial runs and the options menu is shown, a pop-up neither draws nor
// reacts.
class UiOptionsSeam {
 public:
  virtual ~UiOptionsSeam() = default;
  virtual bool option_menu_visible() = 0;
};

UiOptionsSeam& ui_options_seam();
void install_ui_options_seam(UiOptionsSeam& seam);
