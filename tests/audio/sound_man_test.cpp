/*
 * Tests how sound_man picks channels for positioned effects, follows actors with animation sounds,
 * and runs voice and ambience. The fixture loads samples and a sound table and then starts the
 * manager; a test sets what the manager reads, such as the view focus, the clock in sys or a seam,
 * before calling a play or update method. The number of buffers queued on a source tells whether a
 * sound was started, restarted or cleared. Channels are numbered from 1, and 0 means none.
 */
#include <AL/al.h>
#include <gtest/gtest.h>

#include <cmath>

#include "audio/ui_sound_link.h"
#include "audio_fixture.h"
#include "core/err.h"
#include "gfx/bound_box.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/plane.h"

using kvtools::SoundTableRow;

namespace {

SoundTableRow row(const std::string& code, bool loop = false, char owner = ' ', const std::string& anim = "",
                  int first = 0, int last = 0, bool fast = false) {
  SoundTableRow r;
  r.code = code;
  r.file = code + ".WAV";
  r.loop = loop;
  r.owner = owner;
  r.anim = anim;
  r.first_frame = first;
  r.last_frame = last;
  r.fast = fast;
  r.gain = 0.8;
  return r;
}

// The address serves as an identity for finding channels by owner. Nothing lies behind it, so it
// must not be dereferenced.
Actor* fake_actor(int n) { return reinterpret_cast<Actor*>(std::uintptr_t(0x1000 + 16 * n)); }

// The city view shown with its 3D view's camera.
void show_city(const Camera3D& camera, float zoom = 0) {
  // The camera is copied into the focus, so a test that changes its own camera has to call this
  // again.
  ViewFocus focus;
  focus.view_mode = ViewFocus::kCityView;
  focus.city_3d_view = true;
  focus.camera = camera;
  focus.zoom = zoom;
  set_view_focus(focus);
}

// Reports the same car for any index. Tests change car_ after installing the seam, and the next
// update sees the new values.
class OneCar final : public SoundTrafficSeam {
 public:
  i32 car_count() override { return 1; }
  SoundCar car(i32) override { return car_; }
  SoundCar car_;
};

class ManagerTest : public audiotest::AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    // At 44100 the long tone outlasts a render(4096), while SHORT, at 64, is over by then.
    kvtools::Bytes long_tone = audiotest::tone_wav(44100);
    put_samples({{"CLICK.WAV", long_tone},
                 {"SHORT.WAV", audiotest::tone_wav(64)},
                 {"AMB_CAR.WAV", long_tone},
                 {"AMB_CC.WAV", long_tone},
                 {"KNIFE.WAV", long_tone},
                 {"STEP.WAV", long_tone},
                 {"VOICE.WAV", long_tone}});
    SoundTableRow car = row("AMB_CAR", true);
    car.pitch_low = 0.8, car.pitch_high = 1.2;
    load_sound_table({row("CLICK"), row("SHORT"), car, row("AMB_CC", true),
                      row("KNIFE", true, 'I', "work", 0, 2000, true), row("STEP", false, 'W', "walk", 0, 120)});
    sound_man.init();
  }

  // Eleven clicks 10, 20 ... 110 units in front of the listener.
  void fill_channels() {
    // Emptying the channels first makes click k land on channel k, so channel 11 holds the
    // farthest one, 110 units away.
    sound_man.stop_all(false, true);
    for (int k = 1; k <= 11; ++k) ASSERT_EQ(sound_man.play_sound("CLICK", at(10.0f * k), 0, 0), k);
  }
  // x of a point d units in front of the listener (which stands at -100).
  static float at(float d) { return -100.0f + d; }

  ActorSound walker(u32 now, float x = 5) {
    ActorSound a;
    a.actor = fake_actor(1);
    a.owner_type = 38;
    a.has_animation = true;
    a.clip_name = "walk";
    a.clip_duration = 1000;
    // The clip repeats every 1000, so 50 lies in STEP's window of 0 to 120 and 500 lies outside
    // it.
    a.elapsed = float(now % 1000);
    a.looping = true;
    a.start_ms = 0;
    a.centre[0] = x;
    sys.game_ms = now;
    return a;
  }
};

}  // namespace

TEST_F(ManagerTest, InitMakesTheSourcesAndReadsTheConstants) {
  // Besides the eleven channels this counts the sources kept for cars, places, voice and
  // streaming.
  EXPECT_EQ(sound_3d.source_count(), 17);
  EXPECT_NE(sound_man.stream_source(), nullptr);
  EXPECT_EQ(sound_man.stream_source(), sound_man.spare_source_2);
  EXPECT_FLOAT_EQ(sound_man.ambi_min_z, 100.0f);
  EXPECT_FLOAT_EQ(sound_man.ambi_max_z, 1100.0f);
  EXPECT_EQ(sound_man.horn_chance, 5);
  // Both values are kept in narrow fields and wrap: 300 becomes 300 - 256 = 44, and 70000 becomes
  // 70000 - 65536 = 4464.
  EXPECT_EQ(sound_man.horn_max, u8(300));
  EXPECT_EQ(sound_man.unit_time_range, u16(70000));
  sound_man.deinit();
  EXPECT_EQ(sound_3d.source_count(), 0);
  EXPECT_EQ(sound_man.channel(1)->source, nullptr);
}

TEST_F(ManagerTest, MissingConstantIsFatalAndNamesIt) {
  for (const char* key : {"ambiMaxZ", "unitTmRg", "cbm~Dela"}) {
    // The constants outlive one pass, so the value is put back below; otherwise the next pass
    // would lack two keys and might name the wrong one.
    std::string keep = audiotest::constants()[key];
    audiotest::constants().erase(key);
    EXPECT_FATAL(sound_man.init(), std::string("section SOUND, key ") + key);
    audiotest::constants()[key] = keep;
  }
}

TEST_F(ManagerTest, FarthestChannelIsStolenForANearerSound) {
  fill_channels();
  // 50 is nearer than channel 11's 110, so that channel is taken. choose_channel() also stops the
  // sound it takes, which is why the channels are filled again for each case.
  EXPECT_EQ(sound_man.choose_channel(at(50), 0, 0), 11);
  fill_channels();
  // 200 is farther than all eleven, so the new sound gets no channel and channel 11 plays on.
  EXPECT_EQ(sound_man.choose_channel(at(200), 0, 0), 0);
  EXPECT_EQ(sound_man.channel(11)->source->get_state(), SoundSource::kPlaying);
  fill_channels();
  EXPECT_EQ(sound_man.choose_channel(0, 0, 0), 11);  // at the listener: never loses
  EXPECT_EQ(sound_man.channel(11)->source->buffers_queued(), 0);
  // Equal distance steals too.
  fill_channels();
  EXPECT_EQ(sound_man.choose_channel(at(110), 0, 0), 11);
}

TEST_F(ManagerTest, ChannelWhoseSoundEndedIsTakenAtOnce) {
  sound_man.stop_all(false, true);
  // Channel 3 gets the short sound and the others long ones, so after render() it alone has
  // stopped.
  for (int k = 1; k <= 11; ++k) sound_man.play_sound(k == 3 ? "SHORT" : "CLICK", at(10.0f * k), 0, 0);
  render(4096);
  ASSERT_EQ(sound_man.channel(3)->source->get_state(), SoundSource::kStopped);
  // Farther than every playing sound, yet channel 3 is free.
  EXPECT_EQ(sound_man.choose_channel(at(1000), 0, 0), 3);
  for (int k = 1; k <= 11; ++k) {
    if (k == 3) continue;
    EXPECT_EQ(sound_man.channel(i16(k))->source->get_state(), SoundSource::kPlaying) << k;
  }
}

TEST_F(ManagerTest, EffectPlaysWithTheEntrysSettings) {
  i16 ch = sound_man.play_sound("click", 0, 0, 0);
  ASSERT_EQ(ch, 1);
  SoundSource* s = sound_man.channel(ch)->source;
  EXPECT_FLOAT_EQ(s->gain, 0.8f);
  EXPECT_EQ(s->looping, 0);
  // At the origin means at the listener.
  EXPECT_FLOAT_EQ(s->position[0], -100.0f);
  EXPECT_EQ(s->get_state(), SoundSource::kPlaying);
  EXPECT_EQ(sound_man.play_sound("NOPE", 0, 0, 0), 0);
  // The unknown code used up no channel, so this sound gets number 2.
  EXPECT_EQ(sound_man.play_sound("CLICK", 1, 2, 3), 2);
  EXPECT_FLOAT_EQ(sound_man.channel(2)->source->position[2], 3.0f);
}

// A button click, through the seam the toolkit calls: at the listener.
TEST_F(ManagerTest, ToolkitClickPlaysAtTheListener) {
  UiSoundLink link;
  link.play_sound("CLICK");
  SoundSource* s = sound_man.channel(1)->source;
  EXPECT_EQ(s->get_state(), SoundSource::kPlaying);
  EXPECT_FLOAT_EQ(s->position[0], -100.0f);
  // The link returns nothing, so the check looks at channel 2, which the next sound would have
  // taken.
  link.play_sound("NOPE");
  EXPECT_NE(sound_man.channel(2)->source->get_state(), SoundSource::kPlaying);
}

TEST_F(ManagerTest, WalkSoundStartsOnceInItsWindowAndFollows) {
  ActorSound a = walker(50);
  sound_man.play_object_sound(a);
  i16 ch = sound_man.channel_of_owner(a.actor);
  ASSERT_NE(ch, 0);
  SoundSource* s = sound_man.channel(ch)->source;
  EXPECT_EQ(s->buffers_queued(), 1);
  EXPECT_FLOAT_EQ(s->position[0], 5.0f);
  // Still inside the window, so the running sound just moves to the actor's new place. A second
  // queued buffer would mean a restart.
  a = walker(60, 9);
  sound_man.play_object_sound(a);
  EXPECT_EQ(sound_man.channel_of_owner(a.actor), ch);
  EXPECT_EQ(s->buffers_queued(), 1);  // not started again
  EXPECT_FLOAT_EQ(s->position[0], 9.0f);
  // Out of the window a sound that does not loop is left to finish.
  a = walker(500);
  sound_man.play_object_sound(a);
  EXPECT_EQ(sound_man.channel_of_owner(a.actor), ch);
  EXPECT_EQ(s->get_state(), SoundSource::kPlaying);
  sound_man.stop_object_sound(a.actor);
  EXPECT_EQ(sound_man.channel_of_owner(a.actor), 0);
}

TEST_F(ManagerTest, LoopingMachineSoundStopsWithItsAnimation) {
  ActorSound a = walker(100);
  a.owner_type = 1;
  a.clip_name = "work";
  sound_man.play_object_sound(a);
  i16 ch = sound_man.channel_of_owner(a.actor);
  ASSERT_NE(ch, 0);
  EXPECT_EQ(sound_man.channel(ch)->source->looping, 1);
  // No row has the clip "rest". A looping sound would not end by itself, so the change of clip has
  // to stop it and free the channel.
  a.clip_name = "rest";
  sound_man.play_object_sound(a);
  EXPECT_EQ(sound_man.channel_of_owner(a.actor), 0);
  EXPECT_EQ(sound_man.channel(ch)->source->buffers_queued(), 0);
}

TEST_F(ManagerTest, WhenAnimationSoundsAreSilent) {
  // This actor does have a sound. Each case below starts from it and changes what should silence
  // it, so a 0 comes from that change.
  ActorSound a = walker(50);
  EXPECT_NE(sound_man.find_object_sound(a), 0);
  // A finished animation that does not loop.
  ActorSound done = a;
  done.looping = false;
  done.elapsed = 1000;
  EXPECT_EQ(sound_man.find_object_sound(done), 0);
  // A duration whose 16-bit part is 0 has no frames (and no division by 0).
  ActorSound huge = a;
  huge.clip_duration = 65536;
  huge.elapsed = 10;
  EXPECT_EQ(sound_man.find_object_sound(huge), 0);
  // Converting NaN or infinity to an integer is undefined in C++, so such durations have to be
  // caught before a frame is worked out.
  for (float bad : {-5.0f, NAN, INFINITY}) {
    ActorSound odd = a;
    odd.clip_duration = bad;
    EXPECT_EQ(sound_man.find_object_sound(odd), 0) << bad;
  }
  // Names compare exactly; other owner types have no sounds.
  ActorSound other = a;
  other.clip_name = "Walk";
  EXPECT_EQ(sound_man.find_object_sound(other), 0);
  other = a;
  other.owner_type = 7;
  EXPECT_EQ(sound_man.find_object_sound(other), 0);
  other = a;
  other.has_animation = false;
  EXPECT_EQ(sound_man.find_object_sound(other), 0);
  // Not while a title-side screen is open.
  panels.on_visible = [](int step) { return step == panel_step::credits_screen; };
  // This case comes last, since the open screen silences even the unchanged actor.
  EXPECT_EQ(sound_man.find_object_sound(a), 0);
}

TEST_F(ManagerTest, FastSpeedPlaysOnlyFastAnimationSounds) {
  // At this speed STEP, whose row is not marked fast, is left out, while KNIFE is still found.
  sys.speed = 2;
  ActorSound step = walker(50);
  EXPECT_EQ(sound_man.find_object_sound(step), 0);
  ActorSound machine = walker(50);
  machine.owner_type = 12;
  machine.clip_name = "work";
  EXPECT_EQ(sound_man.find_object_sound(machine), sound_res.find("KNIFE")->number);
  // Plain effects ignore the flag.
  EXPECT_NE(sound_man.play_sound("CLICK", 0, 0, 0), 0);
}

TEST_F(ManagerTest, ItemSoundIsNamedAfterItsModel) {
  struct Items final : SoundFirmSeam {
    const char* item_model_file(const ActorOwner*) override { return "knife.smo"; }
  } items;
  install_sound_firm_seam(items);
  ActorSound a = walker(50);
  // The clip is still "walk", which is not the one in KNIFE's row: for type 2 the model name
  // decides, without its extension and whatever its case.
  a.owner_type = 2;
  a.owner = reinterpret_cast<const ActorOwner*>(8);
  EXPECT_EQ(sound_man.find_object_sound(a), sound_res.find("KNIFE")->number);
  // The seam above would answer for a null owner too, so the 0 shows that it was caught earlier.
  a.owner = nullptr;
  EXPECT_EQ(sound_man.find_object_sound(a), 0);
}

TEST_F(ManagerTest, StopAllKeepsClicksWhenAskedForOwnedOnly) {
  i16 click = sound_man.play_sound("CLICK", 0, 0, 0);
  ActorSound a = walker(50);
  sound_man.play_object_sound(a);
  i16 walk = sound_man.channel_of_owner(a.actor);
  put("SPEECH.RES", kvtools::make_sample_archive({{"HELLO", audiotest::tone_wav(44100)}}));
  sound_man.play_voice("SPEECH.RES", "HELLO", true);
  ASSERT_TRUE(sound_man.is_voice_playing());
  EXPECT_EQ(sound_man.voice_source->relative, 1);
  // With the first argument true a channel without an owner is spared, so the click plays on while
  // the walk sound and the voice stop.
  sound_man.stop_all(true, true);
  EXPECT_EQ(sound_man.channel(click)->source->get_state(), SoundSource::kPlaying);
  EXPECT_EQ(sound_man.channel(walk)->source->buffers_queued(), 0);
  EXPECT_FALSE(sound_man.is_voice_playing());
  EXPECT_EQ(sound_man.voice_buffer, nullptr);
  sound_man.stop_all(false, false);
  EXPECT_EQ(sound_man.channel(click)->source->buffers_queued(), 0);
}

TEST_F(ManagerTest, UpdateFreesFinishedSoundsAndVoice) {
  i16 ch = sound_man.play_sound("SHORT", 0, 0, 0);
  put("SPEECH.RES", kvtools::make_sample_archive({{"HI", audiotest::tone_wav(64)}}));
  sound_man.play_voice("SPEECH.RES", "HI", true);
  // Counted while the voice still has its buffer. The update frees that one but keeps SHORT's
  // sample cached, hence one fewer.
  i16 buffers = sound_3d.buffer_count();
  render(4096);
  sound_man.update_sound_cityview();
  EXPECT_EQ(sound_man.channel(ch)->source->buffers_queued(), 0);
  EXPECT_EQ(sound_man.voice_buffer, nullptr);
  EXPECT_EQ(sound_3d.buffer_count(), buffers - 1);
}

TEST_F(ManagerTest, ListenerFollowsTheCityCameraLessTheZoom) {
  Camera3D camera;
  // The camera looks straight down, so its height is its whole distance: 800 less the zoom of 300
  // puts the listener at 500.
  camera.v_dir = 3.14159265f / 2;
  camera.dist = 800;
  show_city(camera, 300);
  sound_man.update_sound_cityview();
  EXPECT_NEAR(sound_3d.listener()->position[2], 500.0f, 1e-3);
}

TEST_F(ManagerTest, CarAmbienceFadesWithHeight) {
  Camera3D camera;
  camera.v_dir = 3.14159265f / 2;
  camera.dist = 2000;  // above ambiMaxZ
  show_city(camera);
  OneCar cars;
  sys.last_ms = 10000;
  cars.car_ = {30.0f, 9800, true};
  install_sound_traffic_seam(cars);

  // Off unless switched on.
  for (int i = 0; i < 200; ++i) sound_man.update_sound_cityview();
  EXPECT_EQ(sound_man.car_source->buffers_queued(), 0);

  sound_man.car_ambience = 1;
  // A start may take many updates, so the loop goes on until a buffer is queued, with 2000 as its
  // limit.
  for (int i = 0; i < 2000 && !sound_man.car_source->buffers_queued(); ++i) sound_man.update_sound_cityview();
  SoundSource* s = sound_man.car_source;
  ASSERT_EQ(s->buffers_queued(), 1);
  // The start uses the table's gain; the height takes effect from the next update on.
  EXPECT_FLOAT_EQ(s->gain, 0.8f);
  EXPECT_GE(s->pitch, 0.8f);
  EXPECT_LE(s->pitch, 1.2f);
  sound_man.update_sound_cityview();
  EXPECT_EQ(s->gain, 0.0f);  // still playing, at gain 0
  EXPECT_EQ(s->get_state(), SoundSource::kPlaying);

  // Half way between the two heights: half the gain.
  camera.dist = 600;
  show_city(camera);
  sound_man.update_sound_cityview();
  // Height 600 lies 500 below the maximum in a span of 1100 - 100 = 1000, so the gain is 0.8 * 0.5
  // = 0.4.
  EXPECT_NEAR(s->gain, 0.4f, 1e-5);

  // Heights the wrong way round: full below, none above, never NaN.
  sound_man.ambi_max_z = sound_man.ambi_min_z;
  // Both heights are now 100, so the span is 0 and must not be divided by: height 600 gives gain 0
  // and height 50 the full 0.8.
  sound_man.update_sound_cityview();
  EXPECT_EQ(s->gain, 0.0f);
  camera.dist = 50;
  show_city(camera);
  sound_man.update_sound_cityview();
  EXPECT_FLOAT_EQ(s->gain, 0.8f);
}

TEST_F(ManagerTest, CarAmbienceWaitsForAFastVisibleCar) {
  show_city(Camera3D{});
  OneCar cars;
  sys.last_ms = 10000;
  install_sound_traffic_seam(cars);
  sound_man.car_ambience = 1;
  // Each car fails one condition that the car {30, 9800, true} of the fade test meets: the first
  // is slower, the second's time lies 1000 before the clock instead of 200, the third is not
  // visible.
  for (SoundCar c : {SoundCar{20.0f, 9900, true}, SoundCar{30.0f, 9000, true}, SoundCar{30.0f, 9900, false}}) {
    cars.car_ = c;
    for (int i = 0; i < 300; ++i) sound_man.update_sound_cityview();
    EXPECT_EQ(sound_man.car_source->buffers_queued(), 0);
  }
}

TEST_F(ManagerTest, PlaceAmbienceWhileThePlaceRunsItsScript) {
  show_city(Camera3D{});
  sound_man.update_sound_placeview();
  EXPECT_EQ(sound_man.place_source->buffers_queued(), 0);
  ViewFocus place;
  place.view_mode = ViewFocus::kPlaceView;
  place.place_3d_view = true;
  set_view_focus(place);
  sound_man.update_sound_placeview();
  EXPECT_EQ(sound_man.place_source->buffers_queued(), 0);  // its script does not run
  place.place_script_running = true;
  set_view_focus(place);
  sound_man.update_sound_placeview();
  EXPECT_EQ(sound_man.place_source->buffers_queued(), 1);
  EXPECT_EQ(sound_man.place_source->looping, 1);
  // A further update finds the loop already queued and must not add it twice.
  sound_man.update_sound_placeview();
  EXPECT_EQ(sound_man.place_source->buffers_queued(), 1);
  sound_man.stop_all(true, false);
  EXPECT_EQ(sound_man.place_source->buffers_queued(), 0);
}

TEST_F(ManagerTest, EffectsVolumeIsTheListenerGain) {
  sound_man.set_effects_volume(100);
  EXPECT_FLOAT_EQ(sound_3d.listener()->gain, 1.0f);
  sound_man.set_effects_volume(35);
  float g = 0;
  // Asked of OpenAL itself, so the gain is known to have reached the library and not just the
  // listener object.
  alGetListenerf(AL_GAIN, &g);
  EXPECT_FLOAT_EQ(g, 0.35f);
}

TEST_F(ManagerTest, ClosedDeviceMakesEveryCallQuiet) {
  sound_man.deinit();
  sound_3d.deinit();
  // init() has to return normally without a device and leaves the channels without sources.
  // Several calls below have no result to compare; getting through them without a crash is the
  // test.
  sound_man.init();
  EXPECT_EQ(sound_man.channel(1)->source, nullptr);
  EXPECT_EQ(sound_man.play_sound("CLICK", 0, 0, 0), 0);
  sound_man.play_object_sound(walker(50));
  sound_man.play_voice("SPEECH.RES", "HI", true);
  EXPECT_FALSE(sound_man.is_voice_playing());
  sound_man.stop_all(false, true);
  sound_man.update_sound_cityview();
  sound_man.update_sound_placeview();
  sound_man.set_effects_volume(50);
  sound_man.set_music_volume(50);
  sound_man.play_music(3);
}

TEST(ActorSoundTest, WhatTheSoundsReadIsTakenFromThePlacedActor) {
  struct Owner final : ActorOwner {
    Owner() { type_word = 10; }
    void set_heading(float) override {}
    void set_pitch(float) override {}
    void set_roll(float) override {}
    bool fade_distance(View3D*, float*) override { return false; }
    bool may_draw() override { return true; }
    void drawn() override {}
    i32 filter_visibility(i32 r) override { return r; }
    bool pre_test(View3D*, i32) override { return true; }
  } owner;
  ActorDef def;
  // The sphere's centre is relative to the actor: (0, 2, 0) moved by (4, 0, 6) gives the expected
  // (4, 2, 6).
  const BoundSphere sphere{{0, 2, 0}, 1};
  def.create_from_plane(new Plane(1, 1), &sphere);
  Actor actor;
  actor.def = &def;
  actor.init();
  actor.owner = &owner;
  actor.set_position_xyz(4, 0, 6);
  actor.anim_start = 123;
  const ActorSound a = SoundMan::actor_sound(actor);
  EXPECT_EQ(a.actor, &actor);
  EXPECT_EQ(a.centre[0], 4);
  EXPECT_EQ(a.centre[1], 2);
  EXPECT_EQ(a.centre[2], 6);
  EXPECT_EQ(a.owner_type, 10);
  EXPECT_EQ(a.owner, &owner);
  EXPECT_FALSE(a.has_animation);
  EXPECT_EQ(a.clip_name, nullptr);
  EXPECT_EQ(a.start_ms, 123u);
}
