#pragma once
// Item classes with a field or two of their own: the big screen, lamps,
// the class-15 seats, staircases and the timed lights.
#include "gfx/color_rgba.h"
#include "gfx/sys3d.h"
#include "world/firm/item.h"

class Plane;
class VideoStream;

// The big screen (class 7, type 61): its picture follows the time of day
// while the restaurant is open.
class ItemTV : public Item {
 public:
  static constexpr const char* kBaseTexture = "BIG_SCREEN_A";
  static constexpr const char* kPictureFormat = "BIG_SCREEN_A%02d";

  ItemTV();
  ~ItemTV() override;
  ItemTV* as_tv() override { return this; }
  void on_create() override;
  void on_delete() override;

  // Counts the numbered pictures from 01 and reads ITEMTV period, each
  // once.
  static void init_frames();
  // The picture for the time of day; 0 while closed, without pictures or
  // without a period.
  i32 picture_now() const;
  // Puts the current picture on the mesh's first material when that shows
  // a big-screen texture.
  void update_frame(Plane* mesh);
  static void on_device_event(void* context, i32 event, u32 argument);

  // The item's image, the picture, the stream word, and zeros where the
  // stream and the device record stood.
  void write_image(ByteWriter& w) const override;
  // The stream word is cleared and the stream made again.
  bool read_image(ByteReader& r) override;

  static i8 picture_count;
  static float picture_period;

  u8 picture = 0;
  u32 stream_word = 0;
  VideoStream* stream = nullptr;  // owned
  DeviceResource device;
};

// A lamp (class 10).
class ItemLight : public Item {
 public:
  ItemLight* as_light() override { return this; }
  // Half LIGHT MAXRADIU for types 69 and 71, a quarter for the rest.
  void on_create() override;
  // The item's image, the radius and intensity, then zeros for the two
  // lights: those belong to the run that made them and are cleared on
  // reading.
  void write_image(ByteWriter& w) const override;
  bool read_image(ByteReader& r) override;

  float radius = 0, intensity = 0;
  void* lights[2] = {};  // the view's lights
  // The restaurant's lighting may dim or brighten the lamp; not saved.
  float brightness = 1.0f;
};

// Class 15: only its first user slot counts.
class ItemClass15 : public Item {
 public:
  ItemClass15* as_class15() override { return this; }
  // The unit in slot i; 0 outside the slots.
  i16 user_at(i32 i) const;
  // 0 when slot 0 is free; -1 when it is taken or the item is going.
  i32 free_slot() const;
};

class ItemStairs : public Item {
 public:
  ItemStairs* as_stairs() override { return this; }
};

// A light timed over the day (class 22), with a second actor.
class ItemClass22 : public Item {
 public:
  static constexpr u32 kImageSize = 30;

  ~ItemClass22() override;
  ItemClass22* as_class22() override { return this; }

  // The item's image, then the class's 30 bytes; the second actor is
  // cleared on reading.
  void write_image(ByteWriter& w) const override;
  bool read_image(ByteReader& r) override;

  i32 second_actor = 0;
  ColorRGBA colour{0, 0, 0, 0};
  float minutes[4] = {360, 660, 900, 1200};
  float last_minute = -1;
  u8 spare[2] = {};  // carried as read
};
