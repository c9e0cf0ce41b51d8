#pragma once
// The sound manager (global `sound_man`): what the game calls to make a
// noise. Eleven effect channels shared by every positional effect, a voice
// source for spoken lines, the car and place ambiences, animation sounds that
// follow the actors making them, the listener at the camera, the music cues
// and the two volume sliders. Every failure is silent.
#include "audio/sound_listener.h"
#include "platform/types.h"

class Actor;
class ActorOwner;
class SoundBuffer;
class SoundSource;
struct SoundInfo;

struct SoundChannel {
  // Stops the source, takes back its buffers and forgets the owner.
  void stop();

  SoundSource* source = nullptr;
  Actor* owner = nullptr;  // whose animation sound plays here; null for a plain effect
};

// What the animation sounds read of an actor, filled from it each frame.
struct ActorSound {
  Actor* actor = nullptr;  // the channel owner
  float centre[3] = {};    // bounding-sphere centre, world space
  i32 owner_type = 0;      // the owning object's type word, 0 without owner
  const ActorOwner* owner = nullptr;
  bool has_animation = false;       // the actor has an animation definition
  const char* clip_name = nullptr;  // the current clip, null for none
  float clip_duration = 0;          // its duration
  float elapsed = 0;                // the actor's elapsed animation time
  bool looping = false;             // the animation loops
  u32 start_ms = 0;                 // game-clock milliseconds at the animation's start
};

class SoundMan {
 public:
  static constexpr i16 kChannels = 11;
  static constexpr i32 kCueCount = 29;
  static constexpr float kCarMinSpeed = 20.0f;
  static constexpr u32 kCarSeenMs = 500;
  static constexpr int kCarChance = 21;
  static constexpr const char* kCarAmbience = "AMB_CAR";
  static constexpr const char* kPlaceAmbience = "AMB_CC";

  SoundMan() = default;
  SoundMan(const SoundMan&) = delete;
  SoundMan& operator=(const SoundMan&) = delete;

  // Six sources, one per channel, then the SOUND gameplay constants (a
  // missing one is fatal).
  void init();
  void deinit();

  // A plain effect at (x, y, z), or at the listener for the origin: the
  // channel number, 0 when nothing plays.
  i16 play_sound(const char* code, float x, float y, float z);
  // The actor's animation sound: started when its clip enters a sound's
  // frame window, moved with the actor while it plays.
  void play_object_sound(Actor* actor);
  void play_object_sound(const ActorSound& actor);
  // What play_object_sound reads of the actor.
  static ActorSound actor_sound(Actor& actor);
  void stop_object_sound(Actor* actor);
  void play_voice(const char* archive, const char* record, bool long_names);
  void play_wav_file(const char* path);
  void stop_voice();
  bool is_voice_playing() const;
  void stop_all(bool only_owned, bool with_voice);
  void update_sound_cityview();
  void update_sound_placeview();
  void set_effects_volume(i32 percent);
  void set_music_volume(i32 percent);
  // Calls the music script's routine of cue 1..29.
  void play_music(i8 cue);

  SoundChannel* channel(i16 i) { return i >= 1 && i <= kChannels ? &channels[i - 1] : nullptr; }
  i16 channel_of_owner(const Actor* actor) const;
  // The channel for a sound at (x, y, z): a free one, else the farthest
  // playing one when the new sound is not farther; 0 for none.
  i16 choose_channel(float x, float y, float z);
  i16 find_object_sound(const ActorSound& actor) const;
  void start_object_sound(i16 number, i16 channel, const ActorSound& actor);
  bool sound_allowed() const;
  // Spare source 2: the streaming source the video player feeds.
  SoundSource* stream_source() const { return spare_source_2; }
  // The routine name of a cue (4 and 5 with their random number).
  static const char* music_routine(i32 cue);

  SoundSource* spare_source_1 = nullptr;
  SoundSource* people_source = nullptr;
  SoundSource* car_source = nullptr;
  SoundSource* place_source = nullptr;
  SoundSource* voice_source = nullptr;
  SoundSource* spare_source_2 = nullptr;
  SoundBuffer* voice_buffer = nullptr;
  SoundChannel channels[kChannels];
  float ambi_min_z = 0;
  float ambi_max_z = 0;
  u8 horn_chance = 0;
  u8 horn_min = 0;
  u8 horn_max = 0;
  u16 unit_time_range = 0;
  // Developer switch of the car ambience, off at start.
  u8 car_ambience = 0;

 private:
  void free_finished();
  void run_car_ambience();
  void place_listener(bool found, Camera3D camera, float zoom);
  SoundBuffer* new_voice_buffer();
  void start_voice();
};

extern SoundMan sound_man;
