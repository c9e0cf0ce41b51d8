#pragma once
// Sprites: flat pictures cut from textures, drawn facing the camera in place
// of a 3D mesh. A sprite text names animations and, for each animation,
// view direction and moment, the texture rectangles to draw (layered
// sub-frames), with offsets from the sprite's origin, colours and blend
// codes. Directions past the stored ones are drawn mirrored.
//
// The text (see SpriteDef::parse) is read with the engine's tokenizer: lines
// end at CR, keywords ignore case, a token starting with '#' comments out
// the rest of its line. Counts are held to what the 16-bit indices carry.
//
// Main thread only.
#include "core/heap_array.h"
#include "gfx/matrix4.h"
#include "platform/types.h"

class FileTxt;
class Plane;
class Texture;

// The frames of one animation seen from one direction.
struct SpriteDirection {
  i16 first_frame;
  u16 frame_count;
  i16 max_linear_frame;
  u8 max_subframe;
};

struct SpriteAnim {
  static constexpr int kNameSize = 50;
  static constexpr int kDirections = 16;
  char name[kNameSize + 1];
  u8 loop;
  i16 number;
  u32 duration;  // ms
  SpriteDirection directions[kDirections];
};

struct SpriteFrame {
  static constexpr u32 kNoTime = 0xFFFFFFFFu;
  u16 anim;  // the animation's number
  u8 direction;
  u8 subframe;
  u32 time;                // ms within the animation; kNoTime when not given
  i16 linear_frame;        // -1 when not given
  u16 texture;             // index into the textures
  i16 x, y, w, h;          // rectangle in texture pixels
  i16 offset_x, offset_y;  // its top-left corner from the sprite's origin
  u8 color_op;
  u8 alpha_op;
  u8 red, green, blue, alpha;
};

struct SpriteTexture {
  static constexpr int kNameSize = 64;
  char file[kNameSize + 1];
  Texture* texture;  // while loaded
};

// A colour override of the quad builder: frame ordinal k of the drawn run
// takes this red, green and blue.
struct SpriteColour {
  i8 frame;
  u8 red, green, blue;
};
static_assert(sizeof(SpriteColour) == 4);

class SpriteDef {
 public:
  static constexpr int kNameSize = 32;
  static constexpr i32 kMaxRecords = 32767;  // what the 16-bit indices carry
  static constexpr u8 kMaxDirection = SpriteAnim::kDirections - 1;

  SpriteDef(u16 id, const char* name);
  ~SpriteDef() { release(); }
  SpriteDef(const SpriteDef&) = delete;
  SpriteDef& operator=(const SpriteDef&) = delete;

  // The sprite text from the file's position: a new definition, or null
  // when the first token is not "sprite". A header not closed by "}" gives
  // a definition without frames.
  static SpriteDef* parse(FileTxt& file);

  // Releases the textures when loaded and frees the three arrays.
  void release();
  // Counted: the first user asks the texture manager for every texture (2D,
  // read in the background with the flag); the last one gives them back.
  void load_textures(u8 background);
  void release_textures();
  // The loaded texture; null outside the texture list.
  Texture* texture(i16 index) const;

  // By name without regard to case: the animation's number (0 when none),
  // its 0-based index in number order (-1 when none), its duration (0).
  i16 find_animation_number(const char* name) const;
  i32 find_animation(const char* name) const;
  u32 duration(const char* name) const;

  // The first frame drawn for the animation index, direction and time, with
  // the mirror flag and the number of layered frames of that moment; -1
  // (count 0) when there is none.
  i32 find_frames(i16 anim_index, i8 direction, u32 time_ms, u8* mirrored, u16* count) const;
  i32 find_frames_by_name(const char* name, i8 direction, u32 time_ms, u8* mirrored, u16* count) const;

  // Rewrites the format-1 mesh as one textured quad per frame: the frame's
  // rectangle at its offset, placed by the matrix scaled by
  // scale x pixel_length (mirrored: x negated). Frames whose texture is
  // still loading are left out. `colours` may be null.
  void build_quads(Plane* mesh, i16 first_frame, i16 count, const Matrix4& matrix, u8 mirrored, float scale,
                   const SpriteColour* colours, i32 colour_count) const;

  u16 id = 0;
  char name[kNameSize + 1] = {};
  u8 animated = 0;
  u8 sprite_dir = 0;
  u8 bitmap_dir = 0;
  HeapArray<SpriteAnim> animations{8, "engine-source\\gx3d\\spritdef"};
  HeapArray<SpriteFrame> frames{64, "engine-source\\gx3d\\spritdef"};
  HeapArray<SpriteTexture> textures{2, "engine-source\\gx3d\\spritdef"};
  i32 texture_users = 0;
  i16 min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  float pixel_length = 1.0f;

 private:
  class Parser;
  // Adds the unnamed animation of 1000 ms that loops.
  void add_default_animation();
  // Sorts, fills the direction slots, times linear frames, takes the bounds.
  void finish();
  const SpriteAnim* anim_by_number(i32 number) const;
  i32 texture_index(const char* file);
};
