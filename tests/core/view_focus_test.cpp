// The view focus: the title world's values until a view writes it, and a
// reset back to them.
#include "core/view_focus.h"

#include <gtest/gtest.h>

TEST(ViewFocus, HoldsTheTitleWorldUntilWrittenAndResetsToIt) {
  const ViewFocus& focus = view_focus();
  EXPECT_EQ(focus, ViewFocus{});
  EXPECT_FALSE(focus.city_shown() || focus.place_shown() || focus.restaurant_shown());
  EXPECT_FALSE(focus.city_3d_view || focus.place_3d_view || focus.place_script_running);
  EXPECT_EQ(focus.city, 0);
  EXPECT_EQ(focus.camera, Camera3D{});

  ViewFocus inside;
  inside.view_mode = ViewFocus::kCityView;
  inside.city = 2;
  inside.restaurant = 7;
  inside.camera.dist = 350;
  set_view_focus(inside);
  EXPECT_EQ(view_focus(), inside);
  EXPECT_TRUE(view_focus().city_shown() && view_focus().restaurant_shown());
  EXPECT_FALSE(view_focus().place_shown());

  reset_view_focus();
  EXPECT_EQ(view_focus(), ViewFocus{});
}
