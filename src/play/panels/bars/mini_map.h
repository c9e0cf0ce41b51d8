#pragma once
// MiniMap (global `mini_map`): the framed map of the shown city in the
// top-right corner of the city view. One pixel a cell (city_map_image.h),
// three colourings with their legends, the restaurant filters, the
// landmarks of the city, the outline of what the camera sees and a close
// button; a click on the picture moves the camera there.
//
// A plain panel: create and destroy by the game's loader, draw and detect
// by the city view, update by the frame step. Whoever closes it calls hide
// and then after_hide; its textures and picture go 10 s after that.
#include "platform/types.h"
#include "ui/button_2d.h"

class BmpRes;
class City;
class PanelActorList;
class Scene;
class Texture;
class Texture2D;
class View3D;

class MiniMap {
 public:
  static constexpr int kLandmarks = 9;
  static constexpr int kCityPictures = 4;
  static constexpr u32 kReleaseMs = 10000;
  // The picture's top-left corner inside the frame, and the frame's top.
  static constexpr i16 kImageDx = 47, kImageY = 70, kFrameY = 32;

  struct Landmark {
    i16 dx, dy;  // from the screen's top-right corner (w - 1, 0)
    const char* tooltip;
    u8 city_type;
  };
  static constexpr Landmark kLandmarkTable[kLandmarks] = {
      {-60, 100, "Eiffel", 1},   {-118, 103, "Louvre", 1},  {-92, 163, "Trium", 1},
      {-103, 150, "Basil", 2},   {-60, 81, "ColoSseu", 2},  {-143, 105, "HollWood", 3},
      {-123, 150, "Frauenk", 4}, {-100, 112, "Hofbrau", 4}, {-108, 130, "Townhall", 4},
  };
  // The city pictures of city types 1 to 4.
  static constexpr const char* kCityPictureNames[kCityPictures] = {"PARIS", "ROME", "LALV", "MUNICH"};

  // Where the frame stands for a screen width and a grid of w x h cells:
  // X, X2, the extra width and height past 100 cells, the filters' step.
  struct Frame {
    i16 left_x, right_x, extra_width, extra_height, step;
  };
  static Frame frame_for(i16 screen_w, i32 w_cells, i32 h_cells);
  // Screen pixels a cell takes: the frame's well holds 100 x 100, and a
  // smaller city's picture is drawn as many whole times larger as fit, so
  // that its streets can be told apart; 1 from 100 cells up.
  static i32 cell_pixels(i32 w_cells, i32 h_cells);
  // 1..4 for a city of the first four CITY records, else 0 (no picture, no
  // landmarks).
  static i32 city_type(const City* city);

  void create();
  void destroy();
  // Lays the map out for the shown city and builds its picture when there
  // is none; does not show it.
  void open_city_map();
  void show() { open = 1, closed_at = 0; }
  void hide();
  void after_hide() {}
  bool is_open() const { return open != 0; }
  // The caller refreshes afterwards.
  void set_colour_mode(u16 mode) { colour_mode = mode; }
  void set_filter(u16 filter) { restaurant_filter = filter; }
  // The picture made again from the city as it is now.
  void refresh();
  void draw(u8 layer);
  bool detect();
  void update();
  void push_mode_buttons();
  // A screen point cast onto the ground, as a point of the picture.
  void screen_to_map(i32 sx, i32 sy, i32* map_x, i32* map_y);
  void build_image();

  Button2D close_button;
  Button2D all_button, mine_button, opponents_button;
  Button2D owner_button, profit_button, land_value_button;
  Button2D landmarks[kLandmarks];
  BmpRes* bitmap_set = nullptr;
  Texture* set_texture = nullptr;
  Texture* city_pictures[kCityPictures] = {};
  Texture2D* map_image = nullptr;
  u8 open = 0;
  u8 image_built = 0;
  u16 colour_mode = 0;
  u16 restaurant_filter = 0;
  u32 closed_at = 0;
  i32 screen_rect[4] = {};  // left, right, top, bottom
  i16 left_x = 0;           // X
  i16 right_x = 0;          // X2
  i16 extra_height = 0;
  i16 extra_width = 0;
  City* city = nullptr;
  City* image_city = nullptr;
  // The map's own 3D view, scene, actors and model: made and freed here,
  // drawn by nothing.
  View3D* view = nullptr;
  Scene* scene = nullptr;
  PanelActorList* actors = nullptr;
  void* model = nullptr;

 private:
  void lay_out_buttons(i16 step);
  void release_image();
  void release_textures();
  void draw_frame();
  void draw_outline();
  void paint_buttons(u8 layer);
  bool held_off() const;
  i32 grid_w() const;
  i32 grid_h() const;
  i32 cell_pixels() const { return cell_pixels(grid_w(), grid_h()); }
};

extern MiniMap mini_map;
// The set "MINIMAP": the frame, the buttons, the landmark markers and the
// two legends.
extern BmpRes mini_map_res;
