#include "ui/ui_link.h"

#include "gfx/color_rgba.h"
#include "ui/font_2d.h"
#include "ui/view_2d.h"

void UiLink::init_view2d() { view_2d.init(); }
void UiLink::deinit_view2d() { view_2d.deinit(); }
void UiLink::release_view2d() { view_2d.deinit(); }
bool UiLink::view2d_can_render() { return view_2d.can_render(); }
void UiLink::render_view2d() { view_2d.render(); }
void UiLink::clear_view2d_batch() { view_2d.clear_batch(); }

// The shell hands colours as 0xAARRGGBB words.
void UiLink::put_view2d_quad(i32 x1, i32 y1, i32 x2, i32 y2, u32 colour) {
  ColorRGBA c;
  c.from_dword(colour);
  view_2d.put_quad(i16(x1), i16(y1), i16(x2), i16(y2), c);
}

void UiLink::draw_dialogs(int) {}
int UiLink::dialog_count() { return 0; }
int UiLink::popup_detect() { return 0; }
bool UiLink::popup_open() { return false; }
bool UiLink::text_box_focus() { return false; }

void UiLink::init_font(int index, const FontSpec& font) {
  ::init_font(index, font.name, i16(font.size1), i16(font.size2), i16(font.third), u16(font.first_char),
              u16(font.last_char), font.switches[0], font.switches[1], font.switches[2], font.switches[3]);
}

void UiLink::release_fonts() { release_all_fonts(); }
