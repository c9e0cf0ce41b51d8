/*
 * Plays the game's sounds on a fixed set of sources and keeps the listener at the camera. A plain
 * effect or an actor's animation sound is looked up in sound_res, given a channel by
 * choose_channel, queued and played; only the second kind records an owner. The two view updates
 * first take back finished channels, then place the listener and start their ambience. Voices use
 * their own source and a buffer owned here, while music cues are only names passed to the music
 * script. The sources are null until init() has run.
 */
#include "audio/sound_man.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/seams/game_seam.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "audio/direct_music_player.h"
#include "audio/music_script.h"
#include "audio/seams/sound_firm_seam.h"
#include "audio/seams/sound_traffic_seam.h"
#include "audio/sound_3d.h"
#include "audio/sound_res.h"
#include "core/err.h"
#include "core/misc.h"
#include "core/view_focus.h"
#include "mesh/actor.h"
#include "mesh/anim_def.h"

SoundMan sound_man;

namespace {

constexpr const char* kSection = "SOUND";

// Cue n is entry n - 1, so the cue numbers fix the order. Entries 4 and 5 are formats that
// music_routine fills in.
const char* const kCueRoutines[SoundMan::kCueCount] = {"StopMusic",
                                                       "FadeOutTitleTrack",
                                                       "MusicTitleTrack",
                                                       "MusicRestaurant%d",
                                                       "MusicAdventure%d",
                                                       "MusicCookingContestIntro",
                                                       "MusicCookingContestGo",
                                                       "CookingContestScoreBoard",
                                                       "IntroMusic",
                                                       "BackgroundMusic",
                                                       "NpcEncounter",
                                                       "BuildNewRestaurant",
                                                       "TemporaryShutDown",
                                                       "ReOpen",
                                                       "GrandOpening",
                                                       "InsertObject",
                                                       "Message",
                                                       "ReceivingMoney",
                                                       "TalkingWithCustomer",
                                                       "WinScenario",
                                                       "WinScenarioFadeOut",
                                                       "LoseScenario",
                                                       "LoseScenarioFadeOut",
                                                       "WinCookingContest",
                                                       "LoseCookingContest",
                                                       "FinancialReport",
                                                       "FinancialReportStop",
                                                       "CustomerSatisfaction",
                                                       "ExteriorUpgrade"};

// Gameplay constants have no fallbacks.
template <typename T>
void read_constant(const char* key, const char* format, T* value) {
  if (!read_gameplay_value(kSection, key, format, value))
    err.fatal("Gameplay constant missing: section %s, key %s", kSection, key);
}

// A title-side screen takes the sound away from the world.
bool title_screen_open() {
  PanelSeam& panels = panel_seam();
  return panels.visible(panel_step::select_campaign_panel) || panels.visible(panel_step::sand_box_panel) ||
         panels.visible(panel_step::credits_screen) || game_seam().demo_screen_open();
}

void stop_and_empty(SoundSource* s) {
  if (!s) return;
  // Stopping comes first: OpenAL gives back only processed buffers, and stopping a source marks
  // its whole queue as processed.
  s->stop();
  s->unqueue(s->buffers_queued());
}

float distance_sq(const float a[3], float x, float y, float z) {
  float dx = x - a[0], dy = y - a[1], dz = z - a[2];
  return dx * dx + dy * dy + dz * dz;
}

bool at_origin(float x, float y, float z) { return x == 0 && y == 0 && z == 0; }

// Kind letter of an animation sound's owner type.
char owner_letter(i32 owner_type) {
  // The letter is matched against a sound's owner_kind, and 0 ends the search. Type 2 has no
  // letter because find_object_sound looks its sound up by model name.
  switch (owner_type) {
    case 1:
    case 12:
    case 13:
      return 'I';
    case 10:
      return 'U';
    case 38:
      return 'W';
    default:
      return 0;
  }
}

}  // namespace

void SoundChannel::stop() {
  if (source) stop_and_empty(source);
  owner = nullptr;
}

void SoundMan::init() {
  // A repeated init would otherwise overwrite the source pointers and lose the sources.
  deinit();
  for (SoundSource** s : {&spare_source_1, &people_source, &car_source, &place_source, &voice_source, &spare_source_2})
    *s = sound_3d.new_source();
  for (SoundChannel& c : channels) c.source = sound_3d.new_source();
  int horn_rand = 0, horn_min_c = 0, horn_max_c = 0, unit_tm_rg = 0;
  u32 music_delay = 0;
  read_constant("ambiMinZ", "%f", &ambi_min_z);
  read_constant("ambiMaxZ", "%f", &ambi_max_z);
  read_constant("hornRand", "%d", &horn_rand);
  read_constant("hornMinC", "%d", &horn_min_c);
  read_constant("hornMaxC", "%d", &horn_max_c);
  read_constant("unitTmRg", "%d", &unit_tm_rg);
  // Read by the main update; checked here so that a missing one is found.
  read_constant("cbm~Dela", "%u", &music_delay);
  // The constants are read into int to suit %d and narrowed here: a value above 255 wraps, so 300
  // would become 44.
  horn_chance = u8(horn_rand);
  horn_min = u8(horn_min_c);
  horn_max = u8(horn_max_c);
  unit_time_range = u16(unit_tm_rg);
}

void SoundMan::deinit() {
  for (SoundSource** s :
       {&spare_source_1, &people_source, &car_source, &place_source, &voice_source, &spare_source_2}) {
    sound_3d.release_source(*s);
    *s = nullptr;
  }
  sound_3d.release_buffer(voice_buffer);
  voice_buffer = nullptr;
  for (SoundChannel& c : channels) {
    sound_3d.release_source(c.source);
    c.source = nullptr;
    c.owner = nullptr;
  }
}

// Gates the animation sounds and both ambiences. play_sound, the voice calls and the music cues do
// not ask it.
bool SoundMan::sound_allowed() const { return sys.running && !title_screen_open() && sound_3d.listener() && !sys.quit; }

i16 SoundMan::channel_of_owner(const Actor* actor) const {
  // Plain and idle channels have a null owner, so a null actor would match one of them.
  if (!actor) return 0;
  for (i16 i = 0; i < kChannels; ++i)
    if (channels[i].owner == actor) return i16(i + 1);
  return 0;
}

// Numbers are 1-based. The first loop takes the lowest free channel; failing that, the second
// finds the one farthest from the listener. With sounds playing at distances 10 and 30, far_sq is
// 900: a new one at 20 (400) takes over the channel of the 30, one at 40 (1600) gets 0. A channel
// that was taken over is already stopped on return.
i16 SoundMan::choose_channel(float x, float y, float z) {
  for (i16 i = 0; i < kChannels; ++i) {
    SoundSource* s = channels[i].source;
    if (!s) continue;
    i32 queued = s->buffers_queued();
    // A channel whose sound has ended is free again now.
    if (queued > 0 && !s->looping && s->get_state() == SoundSource::kStopped) {
      channels[i].stop();
      return i16(i + 1);
    }
    if (queued <= 0) return i16(i + 1);
  }
  SoundListener* listener = sound_3d.listener();
  if (!listener) return 0;
  i16 farthest = 0;
  float far_sq = 0;
  for (i16 i = 0; i < kChannels; ++i) {
    SoundSource* s = channels[i].source;
    if (!s || at_origin(s->position[0], s->position[1], s->position[2])) continue;
    float d = distance_sq(listener->position, s->position[0], s->position[1], s->position[2]);
    if (!farthest || d > far_sq) farthest = i16(i + 1), far_sq = d;
  }
  // A sound at the origin skips the distance test and displaces the farthest. A far_sq of 0 means
  // no candidate, or only candidates exactly at the listener; a sound with a place of its own then
  // gets no channel.
  if (!at_origin(x, y, z) && (distance_sq(listener->position, x, y, z) > far_sq || far_sq == 0)) return 0;
  if (!farthest) return 0;
  channels[farthest - 1].stop();
  return farthest;
}

i16 SoundMan::play_sound(const char* code, float x, float y, float z) {
  SoundListener* listener = sound_3d.listener();
  if (!listener) return 0;
  SoundInfo* e = sound_res.find(code);
  // The sample is fetched before a channel is chosen, since choosing may cut off a playing sound.
  SoundBuffer* sample = e ? e->get_sample(1, 1) : nullptr;
  if (!sample) return 0;
  i16 ch = choose_channel(x, y, z);
  if (!ch) return 0;
  SoundSource* s = channels[ch - 1].source;
  s->queue(sample);
  s->set_looping(e->loops() ? 1 : 0);
  s->set_max_distance(e->max_distance);
  s->set_reference_distance(e->reference_distance);
  s->set_gain(e->gain);
  s->set_rolloff_factor(e->rolloff);
  s->set_relative(0);
  if (at_origin(x, y, z))
    s->set_position(listener->position[0], listener->position[1], listener->position[2]);
  else
    s->set_position(x, y, z);
  s->play();
  // A channel with an empty queue is handed out without stop(), so any old owner is cleared here;
  // otherwise play_object_sound would move this effect along with that actor.
  channels[ch - 1].owner = nullptr;
  return ch;
}

i16 SoundMan::find_object_sound(const ActorSound& a) const {
  // Type 2 finds its sound by the model's file name without extension, cut to ten characters:
  // TABLE_LAMP01.X gives TABLE_LAMP.
  if (a.owner_type == 2) {
    if (!sound_allowed() || !a.owner) return 0;
    const char* model = sound_firm_seam().item_model_file(a.owner);
    if (!model) return 0;
    char code[11] = {};
    size_t len = std::strlen(model);
    if (const char* dot = std::strrchr(model, '.')) len = size_t(dot - model);
    std::snprintf(code, sizeof code, "%.*s", int(len < 10 ? len : 10), model);
    SoundInfo* e = sound_res.find(code);
    if (!e || (sys.speed > 1 && !e->fast())) return 0;
    return e->number;
  }
  if (!a.has_animation || !sound_allowed()) return 0;
  // Durations come from animation files: no float-to-integer overflow.
  float duration = std::isfinite(a.clip_duration) ? std::clamp(a.clip_duration, 0.0f, 2147483520.0f) : 0.0f;
  i32 d = i32(duration);
  float t = a.elapsed;
  // A looping clip is folded into one round: duration 1000 and elapsed 2300 give 300. A clip that
  // does not loop fails the next test once it has run out, so the result is 0.
  if (a.looping && d >= 1) t = std::fmod(t, float(d));
  if (t >= float(d) || float(d) - t <= 0) return 0;
  char letter = owner_letter(a.owner_type);
  if (!letter || !a.clip_name) return 0;
  // A duration that truncates to 0 in 16 bits has no frame window.
  u16 period = u16(u32(d));
  if (!period) return 0;
  // The position comes from the game clock, not from elapsed: started at 3000 with a period of
  // 1000, the clip is at 300 when the clock reads 5300, and a sound with the window 250 to 350
  // matches.
  u16 frame = u16((sys.game_ms - a.start_ms) % period);
  // The first match in number order wins. Clip names are compared with case, unlike the codes in
  // SoundRes::find.
  for (i16 n = 1; n <= sound_res.count(); ++n) {
    const SoundInfo* e = sound_res[n];
    if (e->owner_kind != letter || (sys.speed > 1 && !e->fast())) continue;
    if (std::strcmp(a.clip_name, e->anim_name) != 0) continue;
    if (e->first_frame <= frame && frame <= e->last_frame) return n;
  }
  return 0;
}

void SoundMan::start_object_sound(i16 number, i16 ch, const ActorSound& a) {
  SoundInfo* e = sound_res[number];
  SoundChannel* c = channel(ch);
  if (!e || !c || !c->source) return;
  SoundBuffer* sample = nullptr;
  switch (a.owner_type) {
    case 1:
    case 2:
    case 12:
    case 13:
      sample = e->get_sample(1, 1);
      break;
    case 10:
      sample = e->get_unit_sample(a.owner);
      break;
    case 38:
      sample = e->get_walker_sample(a.owner);
      break;
    default:
      break;
  }
  if (!sample) return;
  SoundSource* s = c->source;
  s->queue(sample);
  s->set_looping(e->loops() ? 1 : 0);
  s->set_gain(e->gain);
  s->set_max_distance(e->max_distance);
  s->set_reference_distance(e->reference_distance);
  s->set_position(a.centre[0], a.centre[1], a.centre[2]);
  s->set_rolloff_factor(e->rolloff);
  s->play();
  // From here channel_of_owner finds this channel, so later calls move the sound instead of
  // starting another.
  c->owner = a.actor;
}

// The snapshot holds borrowed pointers and is meant for immediate use. Without a clip the name
// stays null, which find_object_sound answers with 0 for the types it looks up by clip.
ActorSound SoundMan::actor_sound(Actor& actor) {
  ActorSound a;
  a.actor = &actor;
  BoundSphere sphere;
  actor.get_bounding_sphere(sphere, 1);
  a.centre[0] = sphere.center.x, a.centre[1] = sphere.center.y, a.centre[2] = sphere.center.z;
  a.owner_type = actor.owner_type();
  a.owner = actor.owner;
  a.has_animation = actor.anim_def != nullptr;
  if (actor.anim_def) {
    if (const AnimClip* clip = actor.anim_def->get_animation(u32(actor.anim_index), u16(actor.anim_sub))) {
      a.clip_name = clip->name;
      a.clip_duration = clip->get_duration();
    }
  }
  a.elapsed = float(actor.anim_elapsed);
  a.looping = actor.anim_loop != 0;
  a.start_ms = actor.anim_start;
  return a;
}

void SoundMan::play_object_sound(Actor* actor) {
  if (actor) play_object_sound(actor_sound(*actor));
}

void SoundMan::play_object_sound(const ActorSound& a) {
  i16 number = find_object_sound(a);
  i16 current = channel_of_owner(a.actor);
  SoundSource* s = current ? channels[current - 1].source : nullptr;
  if (number >= 1 && !current) {
    if (i16 ch = choose_channel(a.centre[0], a.centre[1], a.centre[2])) start_object_sound(number, ch, a);
  } else if (number >= 1 && s) {
    // The running sound follows the actor; another sound number does not
    // restart it.
    s->set_position(a.centre[0], a.centre[1], a.centre[2]);
  } else if (number == 0 && s && s->looping) {
    // Only a loop is cut when its window is left; a one-shot plays to its end and its channel is
    // taken back by free_finished or choose_channel.
    stop_object_sound(a.actor);
  }
}

void SoundMan::stop_object_sound(Actor* actor) {
  if (i16 ch = channel_of_owner(actor)) channels[ch - 1].stop();
}

SoundBuffer* SoundMan::new_voice_buffer() {
  if (!voice_source) return nullptr;
  // Releases the previous buffer, whose pointer is overwritten next.
  stop_voice();
  voice_buffer = sound_3d.new_buffer();
  return voice_buffer;
}

void SoundMan::start_voice() {
  voice_source->queue(voice_buffer);
  // At the listener, wherever it is.
  voice_source->set_position(0, 0, 0);
  voice_source->set_relative(1);
  voice_source->play();
}

void SoundMan::play_voice(const char* archive, const char* record, bool long_names) {
  if (SoundBuffer* b = new_voice_buffer()) {
    b->load_from_archive(archive, record, long_names);
    start_voice();
  }
}

void SoundMan::play_wav_file(const char* path) {
  if (SoundBuffer* b = new_voice_buffer()) {
    b->load_wav_file(path);
    start_voice();
  }
}

void SoundMan::stop_voice() {
  // The buffer must be off the source before it is released, as OpenAL refuses to delete a queued
  // one.
  stop_and_empty(voice_source);
  sound_3d.release_buffer(voice_buffer);
  voice_buffer = nullptr;
}

bool SoundMan::is_voice_playing() const { return voice_source && voice_source->get_state() == SoundSource::kPlaying; }

void SoundMan::stop_all(bool only_owned, bool with_voice) {
  // These five stop whatever only_owned says; it applies to the channels, where it spares plain
  // effects. The voice is left out because stopping it also releases its buffer.
  for (SoundSource* s : {spare_source_1, people_source, car_source, place_source, spare_source_2}) stop_and_empty(s);
  if (with_voice) stop_voice();
  for (SoundChannel& c : channels)
    if (!only_owned || c.owner) c.stop();
}

void SoundMan::free_finished() {
  // The state first: a playing channel then costs the device one question.
  for (SoundChannel& c : channels) {
    SoundSource* s = c.source;
    // Stopped with buffers still queued means played to the end. Stopping the channel also clears
    // the owner, which lets that actor start a sound again.
    if (s && !s->looping && s->get_state() == SoundSource::kStopped && s->buffers_queued() > 0) c.stop();
  }
  if (voice_source && voice_source->get_state() == SoundSource::kStopped && voice_source->buffers_queued() > 0)
    stop_voice();
}

void SoundMan::place_listener(bool found, Camera3D camera, float zoom) {
  SoundListener* listener = sound_3d.listener();
  if (!found || !listener) return;
  // The camera is a copy, so the shortened distance stays here. A zoom of 30 at distance 100 puts
  // the listener 70 from the target.
  camera.dist -= zoom;
  listener->set_from_camera(camera);
}

void SoundMan::update_sound_cityview() {
  free_finished();
  const ViewFocus& view = view_focus();
  if (!view.city_shown()) return;
  // Comes before the ambience, which reads its height from the listener, and runs even when sound
  // is not allowed.
  place_listener(view.city_3d_view, view.camera, view.zoom);
  if (sound_allowed()) run_car_ambience();
}

// While a buffer is queued, a call either clears it after its end or fits the gain to the height;
// only with an empty queue may a new sound begin.
void SoundMan::run_car_ambience() {
  SoundListener* listener = sound_3d.listener();
  if (!car_source || !car_ambience || !listener) return;
  // Louder near the ground: 1 at or below ambiMinZ, 0 at or above ambiMaxZ.
  float z = listener->position[2];
  // With limits of 100 and 500, a height of 200 gives 1 - 100 / 400 = 0.75. The other branch
  // avoids a division by zero when the limits are equal.
  float f;
  if (ambi_max_z > ambi_min_z)
    f = 1.0f - (float(Misc::clamp_real(z, ambi_min_z, ambi_max_z)) - ambi_min_z) / (ambi_max_z - ambi_min_z);
  else
    f = z <= ambi_min_z ? 1.0f : 0.0f;
  SoundInfo* e = sound_res.find(kCarAmbience);
  if (!e) return;
  if (i32 queued = car_source->buffers_queued(); queued > 0) {
    if (car_source->get_state() == SoundSource::kStopped)
      car_source->unqueue(queued);
    else
      car_source->set_gain(f * e->gain);
    return;
  }
  if (misc_effects.random(kCarChance) != 0) return;
  SoundTrafficSeam& traffic = sound_traffic_seam();
  for (i32 n = traffic.car_count(); n >= 1; --n) {
    SoundCar car = traffic.car(n);
    // Counting down from the last car, the first that moves faster than 20, was visible within the
    // last 500 ms and has a live actor lets the sound start.
    if (car.speed <= kCarMinSpeed || sys.last_ms - car.last_visible_ms > kCarSeenMs || !car.actor_alive) continue;
    SoundBuffer* sample = e->get_sample(1, 1);
    if (!sample) return;
    car_source->queue(sample);
    car_source->set_looping(e->loops() ? 1 : 0);
    // The height factor applies from the next frame.
    car_source->set_gain(e->gain);
    car_source->set_pitch(misc_effects.random_real(e->pitch_low, e->pitch_high));
    car_source->set_rolloff_factor(e->rolloff);
    car_source->play();
    return;
  }
}

void SoundMan::update_sound_placeview() {
  free_finished();
  const ViewFocus& view = view_focus();
  if (!view.place_shown() || !sound_allowed()) return;
  place_listener(view.place_3d_view, view.camera, view.zoom);
  // A queued buffer keeps the ambience from being started again on every call.
  if (!view.place_script_running || !place_source || place_source->buffers_queued() > 0) return;
  SoundInfo* e = sound_res.find(kPlaceAmbience);
  SoundBuffer* sample = e ? e->get_sample(1, 1) : nullptr;
  if (!sample) return;
  place_source->queue(sample);
  place_source->set_looping(e->loops() ? 1 : 0);
  place_source->set_gain(e->gain);
  place_source->set_rolloff_factor(e->rolloff);
  place_source->play();
}

void SoundMan::set_effects_volume(i32 percent) {
  // 80 percent is sent as a gain of 0.8. The listener's gain scales all OpenAL sources, the voice
  // included.
  if (SoundListener* listener = sound_3d.listener()) listener->set_gain(float(percent) * 0.01f);
}

// Full volume maps to 0 and the rest lies below: 50 gives -4800 and 0 gives -9600.
void SoundMan::set_music_volume(i32 percent) { direct_music.set_volume((percent - 100) * 96, 0); }

// For cues 4 and 5 the name lives in a static buffer that the next such call overwrites, so it has
// to be used at once. A cue outside 1 to 29 gives null.
const char* SoundMan::music_routine(i32 cue) {
  if (cue < 1 || cue > kCueCount) return nullptr;
  static char name[40];
  // The shell asks for music by the system timer: a track drawn from the
  // game's generator made the game's course hang on the time of day.
  static Misc tracks;
  if (cue == 4 || cue == 5) {
    std::snprintf(name, sizeof name, kCueRoutines[cue - 1], cue == 4 ? tracks.random(6) + 1 : tracks.random(3) + 1);
    return name;
  }
  return kCueRoutines[cue - 1];
}

void SoundMan::play_music(i8 cue) {
  if (!music_script || cue < 1 || cue > kCueCount) return;
  music_script->call_routine(music_routine(cue));
}
