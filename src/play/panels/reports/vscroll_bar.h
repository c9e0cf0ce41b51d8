#pragma once
// The vertical scroll-bar painter of the report screens, the restaurant
// overview, the end-of-scenario screen and the title-side lists: a track
// and a thumb of three pieces each from the owning panel's bitmap set, the
// thumb's images by the bar's state (dragged, hovered, idle). Every panel's
// bar is one row of the form table; the panel binds its own set.
#include "platform/types.h"

class BmpRes;
class ScrollBar2D;

enum class VScrollForm : u8 {
  report,           // the report window and its list ("REPORT")
  restaurant_pane,  // the restaurant overview ("RESTPANE")
  report_report,    // the reports page ("REPOREPO")
  win_lose,         // the end-of-scenario screen: always three pieces
  save_list,        // the load and save panel's list: layer 1 only
  sand_box,         // the sandbox set-up's name list: layer 1 only
  top_bar,          // the top bar's restaurant list ("TOPBAR")
  chef,             // every bar of the staff panel ("CHEF")
  recipe_book,      // the recipe book's drop-down ("RECIPGEN"): layer 1 only
  supplier,         // the supplier panel's list ("SUPPLIST"): layer 1 only
  message_log,      // the message log's list ("MESSAGIN"): always three pieces
  report_goal,      // the goals page's two lists ("REPOGOAL"): always three pieces
  management,       // the management page's budget lists ("REPOMANA")
  adventure,        // the adventure panel's places ("ADVENT"), the shop's offers ("BINGREIN")
  item_detail,      // the item detail panel's two lists ("IDETAIIN"): three pieces
  customer,         // every bar of the customer panel ("CUSTOM")
  report_list,      // every bar of the lists page ("REPOLIST")
  upgrade,          // both lists of the upgrade panel ("UGEXTIN"): always three pieces
  contest_cooking,  // the cooking stage panel's recipe skills ("CCCOOKS"): layer 1 only
  chef_assignment,  // the chef assignment's ingredient rows ("CHEFASS"): layer 1 only
  performance,      // the booking panel's list ("PERFIN"): layer 1 only
  contest_reg,      // the registration panel's skill list ("CCSTEP1"): layer 1 only
  count
};

struct VScrollStyle {
  const char* track[3];   // top, centre, bottom
  const char* thumb[3];   // stems; the state suffix follows
  const char* states[3];  // dragged, hovered, idle
  u8 track_full_width;    // the track's caps stretched to x2
  // Thumb offsets: top at (x1 + dx, t + top_dy); centre from (x1 + dx,
  // t + centre_dy) down to b + centre_dy2; bottom at (x1 + dx, b + bottom_dy).
  i16 dx, top_dy, centre_dy, centre_dy2, bottom_dy;
  u8 centre_to_x2;     // the centre stretched to x2 + 3, else its own width
  u8 short_thumb;      // below 18 pixels: two pieces round the midpoint
  u8 layer1_only;      // draws only in layer 1, returning 0 on the others
  u8 state_first = 0;  // the thumb's names are the state, then the stem
};

const VScrollStyle& vscroll_style(VScrollForm form);

// Paints the bar from the set in the form's images; 1 (0 on the other
// layers of a layer-1 form). A missing image is left out.
bool draw_vscroll_bar(VScrollForm form, const BmpRes* set, const ScrollBar2D& bar, u8 layer);

// The short thumb's midpoint: (t + b) / 2 kept inside the bar by 9 pixels,
// the lower bound only tested when the upper one held.
i16 vscroll_short_mid(i16 t, i16 b, i16 y1, i16 y2);
