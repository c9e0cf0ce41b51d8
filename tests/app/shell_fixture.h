#pragma once
// A system object with no engine behind it and the shell's seams recording
// what they are asked to do: SHELL_RECORD arms a method to append
// "<seam>.<method>" to `calls`, SHELL_ASK makes a query answer from
// `answers` (false when not set), and a test sets on_<method> for anything
// else. The millisecond clock is the test's.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/game_config.h"
#include "core/view_focus.h"
#include "app/sys.h"
#include "platform/timer.h"
#include "support/recording_seams.h"

namespace shelltest {

inline std::vector<std::string> calls;
inline std::map<std::string, bool> answers;
inline std::map<std::string, std::string> constants;  // "SECTION/key" -> value text
inline u32 clock_now = 0;

inline void log(const std::string& what) { calls.push_back(what); }
inline bool answer(const std::string& name) { return answers[name]; }

// The position of the first call of that name, or -1.
inline int position(const std::string& name) {
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i] == name) return int(i);
  return -1;
}
inline int count(const std::string& name) {
  int n = 0;
  for (const std::string& c : calls) n += c == name;
  return n;
}

// The key of `answers` for whether the panel of a step shows.
inline std::string visible(int step) { return "panels.visible " + std::to_string(step); }

// Every seam the shell calls, recording, installed for the life of the object.
struct ShellSeams {
  RecordingGameSeam game;
  RecordingSceneSeam scene;
  RecordingUiSeam ui;
  RecordingAudioSeam audio;
  RecordingCityViewSeam city_view;
  RecordingPlaceViewSeam place_view;
  RecordingStaffSeam staff;
  RecordingTrafficSeam traffic;
  RecordingScriptSeam script;
  RecordingPanelSeam panels;
  RecordingSaveSeam saves;
  RecordingCrashSeam crash;
  RecordingDevToolsSeam dev_tools;

  SeamSwap<GameSeam> game_swap{game_seam, install_game_seam, game};
  SeamSwap<SceneSeam> scene_swap{scene_seam, install_scene_seam, scene};
  SeamSwap<UiSeam> ui_swap{ui_seam, install_ui_seam, ui};
  SeamSwap<AudioSeam> audio_swap{audio_seam, install_audio_seam, audio};
  SeamSwap<CityViewSeam> city_view_swap{city_view_seam, install_city_view_seam, city_view};
  SeamSwap<PlaceViewSeam> place_view_swap{place_view_seam, install_place_view_seam, place_view};
  SeamSwap<StaffSeam> staff_swap{staff_seam, install_staff_seam, staff};
  SeamSwap<TrafficSeam> traffic_swap{traffic_seam, install_traffic_seam, traffic};
  SeamSwap<ScriptSeam> script_swap{script_seam, install_script_seam, script};
  SeamSwap<PanelSeam> panels_swap{panel_seam, install_panel_seam, panels};
  SeamSwap<SaveSeam> saves_swap{save_seam, install_save_seam, saves};
  SeamSwap<CrashSeam> crash_swap{crash_seam, install_crash_seam, crash};
  SeamSwap<DevToolsSeam> dev_tools_swap{dev_tools_seam, install_dev_tools_seam, dev_tools};
};

inline ShellSeams*& current_seams() {
  static ShellSeams* seams = nullptr;
  return seams;
}
inline ShellSeams& seams() { return *current_seams(); }

#define SHELL_RECORD(seam, method) KV_SEAM_RECORD(shelltest::calls, shelltest::seams().seam, #seam, method)
#define SHELL_ASK(seam, method) \
  shelltest::seams().seam.on_##method = [] { return shelltest::answer(#seam "." #method); }

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    seams_ = std::make_unique<ShellSeams>();
    current_seams() = seams_.get();
    calls.clear();
    answers.clear();
    constants.clear();
    seams().game.on_gameplay_value = [](const char* section, const char* key) -> const char* {
      auto it = constants.find(std::string(section) + "/" + key);
      return it == constants.end() ? nullptr : it->second.c_str();
    };
    seams().panels.on_visible = [](int step) { return answer(visible(step).c_str()); };
    clock_now = 50000;
    plat::set_time_source([] { return clock_now; });
    saved_config_ = game_config;
  }
  void TearDown() override {
    reset_view_focus();
    plat::set_time_source({});
    current_seams() = nullptr;
    seams_.reset();
    game_config = saved_config_;
  }

  // A running game whose window is active, at speed 1.
  void start_running(Sys& s) {
    s.active = 1;
    s.speed = 1;
    s.saved_speed = 1;
    s.running = 1;
    s.frame_factor = 1.0f;
    s.game_ms = s.last_ms = clock_now;
  }

 private:
  std::unique_ptr<ShellSeams> seams_;
  GameConfig saved_config_{};
};

}  // namespace shelltest
