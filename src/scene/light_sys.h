#pragma once
// LightSys: the city's lighting through the day. Loading a city map reads
// its light keyframes and day schedule, creates the scene lights and puts
// them in the state the game clock's time of day calls for; every frame the
// lights, the sky's scattering block and the sun angle move linearly
// towards the keyframe of the schedule entry in force, and the next change
// starts when the clock passes the next entry's start. While the city view
// draws, update_sky places the sun and moon, fades the sky layer by the sun
// angle and hands the scattering block to the vertex-shader builder.
//
// The lights, the sun and moon billboards and the sky layer belong to the
// scene it is given; the time of day comes through SceneClockSeam.
#include "core/heap_array.h"
#include "gfx/vector3.h"
#include "scene/l_flare.h"
#include "scene/light_keyframe.h"
#include "platform/types.h"

class Billboard;
class FileTxt;
class Light3D;
class Scene;
class View3D;

// A change towards a keyframe: per-minute deltas of the light colours and
// angles and of the scattering values the light files set.
struct LightTransition {
  struct Light {
    float color[4] = {};
    float pitch = 0;
    float yaw = 0;
    u8 on = 0;
  };

  char name[LightKeyframe::kNameSize] = {};
  u16 light_count = 0;
  Light lights[LightKeyframe::kMaxLights];
  // Deltas of sun_color, the five scales and the sun angle (the spare
  // float); the rest plays no part.
  ScatteringParams scattering;
  float remaining = 0;  // minutes of change left
  float weight = 0;     // factor of the colour and scattering steps

  // Everything zero, the scattering block at its defaults.
  void reset();
  // reset() keeping the weight.
  void reset_keeping_weight();
};

class LightSys {
 public:
  static constexpr i32 kMaxLights = LightKeyframe::kMaxLights;
  static constexpr float kDirectionalIntensity = 1.8f;
  static constexpr float kSkyDistance = 1500.0f;
  static constexpr float kMoonSize = 200.0f;
  static constexpr float kSunSize = 400.0f;

  LightSys() = default;
  ~LightSys();
  LightSys(const LightSys&) = delete;
  LightSys& operator=(const LightSys&) = delete;

  // Clears, reads the light files of the map (the archive of `archive_map`
  // when given), creates the scene lights and positions everything at the
  // clock's time of day.
  void load(const char* map_name, Scene* scene, const char* archive_map = nullptr);
  // Forgets the files and lights (the scene owns and deletes the lights)
  // and removes the sun and moon from the scene.
  void clear(Scene* scene);
  // The per-frame step by the clock.
  void update();
  // Sun and moon, the sky layer's fade and the scattering block; nothing
  // without a view.
  void update_sky(View3D* view);
  void new_day() {}

  // ---- light files ----
  // "MAP\" name ".lgt" and ".sca" into the common keyframes; sets the light
  // count.
  void read_keyframes(const char* name);
  // "MAP\special.lgt" and ".sca" into the special keyframes.
  void read_special_keyframes();
  // The record "<MAP>.DAY" of the map's scene archive
  // "MAP\<m>\<m>_<m>.res", m the archive map when given, else the map.
  void read_day(const char* map_name, const char* archive_map);
  // The same from texts already read; the names go into fatal reports.
  void parse_keyframes(FileTxt& lgt, const char* lgt_name, FileTxt& sca, const char* sca_name, bool special);
  void parse_day(FileTxt& day, const char* where);
  // 1-based number of the first common keyframe of that name (case
  // ignored), 0 when none.
  i32 find_keyframe(const char* name) const;
  // The same over the special keyframes, -1 when none.
  i32 find_special_keyframe(const char* name) const;

  // ---- not called by the game ----
  // The entry in force from the clock, its keyframe taken at once.
  void resync();
  // A weighted change towards special keyframe n (colours, on flags and
  // scattering; no angles).
  void start_special_transition(i32 n, float duration, float weight);
  void remove_all_lights(Scene* scene);
  // True when nothing of the scene stands between the view's eye and the
  // point.
  bool line_of_sight(View3D* view, const Vector3& point);

  // ---- steps ----
  void set_current_keyframe(i32 n);
  void start_day_transition(i32 n, float duration);
  void advance_day_transition(float elapsed);
  void apply_keyframe();
  // The sky layer's alpha for a sun angle above 90 degrees: rising from 90
  // to 100, full to 270, falling to 280.
  static u8 sky_layer_alpha(float sun_angle);
  // A billboard drawn with the sky, added to the scene when there is one.
  static Billboard* add_sky_billboard(Scene* scene, const Vector3& at, float size, const char* texture);

  i32 common_count() const { return common_keyframes.size(); }
  i32 special_count() const { return special_keyframes.size(); }
  i32 entry_count() const { return entries.size(); }
  const LightKeyframe& common(i32 n) const { return common_keyframes[n - 1]; }
  const LightKeyframe& special(i32 n) const { return special_keyframes[n - 1]; }
  const DayEntry& entry(i32 n) const { return entries[n - 1]; }

  HeapArray<LightKeyframe> common_keyframes{4, "uti3d\\LightSys"};
  HeapArray<LightKeyframe> special_keyframes{4, "uti3d\\LightSys"};
  LightKeyframe current;
  LightTransition day_transition;
  LightTransition special_transition;
  float last_time = 0;  // -1: the next update catches up fully
  i16 current_entry = 0;
  HeapArray<DayEntry> entries{8, "uti3d\\LightSys"};
  char sky_model_name[LightKeyframe::kNameSize] = {};
  Billboard* moon = nullptr;
  Billboard* sun = nullptr;
  i16 light_count = 0;
  Light3D* lights[kMaxLights] = {};
  LFlare lens_flare;

 private:
  void read_light_files(const char* name, bool special);
  static void add_scaled(ScatteringParams& to, const ScatteringParams& delta, float s);
};

extern LightSys light_sys;
