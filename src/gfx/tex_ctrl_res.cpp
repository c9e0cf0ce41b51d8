/*
 * Loads the control scripts into one array and decides whether a control's material is drawn at a
 * given time. init passes each archive record through read_script, and find turns a name into the
 * number that get accepts. is_visible hands the game clock to is_visible_at, which takes the
 * scroll rates from tex_effect_res, so the effects have to be loaded before visibility is asked
 * for.
 */
#include "gfx/tex_ctrl_res.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/file_txt.h"
#include "core/mem.h"
#include "core/res_lx.h"
#include "gfx/seams/gfx_shell_seam.h"
#include "gfx/tex_effect_res.h"
#include "platform/ascii_text.h"

constinit TexCtrlRes tex_ctrl_res;

namespace {

// The scroll rate of an axis: the speed of a Linear curve, else the curve's
// frequency.
float rate(i32 curve, float speed, const float params[3]) { return curve == 0 ? speed : params[1]; }

}  // namespace

void TexCtrlRes::read_script(TexCtrl& c, const void* text, u32 size) {
  FileTxt f(text, size);
  // Each call drops one key token and returns the token after it, so the order of the calls below
  // decides which field gets which value. A script that ends early never yields null, which strlen
  // and strtol could not take.
  auto value = [&f]() -> const char* {
    f.get_token(1);
    const char* v = f.get_token(1);
    return v ? v : "";
  };
  const char* name = value();
  size_t n = std::strlen(name);
  if (n > sizeof c.name - 1) n = sizeof c.name - 1;
  std::memcpy(c.name, name, n);
  c.name[n] = 0;
  c.period = i32(std::strtol(value(), nullptr, 10));
  c.phase = i32(std::strtol(value(), nullptr, 10));
}

void TexCtrlRes::init() {
  if (loaded) deinit();
  ResLx archive;
  archive.open(kFileName, 1, 0);
  i32 n = archive.rec_count();
  // count is an i16, so the table stops at 32,767 records.
  if (n > 0x7FFF) n = 0x7FFF;
  count = i16(n);
  // Cleared memory matters: a record that cannot be read keeps a period of 0 and so never hides a
  // known effect.
  controls = n ? static_cast<TexCtrl*>(MEM_ADD_CLEAR(u32(sizeof(TexCtrl) * n))) : nullptr;
  for (i32 i = 1; i <= n; ++i) {
    TexCtrl& c = controls[i - 1];
    c.id = u16(i);
    if (const u8* data = archive.read(i)) read_script(c, data, archive.rec_size(i));
  }
  archive.close();
  loaded = 1;
}

void TexCtrlRes::deinit() {
  if (!loaded) return;
  if (controls) MEM_DEL(controls);
  controls = nullptr;
  count = 0;
  loaded = 0;
}

i32 TexCtrlRes::find(const char* name) const {
  if (!name) return 0;
  for (i32 i = 0; i < count; ++i)
    if (equal_nocase(controls[i].name, name)) return i + 1;
  return 0;
}

bool TexCtrl::is_visible(i32 effect_id) const { return is_visible_at(effect_id, gfx_shell_seam().game_ms()); }

bool TexCtrl::is_visible_at(i32 effect_id, u32 game_ms) const {
  const TexEffect* e = tex_effect_res.get(effect_id);
  if (!e) return false;
  // Without a period there is no part of it to hide.
  if (period <= 0) return true;
  const i64 t = i64(game_ms) + phase;
  // The second remainder brings negative times into range: clock 100, phase -300 and period 1,000
  // give -200, then 800. The 64-bit sum cannot overflow.
  const i64 in_period = ((t % period) + period) % period;
  for (float k : {rate(e->u_curve[0][0], e->u_speed[0][0], e->u_params[0][0]),
                  rate(e->v_curve[0][0], e->v_speed[0][0], e->v_params[0][0])}) {
    // A rate of 2 per second scrolls once in 500 ms, so with a period of 1,000 the material shows
    // up to 500 and is hidden from 501 to 999. A rate of 0 hides nothing.
    if (k != 0 && double(in_period) > double(std::trunc(1000.0f / k))) return false;
  }
  return true;
}
