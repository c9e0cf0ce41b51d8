/*
 * Gives screens, lamps and the items of classes 15 and 22 their own behaviour and saved data. For
 * a screen, init_frames finds the pictures and their period once for all screens; until then
 * picture_now answers 0. update_frame asks picture_now and touches the texture only when the
 * number changes. Handles to streams, lights and actors are not restored from an image: a loaded
 * screen makes a new stream, the others start with none.
 */
#include "world/firm/item_kinds.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "api/view_api.h"
#include "game/game_clock.h"
#include "game/tables/game_play_res.h"
#include "gfx/texture_manager.h"
#include "mesh/plane.h"
#include "scene/video_stream.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"

// ---- the big screen ----

i8 ItemTV::picture_count = 0;
float ItemTV::picture_period = 0;

namespace {

// Only the texture's name is upper-cased, so kBaseTexture has to be in capitals. A shorter name
// fails at its closing zero, before the loop can run past it.
bool starts_big_screen(const Texture* t) {
  if (!t) return false;
  const char* want = ItemTV::kBaseTexture;
  const char* name = t->name;
  for (; *want; ++want, ++name)
    if (std::toupper(static_cast<unsigned char>(*name)) != *want) return false;
  return true;
}

void picture_name(char (&out)[32], i32 picture) {
  if (picture == 0)
    std::snprintf(out, sizeof out, "%s", ItemTV::kBaseTexture);
  else
    std::snprintf(out, sizeof out, ItemTV::kPictureFormat, picture);
}

}  // namespace

ItemTV::ItemTV() = default;

// del_item has normally run on_delete already; the second run does nothing, as the stream is null
// and the device unlinked by then.
ItemTV::~ItemTV() { ItemTV::on_delete(); }

void ItemTV::on_create() {
  if (!stream) stream = new VideoStream;
  stream_word = 0;
  device.on_device_event = on_device_event;
  device.context = this;
  sys3d.add_device_resource(&device);
}

void ItemTV::on_delete() {
  if (stream) {
    stream->close();
    delete stream;
    stream = nullptr;
  }
  stream_word = 0;
  if (device.is_linked()) sys3d.remove_device_resource(&device);
}

void ItemTV::on_device_event(void*, i32, u32) {}

void ItemTV::init_frames() {
  if (picture_count == 0) {
    // Tries numbers from 1 until a texture is missing, so count ends one past the last: with
    // pictures 1 to 4 it stops at 5 and stores 4. At 127 it is raised by hand, so that the
    // subtraction gives 127, the most an i8 holds.
    i32 count = 1;
    for (;; ++count) {
      char name[32];
      picture_name(name, count);
      Texture* t = texture_manager.get_texture(name, TextureManager::kKind2D, 0, 0);
      if (!t) break;
      texture_manager.release_texture(t);
      if (count == INT8_MAX) {
        ++count;
        break;
      }
    }
    picture_count = i8(count - 1);
  }
  if (picture_period == 0.0f) picture_period = float(gameplay_real(game_play_res.value("ITEMTV", "period")));
}

i32 ItemTV::picture_now() const {
  const Floor* floor = floor_array[floor_recno];
  const Firm* firm = floor ? floor->get_firm() : nullptr;
  if (!firm || !firm->is_open() || picture_count <= 0 || picture_period == 0.0f) return 0;
  // The record number shifts each screen's phase so that they need not change together. With
  // period 10, 5 pictures and minute 600, item 10 gives 631.9 / 10, cut to 63, and picture 4; item
  // 20 gives 66 and picture 2.
  const float at = (game_clock.minute_of_day() + float(item_recno) * 0.11f * 29.0f) / picture_period;
  return i32(at) % picture_count + 1;
}

void ItemTV::update_frame(Plane* mesh) {
  if (!mesh) return;
  const i32 now = picture_now();
  if (now == picture) return;
  picture = u8(now);
  char name[32];
  picture_name(name, now);
  Texture* t = texture_manager.get_texture(name, TextureManager::kKind2D, 0, 0);
  if (mesh->material_count > 0 && starts_big_screen(mesh->materials[0].textures[0]))
    mesh->materials[0].set_texture(0, t);
  if (t) texture_manager.release_texture(t);
}

void ItemTV::write_image(ByteWriter& w) const {
  Item::write_image(w);
  w.put_u8(picture);
  w.put_u32(stream_word);
  // These 28 zero bytes, with the picture and the stream word, make up the 33 that read_image
  // requires.
  w.put_u32(0);
  for (i32 i = 0; i < 24; ++i) w.put_u8(0);
}

bool ItemTV::read_image(ByteReader& r) {
  if (!Item::read_image(r) || !r.has(33)) return false;
  picture = r.take_u8();
  r.take_span(32);
  stream_word = 0;
  // The stream and the device link are not in the image, so they are made anew here.
  on_create();
  return true;
}

// ---- lamps ----

void ItemLight::on_create() {
  const float max_radius = float(gameplay_real(game_play_res.value("LIGHT", "MAXRADIU")));
  // With a maximum of 8, types 69 and 71 get a radius of 4 and other lamps 2.
  radius = item_type == 69 || item_type == 71 ? max_radius / 2 : max_radius / 4;
  intensity = 1.0f;
}

void ItemLight::write_image(ByteWriter& w) const {
  Item::write_image(w);
  w.put_f32(radius);
  w.put_f32(intensity);
  w.put_u32(0);
  w.put_u32(0);
}

bool ItemLight::read_image(ByteReader& r) {
  if (!Item::read_image(r) || !r.has(16)) return false;
  radius = r.take_f32();
  intensity = r.take_f32();
  r.take_span(8);
  lights[0] = lights[1] = nullptr;
  return true;
}

// ---- class 15 ----

i16 ItemClass15::user_at(i32 i) const { return i >= 0 && i < user_count ? user_slots[i] : i16(0); }

i32 ItemClass15::free_slot() const {
  if (is_removing()) return -1;
  // user_at answers 0 for a slot that does not exist as well as for a free one, so the count is
  // needed to tell them apart.
  return user_at(0) == 0 && user_count > 0 ? 0 : -1;
}

// ---- timed lights ----

ItemClass22::~ItemClass22() {
  // The number can outlast its actor, so the actor is looked up before it is released.
  if (second_actor && view_api().city_actor(u32(second_actor))) view_api().release_city_actor(u32(second_actor));
  second_actor = 0;
}

void ItemClass22::write_image(ByteWriter& w) const {
  Item::write_image(w);
  w.put_i32(second_actor);
  const u8 c[4] = {colour.r, colour.g, colour.b, colour.a};
  w.put_bytes(c, 4);
  for (float m : minutes) w.put_f32(m);
  w.put_f32(last_minute);
  w.put_bytes(spare, 2);
}

bool ItemClass22::read_image(ByteReader& r) {
  if (!Item::read_image(r) || !r.has(kImageSize)) return false;
  // The saved actor number is read only to step past it; kept, it would have the destructor
  // release an actor this item never made.
  r.take_i32();
  const u8* c = r.take_span(4);
  colour = ColorRGBA(c[0], c[1], c[2], c[3]);
  for (float& m : minutes) m = r.take_f32();
  last_minute = r.take_f32();
  std::memcpy(spare, r.take_span(2), 2);
  second_actor = 0;
  return true;
}
