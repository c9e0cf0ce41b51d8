#pragma once
// The city view on Harbourton with the panels and the tutorial as its input
// sees them: which panel takes the input, which show and where, their
// state, and every operation and offer logged; the mouse and keyboard
// driven through the input object's queue.
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "api/script_api.h"
#include "app/key_translate.h"
#include "app/mouse.h"
#include "app/sys.h"
#include "core/game_config.h"
#include "core/screen_mode.h"
#include "scene/view3d.h"
#include "view/cam_man.h"
#include "view/view_fixture.h"

namespace viewtest {

class InputPanels : public PanelLog {
 public:
  struct Call {
    CityPanelOp op;
    i32 a, b;
    friend bool operator==(const Call&, const Call&) = default;
  };
  bool city_panel_input(CityScreenPanel p, PanelInput how, bool) override {
    if (how == PanelInput::sub_panel) sub_panel_offered = true;
    offered.push_back(p);
    return how == PanelInput::panel && takers.count(p);
  }
  bool city_panel_visible(CityScreenPanel p) override { return shown.count(p) != 0; }
  bool city_panel_open(CityScreenPanel p) override { return opened.count(p) != 0 || PanelLog::city_panel_open(p); }
  bool city_panel_rect(CityScreenPanel p, i32* r) override {
    auto it = rects.find(p);
    if (it == rects.end()) return false;
    std::copy(it->second.begin(), it->second.end(), r);
    return true;
  }
  i32 city_panel_query(CityPanelQuery q, i32 arg) override {
    if (q == CityPanelQuery::customer_list_count) return i32(customers.size());
    if (q == CityPanelQuery::customer_list_entry)
      return arg >= 1 && arg <= i32(customers.size()) ? customers[arg - 1] : 0;
    auto it = state.find(q);
    return it == state.end() ? 0 : it->second;
  }
  // The reports page keeps what it is told.
  void city_panel_op(CityPanelOp op, i32 a, i32 b) override {
    calls.push_back({op, a, b});
    using Q = CityPanelQuery;
    switch (op) {
      case CityPanelOp::report_set_kind:
        state[Q::report_kind] = a;
        break;
      case CityPanelOp::report_set_entry:
        state[Q::report_entry] = a;
        break;
      case CityPanelOp::report_keep_entry:
        state[Q::report_entry_kept] = a;
        break;
      case CityPanelOp::report_keep_entry_4:
        state[Q::report_entry_kept_4] = a;
        break;
      default:
        break;
    }
  }
  void set_game_speed(i32 level, i32 flag) override { speeds.push_back({level, flag}); }

  bool called(CityPanelOp op) const {
    return std::any_of(calls.begin(), calls.end(), [op](const Call& c) { return c.op == op; });
  }
  std::vector<CityPanelOp> ops() const {
    std::vector<CityPanelOp> out;
    for (const Call& c : calls) out.push_back(c.op);
    return out;
  }
  bool was_offered(CityScreenPanel p) const { return std::find(offered.begin(), offered.end(), p) != offered.end(); }
  void forget() {
    calls.clear();
    offered.clear();
    closed.clear();
    speeds.clear();
    sub_panel_offered = false;
  }

  std::set<CityScreenPanel> takers, shown, opened;
  std::map<CityScreenPanel, std::vector<i32>> rects;
  std::map<CityPanelQuery, i32> state;
  std::vector<i32> customers;
  std::vector<Call> calls;
  std::vector<CityScreenPanel> offered;
  std::vector<std::pair<i32, i32>> speeds;
  bool sub_panel_offered = false;
};

// The running tutorial and its step; whether it runs is the shell's
// question, its number and step the game's.
class TutorialScript : public SilentScriptApi {
 public:
  class Shell : public SilentScriptSeam {
   public:
    explicit Shell(const bool& running) : running_(running) {}
    bool tutorial_running() override { return running_; }

   private:
    const bool& running_;
  };
  i32 tutorial_id() override { return id; }
  i32 tutorial_step() override { return step; }
  bool running = false;
  i32 id = 0, step = 0;
  Shell shell{running};
};

class CityInputSuite : public CityViewSuite {
 protected:
  explicit CityInputSuite(std::string folder) : CityViewSuite(std::move(folder)) {}
  void SetUp() override {
    CityViewSuite::SetUp();
    if (!entered()) return;
    saved_hold_ = present_hold;
    present_hold = 0;
    saved_speed_ = game_config.scroll_speed;
    game_config.scroll_speed = 5;  // every camera amount as it is
    clear_input();
    city_view.set_city(record);
  }
  void TearDown() override {
    if (entered()) {
      clear_input();
      present_hold = saved_hold_;
      game_config.scroll_speed = saved_speed_;
    }
    CityViewSuite::TearDown();
  }
  static void clear_input() { clear_mouse(); }
  // One queued event made current, as the shell does before the view's step.
  void event(u32 kind, u32 key = 0) {
    clock_ += 40;
    if (kind == input_kind::kLeftDown || kind == input_kind::kRightDown)
      mouse.push_mouse_event(kind, clock_);
    else
      mouse.push_key_event(kind, key, clock_);
    mouse.next_event();
  }
  // A key stroke with the modifiers held, then the view's input step.
  void press_key(u32 key, u16 modifiers = 0) {
    mouse.modifiers = modifiers;
    event(input_kind::kKeyDown, key);
    city_view.detect();
    mouse.modifiers = 0;
  }
  // Two presses of the left button at (x, y) within the double-click time.
  void double_click(i32 x, i32 y) {
    mouse.x = x, mouse.y = y;
    event(input_kind::kLeftDown);
    event(input_kind::kLeftDown);
  }
  // The view shows `c` and no move is under way.
  static void install(const Camera3D& c) {
    world_view3d.set_camera(&c);
    city_view.cam_man->finish_move();
    city_view.cam_man->to = Camera3D{};
  }

  InputPanels input;
  SeamSwap<PanelsApi> input_swap{panels_api, install_panels_api, input};
  TutorialScript tutorial;
  SeamSwap<ScriptApi> tutorial_swap{script_api, install_script_api, tutorial};
  SeamSwap<ScriptSeam> tutorial_shell_swap{script_seam, install_script_seam, tutorial.shell};

 private:
  i32 saved_hold_ = 0;
  u8 saved_speed_ = 0;
  u32 clock_ = 100000;
};

}  // namespace viewtest
