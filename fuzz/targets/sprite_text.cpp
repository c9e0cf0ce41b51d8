// Sprite texts (".SPR"): parsed, every animation asked for its frames in
// every direction at a few times, the frames built into quads, and the text
// loaded as a model set (its first frame and bounds).
#include <cstdlib>
#include <string>

#include "core/file_txt.h"
#include "fuzz_target.h"
#include "gfx/matrix4.h"
#include "lib/sprite_writer.h"
#include "mesh/model_set.h"
#include "mesh/plane.h"
#include "mesh/sprite_def.h"

namespace {

void sprite_text_run(const u8* data, size_t size) {
  {
    FileTxt file(data, u32(size));
    SpriteDef* def = SpriteDef::parse(file);
    if (def) {
      Plane mesh(1, 1);
      const SpriteColour colours[2] = {{0, 1, 2, 3}, {-1, 4, 5, 6}};
      for (i16 a = -1; a <= i16(def->animations.size()); ++a)
        for (i8 d = -1; d <= 17; ++d)
          for (u32 t : {0u, 1u, 499u, 1000u, 0xFFFFFFFFu}) {
            u8 mirrored = 0;
            u16 count = 0;
            const i32 first = def->find_frames(a, d, t, &mirrored, &count);
            if (first < 0) continue;
            // Every frame of the moment lies in the array.
            if (first + count > def->frames.size()) std::abort();
            def->build_quads(&mesh, i16(first), i16(count), identity_matrix, mirrored, 2.0f, colours, 2);
          }
      def->build_quads(&mesh, 0, i16(def->frames.size()), identity_matrix, 0, 1.0f, nullptr, 0);
      delete def;
      kvfuzz::reached();
    }
  }
  const std::string name = kvfuzz::write_input("INPUT.SPR", data, size);
  ModelSet set;
  set.load(name.c_str(), ModelSet::kSprite, 0, 0);
  if (set.main && set.radius < 0) std::abort();
}

void sprite_text_seeds(kvfuzz::Seeds& out) {
  // The decor folder also holds model and mesh sources: only its sprite texts.
  kvfuzz::Seeds decor;
  kvfuzz::add_folder_seeds(decor, "content/MODEL/EXTERIOR/DECOR", true);
  for (auto& seed : decor)
    if (seed.name.ends_with(".SPR")) out.push_back(std::move(seed));
  kvtools::SpriteText t;
  t.name = "SEED";
  t.animated = true;
  t.sprite_dir = 8;
  t.bitmap_dir = 5;
  t.pixel_length = 0.5f;
  t.animations = {{"idle", 1000, true}, {"walk", 600, false}};
  for (int dir = 0; dir < 5; ++dir) {
    kvtools::SpriteTextFrame f;
    f.animation = dir % 2 ? "walk" : "idle";
    f.direction = dir;
    f.linear_frame = dir;
    f.sub_frame = "0";
    f.texture = "pic";
    f.rect = {dir * 8, 0, 8, 16};
    f.hotspot = {4, 16};
    f.alpha_op = dir;
    f.color = {dir, 2, 3};
    kvtools::SpriteTextFrame layer;
    layer.lines = {"rect_nextx 1", "rect_rxywh 1 1 4 4", "sub_frame next"};
    t.frames.push_back(f);
    t.frames.push_back(layer);
  }
  const std::string text = kvtools::write_sprite_text(t);
  out.push_back({"walker.SPR", kvfuzz::Bytes(text.begin(), text.end())});
  t.close_header = false;
  const std::string open = kvtools::write_sprite_text(t);
  out.push_back({"open.SPR", kvfuzz::Bytes(open.begin(), open.end())});
}

const int sprite_text_registered = kvfuzz::add_target({"sprite_text", sprite_text_run, sprite_text_seeds, nullptr});

}  // namespace
