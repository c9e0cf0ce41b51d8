// The contest panels lay out in screen pixels: this program plays them on
// the 1024 x 768 screen a player sees them on.
#include "support/demo_day.h"

namespace {

[[maybe_unused]] const bool on_the_players_screen = [] {
  kvtest::DemoDay::screen_width = 1024;
  kvtest::DemoDay::screen_height = 768;
  return true;
}();

}  // namespace
