// The program entry run in-process: a second instance, a running window,
// developer modes, the math library check, a fault in the guard, and a
// whole headless start, a few hundred frames of the real main loop and a
// shutdown through a posted close message.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/interface_texts.h"
#include "audio/audio_link.h"
#include "audio/sound_3d.h"
#include "core/game_config.h"
#include "app/mouse.h"
#include "app/mouse_cursor.h"
#include "core/physical_memory.h"
#include "app/program_entry.h"
#include "core/save_folder.h"
#include "game/game.h"
#include "gfx/sys3d.h"
#include "gfx/video_config.h"
#include "lib/script_archive.h"
#include "lib/cursor_writer.h"
#include "lib/set_writer.h"
#include "lib/txr_writer.h"
#include "platform/crash_guard.h"
#include "platform/file_io.h"
#include "platform/input/dik.h"
#include "platform/input/input_feed.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "platform/window_notice.h"
#include "shell_fixture.h"
#include "support/test_support.h"

using namespace shelltest;
namespace fs = std::filesystem;

namespace {

// The data start-up reads: palette, cursors, the texture script tables, the
// standard data set and the interface texts.
void write_start_up_data(const std::string& dir) {
  std::vector<u8> rgb(768);
  for (int i = 0; i < 768; ++i) rgb[size_t(i)] = u8(i / 3);
  kvtest::write_file(dir + "/RESOURCE/PAL_STD.RES", kvtools::make_palette_file(rgb));
  std::vector<kvtools::CursorShapeImage> shapes;
  for (int i = 1; i <= 8; ++i)
    shapes.push_back({"S" + std::to_string(i), 1, 1, 4, 4, std::vector<u8>(16, u8(i == 8 ? 200 : 255 - i))});
  kvtools::CursorFiles cursors = kvtools::make_cursor_files(shapes);
  kvtest::write_file(dir + "/RESOURCE/CURSOR.RES", cursors.shapes);
  kvtest::write_file(dir + "/RESOURCE/I_CURSOR.RES", cursors.images);
  kvtest::write_file(dir + "/RESOURCE/STD.SET", kvtools::make_set("STD", "Standard data", {}));
  for (const char* name : {"texteff.res", "textctrl.res", "textran.res"})
    kvtest::write_file(dir + "/RESOURCE/" + name, kvtools::make_script_archive({}));
  for (const InterfaceTextFile& f : interface_text_files) {
    std::string name = fs::path(std::string(f.path).substr(9)).string();  // after "RESOURCE\"
    std::vector<kvtools::TxrEntry> entries;
    if (name == "T_ZT.TXR") entries = {{13, "SAVE", 1, "Quick save"}};
    kvtest::write_file(dir + "/RESOURCE/" + name, kvtools::write_txr(name, entries));
  }
}

class ProgramTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    home_ = fs::current_path().string();
    data_ = kvtest::fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    write_start_up_data(data_);
    plat::input_feed::reset();
    // Each run stands for a fresh process: the system object's loop flags
    // and the missing-settings flag start cleared.
    sys.quit = 0;
    sys.close_request = 0;
    config_file_missing = 0;
    saved_memory_ = available_physical_memory;  // program entry samples it
    // The game's run at its simplest: the main loop.
    seams().game.on_run = [] { sys.run(0); };
    ASSERT_EQ(chdir(data_.c_str()), 0);
  }
  void TearDown() override {
    instance_mutex.release();
    math_cpu_check = vertexf_check_cpu;
    plat::set_wait_hook({});
    plat::input_feed::reset();
    available_physical_memory = saved_memory_;
    ASSERT_EQ(chdir(home_.c_str()), 0);
    ShellTest::TearDown();
  }
  int run(std::vector<std::string> words = {"kelvora"}) {
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    return program_main(int(argv.size()), argv.data());
  }

  std::string home_, data_;
  u32 saved_memory_ = 0;
};

// A second start ends with 0 and says why on standard error: the running
// game's window is raised, or the process holding the lock is named.
TEST_F(ProgramTest, ASecondStartEndsAtOnceAndSaysWhy) {
  for (const bool window : {true, false}) {
    SCOPED_TRACE(window ? "the game's window is up" : "the game is still starting");
    plat::InstanceLock first;
    ASSERT_TRUE(first.acquire(kInstanceMutex));
    plat::WindowNotice running;
    if (window) {
      ASSERT_TRUE(running.publish(Sys::kClassName, Sys::kTitle, nullptr));
    }
    kvtest::BoxRecorder boxes;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run(), 0);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(sys.window, nullptr);
    EXPECT_TRUE(boxes.calls.empty());
    if (window) {
      EXPECT_TRUE(running.take_restore_request());
      EXPECT_EQ(said, "Kelvora 2 is already running.\n");
    } else {
      EXPECT_FALSE(plat::find_window(Sys::kClassName, Sys::kTitle));
      EXPECT_NE(said.find("process " + std::to_string(getpid()) + " holds the lock " +
                          plat::InstanceLock::lock_path(kInstanceMutex)),
                std::string::npos)
          << said;
    }
  }
}

// A lock that cannot be made is said, not a silent end.
TEST_F(ProgramTest, ALockFileThatCannotBeOpenedIsSaid) {
  const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
  setenv("XDG_RUNTIME_DIR", (data_ + "/no such folder").c_str(), 1);
  ::testing::internal::CaptureStderr();
  const int code = run();
  const std::string said = ::testing::internal::GetCapturedStderr();
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(sys.window, nullptr);
  EXPECT_NE(said.find("cannot start: the lock file"), std::string::npos) << said;
  EXPECT_NE(said.find("No such file or directory"), std::string::npos) << said;
}

TEST_F(ProgramTest, ARunningWindowIsRestoredAndTheLockGivenBack) {
  plat::WindowNotice running;
  ASSERT_TRUE(running.publish(Sys::kClassName, Sys::kTitle, nullptr));
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(running.take_restore_request());
  EXPECT_FALSE(plat::InstanceLock::exists(kInstanceMutex));
  EXPECT_EQ(sys.window, nullptr);
}

// The shell's options answer before anything starts, also beside a running
// game; outside a data folder the game says which folder it needs.
TEST_F(ProgramTest, HelpVersionUnknownOptionsAndNoDataFolder) {
  plat::InstanceLock running_game;
  ASSERT_TRUE(running_game.acquire(kInstanceMutex));
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ASSERT_TRUE(out && err);
  auto text_of = [](std::FILE* f) {
    std::string t(size_t(std::ftell(f)), '\0');
    std::rewind(f);
    t.resize(std::fread(t.data(), 1, t.size(), f));
    std::rewind(f);
    return t;
  };
  struct Case {
    std::vector<std::string> words;
    int code;
    const char* on_out;
    const char* on_err;
  } cases[] = {
      {{"kelvora", "--help"}, 0, "SCRIPT_DIFF", nullptr},
      // The version the title screen shows too.
      {{"kelvora", "--version"}, 0, "kelvora 1.00\n", nullptr},
      {{"kelvora", "--frobnicate"}, kExitUsage, nullptr, "unknown option --frobnicate"},
      {{"kelvora"}, -1, nullptr, nullptr},
      {{"kelvora", "SCRIPT"}, -1, nullptr, nullptr},
  };
  for (Case& c : cases) {
    std::vector<char*> argv;
    for (std::string& w : c.words) argv.push_back(w.data());
    EXPECT_EQ(read_shell_options(int(argv.size()), argv.data(), out, err), c.code) << c.words.back();
    const std::string said = text_of(out), complained = text_of(err);
    if (c.on_out) {
      EXPECT_NE(said.find(c.on_out), std::string::npos) << said;
    } else {
      EXPECT_TRUE(said.empty()) << said;
    }
    if (c.on_err) {
      EXPECT_NE(complained.find(c.on_err), std::string::npos) << complained;
      EXPECT_NE(complained.find("Usage: kelvora"), std::string::npos);
    } else {
      EXPECT_TRUE(complained.empty()) << complained;
    }
    // Cleared for the next case.
    std::fclose(out), std::fclose(err);
    out = std::tmpfile(), err = std::tmpfile();
  }
  EXPECT_EQ(run({"kelvora", "--help"}), 0);
  EXPECT_EQ(run({"kelvora", "--bad"}), kExitUsage);
  running_game.release();

  EXPECT_TRUE(in_data_folder(err));
  EXPECT_TRUE(text_of(err).empty());
  ASSERT_EQ(chdir(kvtest::fresh_dir("no_data_here").c_str()), 0);
  EXPECT_FALSE(in_data_folder(err));
  EXPECT_NE(text_of(err).find("RESOURCE"), std::string::npos);
  EXPECT_EQ(run(), kExitNoData);
  EXPECT_EQ(sys.window, nullptr);
  EXPECT_FALSE(plat::InstanceLock::exists(kInstanceMutex));
  std::fclose(out), std::fclose(err);
}

TEST_F(ProgramTest, ADeveloperModeRunsInsteadOfTheGame) {
  SHELL_RECORD(crash, init);
  seams().dev_tools.on_convert_intro = [](int, char**) { log("intro"); };
  EXPECT_EQ(run({"kelvora", "intro", "a", "b"}), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"crash.init", "intro"}));
  EXPECT_EQ(sys.window, nullptr);
}

TEST_F(ProgramTest, AMathLibraryThatDoesNotSuitTheProcessorEndsTheStart) {
  math_cpu_check = [] { return 0; };
  kvtest::BoxRecorder boxes;
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text, "Mtk_87 invalid");
  EXPECT_EQ(boxes.calls[0].title, "Kelvora 2");
  EXPECT_EQ(sys.window, nullptr);
}

// The status says a fault ended it: 128 + the signal, as a shell gives it.
TEST_F(ProgramTest, AFaultInTheGameGoesToTheCrashReporterAndEndsAsACrash) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  seams().crash.on_report = [](const plat::ExceptionInfo& info, int write_file, int second) {
    std::fprintf(stderr, "reported %08X %d %d\n", info.exception_code, write_file, second);
  };
  // A real fault: the undefined-behaviour sanitizer would stop the process first.
  math_cpu_check = []() __attribute__((no_sanitize("undefined"))) {
    volatile int* nowhere = nullptr;
    return *nowhere;
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(128 + SIGSEGV), "reported C0000005 1 1");
  seams().crash.on_report = nullptr;
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(128 + SIGSEGV), "Unhandled exception C0000005.*Call stack");
}

TEST_F(ProgramTest, AFailedSystemStartClosesTheWindowAndEndsWithItsCode) {
  RecordingDirect3DSeam no_graphics;
  no_graphics.on_create_direct3d = [](UINT) -> IDirect3D9* { return nullptr; };
  kvtest::BoxRecorder boxes;
  {
    SeamSwap<Direct3DSeam> swap(direct3d_seam, install_direct3d_seam, no_graphics);
    EXPECT_EQ(run(), kExitStartFailed);
  }
  ASSERT_FALSE(boxes.calls.empty());
  EXPECT_EQ(boxes.calls[0].text, "sys3d init engine error");
  EXPECT_EQ(sys.window, nullptr);
  EXPECT_EQ(sys.inited, 0);
  EXPECT_FALSE(plat::find_window(Sys::kClassName, Sys::kTitle));
}

// The real sound device on a machine without one: "No" ends the start with
// -3 (the program's exit code) after everything started is stopped once,
// "Yes" plays without sound. Each runs in a process of its own whose exit
// handlers then run too: a shutdown from inside them, or a second one,
// would end it with another code than the 0 that says all went as said.
TEST_F(ProgramTest, WithoutASoundDeviceTheStartAsksAndEitherAnswerEndsCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  seams().game.on_run = [] {};
  for (int answer : {plat::IDNO, plat::IDYES}) {
    auto start = [this, answer] {
      setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
      AudioLink real_sound;
      SeamSwap<AudioSeam> swap(audio_seam, install_audio_seam, real_sound);
      kvtest::BoxRecorder boxes(answer);
      const int code = run();
      const bool asked_once = boxes.calls.size() == 1 && boxes.calls[0].text == Sound3D::kNoSoundQuestion;
      const bool stopped = sys.window == nullptr && sys.inited == 0 && sys3d.initialised == 0 && !txt_zt.loaded;
      std::exit(asked_once && stopped && code == (answer == plat::IDNO ? Sound3D::kNoSoundExitCode : 1) ? 0 : 1);
    };
    EXPECT_EXIT(start(), ::testing::ExitedWithCode(0), "") << (answer == plat::IDNO ? "no" : "yes");
  }
}

TEST_F(ProgramTest, MissingSettingsTakeTheirDefaultsWithTheConstantsLoaded) {
  init_save_folder(nullptr);
  std::string config = std::string(save_folder) + "CONFIG.DAT";
  plat::delete_file(config.c_str());
  seams().game.on_load_gameplay_constants = [] {
    log("game.load_gameplay_constants");
    return true;
  };
  SHELL_RECORD(game, unload_gameplay_constants);
  RecordingDirect3DSeam no_graphics;
  no_graphics.on_create_direct3d = [](UINT) -> IDirect3D9* { return nullptr; };
  kvtest::BoxRecorder boxes;
  {
    SeamSwap<Direct3DSeam> swap(direct3d_seam, install_direct3d_seam, no_graphics);
    EXPECT_EQ(run(), kExitStartFailed);
  }
  EXPECT_EQ(config_file_missing, 1);
  EXPECT_EQ(count("game.load_gameplay_constants"), 1);
  EXPECT_LT(position("game.load_gameplay_constants"), position("game.unload_gameplay_constants"));
}

// ---- a whole run --------------------------------------------------------------

u32 updates = 0;
u32 waits = 0;

TEST_F(ProgramTest, StartsRunsTheRealLoopAndShutsDownOnAClose) {
  // CONFIG.DAT is there, VCONFIG.DAT is not: the hardware is rated and the
  // video page applied all the same.
  init_save_folder(nullptr);
  game_config.reset();
  game_config.screen_mode = 0;
  game_config.music_volume = 77;
  ASSERT_EQ(game_config.save(), 1);
  std::string vconfig = std::string(save_folder) + "VCONFIG.DAT";
  plat::delete_file(vconfig.c_str());
  game_config.music_volume = 0;
  SHELL_RECORD(panels, apply_video_page);
  seams().audio.on_start_music = [](plat::Window*, const char*) { log("audio.start_music"); };
  seams().audio.on_init = [] {
    log("audio.init");
    return 0;
  };
  SHELL_RECORD(audio, deinit);
  seams().ui.on_init_font = [](int index, const FontSpec& font) {
    if (index == 13) log(std::string("font ") + font.name + " " + std::to_string(font.last_char));
  };

  // Screenshots KV00 to KV04 exist already.
  for (int n = 0; n < 5; ++n) kvtest::write_text(data_ + "/Screenshot/KV0" + std::to_string(n) + ".BMP", "x");

  updates = waits = 0;
  clock_now = 100000;
  plat::set_wait_hook([](u32 ms) {
    clock_now += ms ? ms : 1;
    // A loop that never gets going must still end the test.
    if (++waits == 200000) plat::post_quit_message(0);
  });
  seams().panels.on_update = [](int step) {
    if (step != panel_step::main_menu) return;
    ++updates;
    if (updates == 20) plat::input_feed::key(dik::SYSRQ, true, clock_now);
    if (updates == 21) plat::input_feed::key(dik::SYSRQ, false, clock_now);
    if (updates == 300) plat::post_message(sys.window, plat::WM_CLOSE, 0, 0);
  };

  kvtest::BoxRecorder boxes;
  EXPECT_EQ(run(), 1);
  EXPECT_GE(updates, 300u);
  EXPECT_LT(updates, 400u);
  EXPECT_LT(waits, 200000u);
  EXPECT_GT(sys.draw_count, 100u);
  EXPECT_EQ(sys.window, nullptr);
  EXPECT_EQ(plat::main_window(), nullptr);
  EXPECT_EQ(sys3d.initialised, 0u);
  EXPECT_FALSE(plat::find_window(Sys::kClassName, Sys::kTitle));
  EXPECT_FALSE(txt_zt.loaded);

  EXPECT_EQ(count("panels.apply_video_page"), 1);
  EXPECT_EQ(count("audio.start_music"), 0);  // no MUSIC folder: no music
  EXPECT_EQ(count("font FUTURA XBLK 12 BOLD SHADOW crop 57"), 1);
  EXPECT_LT(position("audio.init"), position("audio.deinit"));
  EXPECT_TRUE(fs::is_regular_file(data_ + "/Screenshot/KV05.BMP"));
  bool said = false;
  for (const plat::MessageBoxCall& box : boxes.calls)
    said |= box.text == "Aktueller Bildschirminhalt wurde gespeichert in Datei Screenshot\\KV05.BMP.";
  EXPECT_TRUE(said);

  // Shutdown wrote both settings files with what was in force.
  GameConfig saved_config{};
  ASSERT_EQ(saved_config.load(), 1);
  EXPECT_EQ(saved_config.music_volume, 77);
  EXPECT_TRUE(plat::file_exists(vconfig.c_str()));
}

// A termination signal while another window has the focus: the game's
// update stays paused, yet the loop ends in order and the settings are saved.
TEST_F(ProgramTest, ATerminationSignalInTheBackgroundEndsTheGameAndSavesTheSettings) {
  init_save_folder(nullptr);
  game_config.reset();
  game_config.screen_mode = 0;
  game_config.music_volume = 31;
  ASSERT_EQ(game_config.save(), 1);

  updates = waits = 0;
  clock_now = 100000;
  static u32 background_updates;
  static int signal_wait;
  background_updates = 0;
  signal_wait = -1;
  plat::set_wait_hook([](u32 ms) {
    clock_now += ms ? ms : 1;
    ++waits;
    if (signal_wait >= 0 && --signal_wait == 0) raise(SIGTERM);
    if (waits == 200000) plat::post_quit_message(0);
  });
  seams().panels.on_update = [](int step) {
    if (step != panel_step::main_menu) return;
    if (sys.inactive) ++background_updates;
    if (++updates == 50) {
      game_config.music_volume = 64;  // what the shutdown must write
      plat::send_message(sys.window, plat::WM_ACTIVATEAPP, 0, 0);
      signal_wait = 100;  // some idle frames in the background first
    }
  };

  EXPECT_EQ(run(), 1);
  EXPECT_EQ(updates, 50u);
  EXPECT_EQ(background_updates, 0u);
  EXPECT_LT(waits, 200000u);
  EXPECT_EQ(sys.window, nullptr);
  GameConfig saved{};
  ASSERT_EQ(saved.load(), 1);
  EXPECT_EQ(saved.music_volume, 64);
}

// A disk with no room left at the quit: the settings file that cannot be
// written is said once, and the game still ends in order.
TEST_F(ProgramTest, ASettingsFileThatCannotBeWrittenAtTheQuitIsSaidOnce) {
  init_save_folder(nullptr);
  game_config.reset();
  game_config.screen_mode = 0;
  ASSERT_EQ(game_config.save(), 1);
  static std::string config;
  config = std::string(save_folder) + "CONFIG.DAT";
  updates = waits = 0;
  clock_now = 100000;
  plat::set_wait_hook([](u32 ms) {
    clock_now += ms ? ms : 1;
    if (++waits == 200000) plat::post_quit_message(0);
  });
  seams().panels.on_update = [](int step) {
    if (step != panel_step::main_menu || ++updates != 20) return;
    // Nothing can replace it now, as on a full disk.
    plat::delete_file(config.c_str());
    plat::create_directory(config.c_str());
    plat::post_message(sys.window, plat::WM_CLOSE, 0, 0);
  };
  kvtest::BoxRecorder boxes;
  EXPECT_EQ(run(), 1);
  plat::remove_directory(config.c_str());
  int said = 0;
  for (const plat::MessageBoxCall& box : boxes.calls)
    said +=
        box.text.find("Error creating file") != std::string::npos && box.text.find("CONFIG.DAT") != std::string::npos;
  EXPECT_EQ(said, 1);
  EXPECT_EQ(sys.window, nullptr);
}

u32 multisample_at_start = 99;

TEST_F(ProgramTest, HighDynamicRangeTurnsMultisamplingOffBeforeTheDeviceStarts) {
  init_save_folder(nullptr);
  game_config.reset();
  game_config.hdr_enabled = 1;
  ASSERT_EQ(game_config.save(), 1);
  video_config.set_defaults();
  video_config.windowed = 1;
  video_config.width = 640;
  video_config.height = 480;
  video_config.multisample = 2;
  video_config.multisample_level = 1;
  ASSERT_EQ(video_config.save(), 1);
  SHELL_RECORD(panels, apply_video_page);
  clock_now = 100000;
  plat::set_wait_hook([](u32 ms) { clock_now += ms ? ms : 1; });
  seams().panels.on_update = [](int step) {
    if (step != panel_step::main_menu) return;
    multisample_at_start = sys3d.ms_type_requested;
    plat::post_message(sys.window, plat::WM_CLOSE, 0, 0);
  };
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(multisample_at_start, 0u);
  EXPECT_EQ(count("panels.apply_video_page"), 0);  // both settings files were there
}

i16 shape_while_loading = 0;
i16 shape_after_loading = 0;

// The start's wait cursor (and the view change's) gives way to the arrow
// in the first frames once the game object has loaded behind its own wait.
TEST_F(ProgramTest, TheCursorIsTheArrowOnceTheGameIsLoaded) {
  shape_while_loading = shape_after_loading = 0;
  seams().game.on_run = [] {
    game.begin_wait();
    shape_while_loading = mouse_cursor.shape;
    game.end_wait();
    sys.run(0);
  };
  clock_now = 100000;
  plat::set_wait_hook([](u32 ms) { clock_now += ms ? ms : 1; });
  updates = 0;
  seams().panels.on_update = [](int step) {
    if (step != panel_step::main_menu || ++updates < 5) return;
    shape_after_loading = mouse_cursor.shape;
    plat::post_message(sys.window, plat::WM_CLOSE, 0, 0);
  };
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(shape_while_loading, 8);
  EXPECT_EQ(shape_after_loading, 1);
}

}  // namespace
