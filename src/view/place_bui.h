#pragma once
// A place building: the city land a place stands on. It knows its kind of
// place (a PLACE record), owns its place once one is made (lazily, on the
// first visit or by the city's scene contents), and its actor glows at
// night on the city map.
#include <vector>

#include "core/record_layout.h"
#include "world/city/occupier.h"

class Place;

// The building's own fields after the land occupier's, saved as one image
// (15 bytes); the list's pointer slot is written 1 when words follow.
struct PlaceBuiBlock {
  static constexpr u32 kSize = 15;
  i16 place_id = 0;
  i16 place_recno = 0;
  u32 actor = 0;
  u8 default_access = 0;
  u32 words_word = 0;
  i16 word_count = 0;
  KV_RECORD_MEMBERS
};

class PlaceBui : public LandOccupier {
 public:
  // The owner type of its actor.
  static constexpr i32 kActorOwner = 26;
  // Sizes of the places made for the city's contents and for a visit or a
  // script.
  static constexpr i16 kContentsSide = 50, kVisitSide = 150;

  PlaceBui() = default;
  // Its place goes with it, also when the occupier list is released whole.
  ~PlaceBui() override { delete_place(); }

  // Takes the kind, then stands at the position and heading with the kind's
  // footprint.
  void init(u16 city, const Vector3& pos, float heading, u16 place_kind);
  // Deletes the place first.
  void deinit() override;
  void write_image(ByteWriter& w) const override;
  // False for a short image, a place number that names no place or a word
  // count below 0 or beyond the bytes; the actor comes back cleared.
  bool read_image(ByteReader& r) override;
  // The night glow, each time the actor draws.
  void before_draw();
  void update() override { before_draw(); }
  // The kind's footprint in city tiles; 0 for a kind outside the table.
  i32 width() override;
  i32 height() override;
  PlaceBui* as_place_bui() override { return this; }

  // A new place of width x height cells in the floor array, owned here.
  Place* create_place(i16 width, i16 height);
  // Null when none was made or its record is gone.
  Place* get_place() const;
  void delete_place();

  // The glow level of a minute of the day: 0 by day, rising from 18:00 to
  // 255 at midnight and falling to 0 at 06:00.
  static i32 glow_level(float minute);

  u16 place_id = 0;
  u16 place_recno = 0;
  u32 actor = 0;
  u8 default_access = 0;
  std::vector<u16> words;
};
