/*
 * Passes the shell's interface calls on to the 2D view, the dialogue system, the pop-up and
 * text-field globals and the font functions. It holds no state of its own, so the results reflect
 * those globals at the time of the call. Arguments are narrowed or unpacked on the way.
 */
#include "ui/ui_link.h"

#include "gfx/color_rgba.h"
#include "ui/dlg_sys.h"
#include "ui/font_2d.h"
#include "ui/pop_up_win.h"
#include "ui/txt_box_2d.h"
#include "scene/view_2d.h"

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
  // The casts keep the low 16 bits, so coordinates must lie within -32768..32767; 40000 would
  // arrive as -25536.
  view_2d.put_quad(i16(x1), i16(y1), i16(x2), i16(y2), c);
}

// Colour from the texture, alpha from the colour (a texture without alpha
// counts as opaque), bilinear filtering for the stretch.
void UiLink::put_view2d_texture(Texture* texture, i32 sx1, i32 sy1, i32 sx2, i32 sy2, i32 x1, i32 y1, i32 x2, i32 y2,
                                u32 colour) {
  ColorRGBA c;
  c.from_dword(colour);
  view_2d.put_texture(i16(x1), i16(y1), texture, c, 0, 2, 1, i16(sx1), i16(sy1), i16(sx2), i16(sy2), 0, i16(x2),
                      i16(y2));
}

// Only the low eight bits of the mask reach the dialogue system.
void UiLink::draw_dialogs(int layer_mask) { dialog_system.draw(u8(layer_mask)); }
int UiLink::dialog_count() { return dialog_system.count(); }
int UiLink::popup_detect() { return rt_popup_window[0].detect(); }
bool UiLink::popup_open() { return rt_popup_window[0].is_open(); }
bool UiLink::text_box_focus() { return txtbox_focus != nullptr || txtbox_multi_focus != nullptr; }

// The leading :: picks the global function; without it the name would find this member instead.
void UiLink::init_font(int index, const FontSpec& font) {
  ::init_font(index, font.name, i16(font.size1), i16(font.size2), i16(font.third), u16(font.first_char),
              u16(font.last_char), font.switches[0], font.switches[1], font.switches[2], font.switches[3]);
}

void UiLink::release_fonts() { release_all_fonts(); }
