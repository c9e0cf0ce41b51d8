// The registration panel's pictures: the frame, the contest card of step
// 1, the texts of step 2, the box buttons and the refusal box.
#include <algorithm>
#include <string>
#include <vector>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/seams/script_seam.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/help.h"
#include "game/tables/award_res.h"
#include "game/tables/city_res.h"
#include "game/tables/cook_cont_name_res.h"
#include "game/tables/ingred_res.h"
#include "game/tables/recipe_res.h"
#include "gfx/texture_manager.h"
#include "play/minigame/cc_panels.h"
#include "play/minigame/cook_cont.h"
#include "play/minigame/cook_cont_def.h"
#include "play/panels/menus/option_menu.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/firm/group.h"
#include "world/food/recipe_array.h"
#include "world/unit/unit_chef.h"

namespace {

// White doubles as the tint that reg_put passes with its bitmaps, while the layer-4 texts choose
// between it and black.
constexpr ColorRGBA kRegWhite{255, 255, 255, 255};
constexpr ColorRGBA kRegBlack{0, 0, 0, 255};
// refusal_texts passes these strings as they stand to award_array.has, and a contest of grade 2
// needs all three of them.
constexpr const char* kRegMasterAwards[] = {"Italian National Cooking Contest 11", "French National Cooking Contest 11",
                                            "American National Cooking Contest 11"};

// Shorthand for the section CCSTEP1. With no further arguments this plain overload is preferred to
// the template below, so a text without values is fetched without a formatting list.
const char* step_text(i32 n) { return txt_ckcont.get_text("CCSTEP1", n); }
template <typename... A>
const char* step_text(i32 n, const A&... a) {
  return txt_ckcont.get_text("CCSTEP1", n, a...);
}

// x2 and y2 give the far edge of a piece that is stretched; left at -1, that axis is not
// stretched. reg_nine relies on this: a corner passes neither, a top edge only x2, a left edge
// only y2 and the centre both.
void reg_put(i16 x, i16 y, const char* name, const BmpRes* set, i16 x2 = -1, i16 y2 = -1) {
  view_2d.put_bitmap(x, y, name, set, kRegWhite, 0, 0, 0, -1, -1, -1, -1, 0, x2, y2);
}

// Nine pieces: corners at the given points, edges and centre stretched.
void reg_nine(const BmpRes* set, const char* const names[9], i16 l, i16 lm, i16 rm, i16 r, i16 t, i16 tm, i16 bm,
              i16 b) {
  // The names run row by row from top left to bottom right. rm and bm are the last column and row
  // of the stretched middle, so callers pass r as rm + 1: with X = 0 the outer frame stretches
  // from 40 to 591 and its right pieces stand at 592.
  reg_put(l, t, names[0], set);
  reg_put(lm, t, names[1], set, rm, -1);
  reg_put(r, t, names[2], set);
  reg_put(l, tm, names[3], set, -1, bm);
  reg_put(lm, tm, names[4], set, rm, bm);
  reg_put(r, tm, names[5], set, -1, bm);
  // The bottom row starts at bm + 1, directly under the stretched middle. For the outer frame with
  // Y = 0, bm is 367 and these three pieces stand at 368.
  reg_put(l, i16(bm + 1), names[6], set);
  reg_put(lm, i16(bm + 1), names[7], set, rm, -1);
  reg_put(r, i16(bm + 1), names[8], set);
}

// Contest ids count from 1, so both the null check and the range check come before the table
// lookup. An empty string comes back for a missing definition or an unknown id, which lets Draw
// and refusal_texts pass def unchecked.
const char* contest_name(const CookContDef* d) {
  return d && d->contest_id >= 1 && d->contest_id <= cook_cont_name_res.count() ? cook_cont_name_res[d->contest_id].name
                                                                                : "";
}

// The separator is added after every item and the last one is then cut off: "A" and "B" with ", "
// grow to "A, B, " and end as "A, B". The empty check keeps that subtraction from running below
// zero. room counts bytes, so a long list may end in the middle of a name.
std::string join(const std::vector<std::string>& items, const char* sep, size_t room) {
  std::string out;
  for (const std::string& s : items) out += s + sep;
  if (!items.empty()) out.resize(out.size() - std::char_traits<char>::length(sep));
  if (out.size() > room) out.resize(room);
  return out;
}

// The classes (when exactly one) and the ingredients the rounds ask for.
void round_lists(const CookContDef& d, std::vector<std::string>& classes, std::vector<std::string>& ingreds) {
  // Duplicates are recognised by id and not by name, and names keep the order of their first
  // appearance. Both output lists are appended to, so callers hand in empty ones.
  std::vector<i32> seen_classes, seen_ingreds;
  for (const CookContRound& r : d.rounds) {
    // Ids outside the class table, such as 0 for a round that names no class, are passed over and
    // do not count as a different class.
    if (r.recipe_class >= 1 && r.recipe_class <= recipe_res.class_table_count() &&
        std::find(seen_classes.begin(), seen_classes.end(), r.recipe_class) == seen_classes.end()) {
      seen_classes.push_back(r.recipe_class);
      classes.push_back(recipe_res.get_class(r.recipe_class).name);
    }
    // Ingredients are gathered over all rounds into one list, and ids without a table entry are
    // skipped.
    for (u16 in : r.ingreds)
      if (ingred_res.has_id(in) && std::find(seen_ingreds.begin(), seen_ingreds.end(), in) == seen_ingreds.end()) {
        seen_ingreds.push_back(in);
        ingreds.push_back(ingred_res[in].name);
      }
  }
  // A single class describes the contest, several do not. Rounds of class 3, 0 and 3 leave one
  // name, while 3 and 5 leave the list empty, and the callers then drop the whole class row.
  if (classes.size() != 1) classes.clear();
}

// The display name wins when it is not empty, otherwise the plain name is used. Without a city, or
// with an id the table lacks, the result is an empty string that can still be drawn.
const char* current_city_name() {
  const City* c = city_view.get_city();
  if (!c || !city_res.has_id(c->city_res_id)) return "";
  const CityInfo& info = city_res[c->city_res_id];
  return info.display[0] ? info.display : info.name;
}

}  // namespace

// layer is a set of bits: 1 paints pictures, 2 the dividing line of step 1 and 4 the texts. The
// panel's own parts come first, then the shared buttons, then the part for the current step. A
// false result means the panel is not shown at all.
bool CCRegIn::Draw(u8 layer) {
  if (!is_visible()) return false;
  if (script_seam().tutorial_running() && option_menu.is_visible()) return false;
  // The textures are fetched on the first visible draw and kept in the members, so later draws
  // skip the lookup.
  if (!step_texture) step_texture = texture_manager.get_texture("CCStep1", TextureManager::kKind2D, 0, 0);
  if (!faces_texture) faces_texture = texture_manager.get_texture("CFACES", TextureManager::kKind2D, 0, 0);
  // In step 2 nothing is painted until stage_waits() holds, yet the panel still reports itself as
  // drawn. The check stands after the texture lookups, so the pictures are already there when
  // painting starts.
  if (step == 2 && !stage_waits()) return true;
  const i16 X = origin_x(), Y = origin_y();
  const BmpRes* set = step_set;
  if (layer & 1) {
    static constexpr const char* kFrame[9] = {"bf_tl",  "bf_t1p", "bf_tr",  "bf_l1p", "bf_c1p",
                                              "bf_r1p", "bf_bl",  "bf_b1p", "bf_br"};
    reg_nine(set, kFrame, X, i16(X + 40), i16(X + 591), i16(X + 592), Y, i16(Y + 40), i16(Y + 367), i16(Y + 368));
    static constexpr const char* kInbox[9] = {"inboxTL",  "inboxt1p", "inboxTR",  "inboxl1p", "inbox1pi",
                                              "inboxr1p", "inboxBL",  "inboxb1p", "inboxBR"};
    reg_nine(set, kInbox, i16(X + 120), i16(X + 128), i16(X + 599), i16(X + 600), i16(Y + 48), i16(Y + 56),
             i16(Y + 343), i16(Y + 344));
  }
  if (layer & 4)
    font_futura_12_bold_outline.put_centre(i16(X + 20), i16(Y + 15), i16(X + 602), i16(Y + 39), contest_name(def),
                                           kRegWhite);
  forget_button.paint(layer);
  close_button.paint(layer);
  // Any step other than 1 is drawn as step 2.
  if (step == 1)
    draw_step1(layer);
  else
    draw_step2(layer);
  return true;
}

// Draws the contest card inside the frame that Draw has painted. The pictures and the button do
// not need a definition; the texts do, and are left out while def is null.
void CCRegIn::draw_step1(u8 layer) {
  const i16 X = origin_x(), Y = origin_y();
  const BmpRes* set = step_set;
  if (layer & 1) {
    static constexpr const char* kBox[9] = {"infobTL",  "infobt1p", "infobTR",  "infobl1p", "infob1pi",
                                            "infobr1p", "infobBL",  "infobb1p", "infobBR"};
    // Same pieces as kBox but for the first name, infobtL in place of infobTL. The lowest of the
    // three boxes uses it.
    static constexpr const char* kBoxC[9] = {"infobtL",  "infobt1p", "infobTR",  "infobl1p", "infob1pi",
                                             "infobr1p", "infobBL",  "infobb1p", "infobBR"};
    const i16 l = i16(X + 128), lm = i16(X + 136), rm = i16(X + 591), r = i16(X + 592);
    // The top row of each box is a strip 16 pixels high that carries the heading. Here it runs
    // from Y + 56 to Y + 71, exactly the area the heading text is centred in below, so box and
    // text have to be moved together.
    reg_nine(set, kBox, l, lm, rm, r, i16(Y + 56), i16(Y + 72), i16(Y + 143), i16(Y + 144));
    reg_nine(set, kBox, l, lm, rm, r, i16(Y + 168), i16(Y + 184), i16(Y + 255), i16(Y + 256));
    reg_nine(set, kBoxC, l, lm, rm, r, i16(Y + 296), i16(Y + 312), i16(Y + 335), i16(Y + 336));
  }
  if (layer & 2) view_2d.put_line(i16(X + 128), i16(Y + 280), i16(X + 600), i16(Y + 280), kRegWhite, kRegWhite);
  if ((layer & 4) && def) {
    const CookContDef& d = *def;
    Font2D& f12 = font_verdana_12;
    f12.put(i16(X + 16), i16(Y + 322), current_city_name(), kRegWhite);
    font_verdana_12_bold.put(i16(X + 16), i16(Y + 308), step_text(8), kRegBlack);
    font_verdana_12_bold.put(i16(X + 16), i16(Y + 337), step_text(9), kRegBlack);
    // The card names the cash of the first prize; a contest without prizes shows a formatted zero
    // instead of reading an empty list.
    const double cash = d.prize_count() > 0 ? d.prizes[0].cash : 0.0;
    f12.put(i16(X + 16), i16(Y + 352), misc.format_real(cash, 2), kRegWhite);
    f12.put_right(i16(X + 350), i16(Y + 366), step_text(19), kRegBlack);

    font_verdana_12_bold.put_centre(i16(X + 130), i16(Y + 56), i16(X + 598), i16(Y + 71), step_text(10), kRegWhite);
    const i16 line = i16(f12.line_height + 2);
    i16 y = i16(Y + 72);
    // Writes one label and value pair and moves y down a line. y is captured by reference, so a
    // row that is left out takes up no space and the next one closes up. Labels end at X + 278 and
    // values begin at X + 283.
    auto row = [&](const char* label, const char* value) {
      f12.put_right(i16(X + 278), y, label, kRegBlack);
      font_verdana_12_bold.put(i16(X + 283), y, value, kRegBlack);
      y = i16(y + line);
    };
    row(step_text(11), step_text(1, i32(d.max_team_size)));
    row(step_text(12), step_text(2, i32(d.round_count())));
    std::vector<std::string> classes, ingreds;
    round_lists(d, classes, ingreds);
    // An empty list means there is nothing to say: several classes or none here, no known
    // ingredient in the next line.
    if (!classes.empty()) row(step_text(13), join(classes, ", ", 500).c_str());
    if (!ingreds.empty()) row(step_text(14), join(ingreds, ", ", 500).c_str());

    font_verdana_12_bold.put_centre(i16(X + 130), i16(Y + 168), i16(X + 598), i16(Y + 183), step_text(20), kRegWhite);
    y = i16(Y + 184);
    for (i32 i = 0; i < d.round_count(); ++i) {
      const CookContRound& r = d.rounds[size_t(i)];
      f12.put_right(i16(X + 278), y, step_text(16, i + 1), kRegBlack);
      std::string text;
      // A round that fixes a recipe shows its name, whatever class and type it carries. Otherwise
      // a round without class and type gets one general text, and the remaining rounds have theirs
      // put together from class and type.
      if (recipe_res.has_id(r.recipe)) {
        text = recipe_res[r.recipe].display_name;
        // The recipe's help area is not set while the refusal box lies over the panel.
        if (!refused)
          help.set_help_text(i16(X + 283), y, i16(X + 598), i16(y + line), txt_help2.get_text("CCSTEP1", 1),
                             text.c_str());
      } else if (!r.recipe_class && !r.recipe_type) {
        text = step_text(34);
      } else {
        // Types 2, 3 and 5 take the plural wording, and the flag picks the matching form of every
        // part. Type 2 with a valid class gives entry 32 with 1, then adjective_b, then
        // short_name. Type 0 with a valid class gives entry 32 with 0, then adjective_a, then
        // entry 33 in place of the type.
        const i32 plural = r.recipe_type == 2 || r.recipe_type == 3 || r.recipe_type == 5 ? 1 : 0;
        text = step_text(32, plural);
        if (r.recipe_class >= 1 && r.recipe_class <= recipe_res.class_table_count()) {
          const auto& c = recipe_res.get_class(r.recipe_class);
          text += std::string(" ") + (plural ? c.adjective_b : c.adjective_a);
        }
        if (r.recipe_type >= 1 && r.recipe_type <= recipe_res.type_table_count()) {
          const auto& t = recipe_res.get_type(r.recipe_type);
          text += std::string(" ") + (plural ? t.short_name : t.name);
        } else {
          text += std::string(" ") + step_text(33);
        }
      }
      font_verdana_12_bold.put_paragraph(i16(X + 283), y, i16(X + 598), i16(y + line), text.c_str(), kRegBlack);
      // y moves by exactly one line per round, however long the text was.
      y = i16(y + line);
    }
    font_verdana_12_bold.put_centre(i16(X + 130), i16(Y + 296), i16(X + 598), i16(Y + 311), step_text(18), kRegWhite);
    f12.put_paragraph_vcentre(i16(X + 130), i16(Y + 312), i16(X + 598), i16(Y + 342), step_text(3, d.reg_fee),
                              kRegBlack);
  }
  // Both steps share this button, so its place and tooltip are set again on every draw: here it
  // starts at X + 488, in step 2 at X + 360.
  join_button.set_rect(i16(X + 488), i16(Y + 360), i16(X + 608), i16(Y + 385));
  join_button.paint(layer);
  join_button.set_tooltip("CCS1Join");
}

// Repeats the contest's conditions in a narrow column from X + 16 to X + 115 and adds the hints
// for choosing chefs. As in step 1, the texts need def and the button does not.
void CCRegIn::draw_step2(u8 layer) {
  const i16 X = origin_x(), Y = origin_y();
  if ((layer & 4) && def) {
    const CookContDef& d = *def;
    font_verdana_12_bold.put(i16(X + 16), i16(Y + 48), step_text(10), kRegBlack);
    font_verdana_10.put(i16(X + 16), i16(Y + 69), step_text(11), kRegBlack);
    font_verdana_10_bold.put(i16(X + 16), i16(Y + 82), step_text(1, i32(d.max_team_size)), kRegWhite);
    font_verdana_10.put(i16(X + 16), i16(Y + 108), step_text(12), kRegBlack);
    font_verdana_10_bold.put(i16(X + 16), i16(Y + 122), step_text(2, i32(d.round_count())), kRegWhite);
    std::vector<std::string> classes, ingreds;
    round_lists(d, classes, ingreds);
    if (!classes.empty()) {
      font_verdana_10.put(i16(X + 16), i16(Y + 149), step_text(13), kRegBlack);
      // round_lists hands over at most one class, so the separator matters just for the
      // ingredients below, which go one to a line.
      font_verdana_10_bold.put_paragraph(i16(X + 16), i16(Y + 162), i16(X + 115), i16(Y + 187),
                                         join(classes, ",\n", 500).c_str(), kRegWhite);
    }
    if (!ingreds.empty()) {
      font_verdana_10.put(i16(X + 16), i16(Y + 189), step_text(21), kRegBlack);
      font_verdana_10_bold.put_paragraph(i16(X + 16), i16(Y + 202), i16(X + 115), i16(Y + 227),
                                         join(ingreds, ",\n", 500).c_str(), kRegWhite);
    }
    if (chef_count() > 1)
      font_verdana_12_bold_outline.put_paragraph(i16(X + 128), i16(Y + 50), i16(X + 598), i16(Y + 85), step_text(22),
                                                 kRegWhite);
    std::string name;
    // chef_message returns the number of the text to show, with 0 for none, and fills in the name
    // that goes into it.
    if (const i32 message = chef_message(&name))
      font_verdana_12.put_paragraph_vcentre(i16(X + 10), i16(Y + 350), i16(X + 350), i16(Y + 392),
                                            step_text(message, name.c_str()), kRegBlack);
  }
  join_button.set_rect(i16(X + 360), i16(Y + 360), i16(X + 480), i16(Y + 385));
  join_button.paint(layer);
  help.set_help_code(chef_view_rect[0], chef_view_rect[1], chef_view_rect[2], chef_view_rect[3], "CCS2ViCh");
  join_button.set_tooltip("CCS2JOIN");
  // The count comes from the contest and not from the panel. Without a contest the wording for a
  // single chef is used.
  const bool several = cook_cont && cook_cont->chef_count() > 1;
  drop_button.set_tooltip(several ? "CCS2DRO2" : "CCS2DRO1");
  enter_button.set_tooltip(several ? "CCS2ENT2" : "CCS2ENT1");
}

// Paints a box button from its rectangle, tag and state. The right and bottom border pieces are
// placed 8 pixels inside the far edges: with bx1 100 and bx2 220 the middle stretches from 108 to
// 211 and the right pieces stand at 212.
bool CCRegIn::paint_box_button(Button2D* b, u8 layer) {
  if (!b || !b->visible) return false;
  const BmpRes* set = &cook_cont_step1_res;
  const i16 bx1 = b->x1, by1 = b->y1, bx2 = b->x2, by2 = b->y2;
  const bool over = mouse.in_area(bx1, by1, bx2, by2) != 0;
  if (layer & 1) {
    static constexpr const char* kInbox[9] = {"inboxTL",  "inboxt1p", "inboxTR",  "inboxl1p", "inbox1pi",
                                              "inboxr1p", "inboxBL",  "inboxb1p", "inboxBR"};
    reg_nine(set, kInbox, bx1, i16(bx1 + 8), i16(bx2 - 9), i16(bx2 - 8), by1, i16(by1 + 8), i16(by2 - 9), i16(by2 - 8));
    // Tags 0 and 3 carry the confirm icon, other tags the cancel icon. The last letter gives the
    // state, and pushed wins over hovered: a pressed tag 0 under the mouse shows confirmD.
    std::string icon = b->tag == 0 || b->tag == 3 ? "confirm" : "cancel";
    icon += b->pushed ? "D" : over ? "H" : "U";
    reg_put(i16(bx1 + 98), i16(by1 + 6), icon.c_str(), set);
  }
  if (layer & 4) {
    const CCRegIn& panel = cook_cont_reg_panel;
    // Tag 0 keeps entry 5. Tag 2 changes its label with the number of chefs: entry 6 below two,
    // entry 28 from two on.
    i32 entry = 5;
    if (b->tag == 1) entry = 6;
    if (b->tag == 2) entry = panel.chef_count() < 2 ? 6 : 28;
    if (b->tag == 3) entry = 25;
    // The label drops by one pixel under the mouse; the icon shows the same state through its
    // letter.
    const i16 dy = over ? 1 : 0;
    font_verdana_12.put_centre(i16(bx1 + 3), i16(by1 + 6 + dy), i16(bx1 + 93),
                               i16(by1 + 6 + dy + font_verdana_12.line_height), step_text(entry), kRegWhite);
  }
  return true;
}

// ---- the refusal box ----

CCRegInRefusal CCRegIn::refusal_texts() {
  // Every slot stands for one fixed reason, and an empty slot means that this reason does not
  // apply. draw_refusal skips the empty ones, so the slots must not be moved up to fill gaps.
  CCRegInRefusal out;
  const CookContDef* d = def;
  const char* name = contest_name(d);
  const size_t room = CCRegInRefusal::kParagraphRoom, list_room = CCRegInRefusal::kListRoom;
  // Every paragraph passes through this cut, so none is longer than kParagraphRoom bytes.
  auto cut = [room](std::string s) {
    if (s.size() > room) s.resize(room);
    return s;
  };
  // The opening paragraph does not depend on the definition; without one it is the whole message.
  // Its two line breaks are part of the measured text and set it apart from the reasons.
  out.paragraphs[0] = cut(std::string(step_text(36, name)) + " " + step_text(41) + "\n\n");
  if (!d) return out;
  if (d->grade == 2) {
    bool all = true;
    for (const char* award : kRegMasterAwards) all = all && award_array.has(award);
    if (!all) out.paragraphs[1] = cut(step_text(44));
  }
  // The player's company is group 1. If that group is missing or is no player group, player stays
  // null and every ingredient below counts as unknown.
  Group* g = group_array.size() >= 1 ? group_array[1] : nullptr;
  PlayerGroup* player = g ? g->as_player_group() : nullptr;
  // Cash equal to the fee is enough, and a missing company counts as unable to pay.
  if (!g || g->get_cash() < d->reg_fee) out.paragraphs[2] = cut(step_text(37, name));
  std::vector<std::string> recipes, ingreds;
  bool short_of = false;
  // Rounds are taken last to first, so the lists name the last round's recipe first. A round
  // without a fixed recipe is passed over and asks for no ingredients here.
  for (i32 r = d->round_count() - 1; r >= 0; --r) {
    const CookContRound& round = d->rounds[size_t(r)];
    if (!recipe_res.has_id(round.recipe)) continue;
    if (!recipe_array.find_by_res_id(round.recipe)) recipes.push_back(recipe_res[round.recipe].display_name);
    i32 known = 0;
    for (auto it = round.ingreds.rbegin(); it != round.ingreds.rend(); ++it) {
      if (player && player->is_ingredient_known(*it))
        ++known;
      else if (ingred_res.has_id(*it))
        ingreds.push_back(ingred_res[*it].name);
    }
    // One round below its minimum is enough to raise the reason. With four ingredients, three
    // known and a minimum of 3 the round passes; with a minimum of 4 it falls short. The unknown
    // names are gathered along the way and used once some round falls short.
    if (known < round.min_ingreds) short_of = true;
  }
  if (!recipes.empty()) out.paragraphs[3] = cut(step_text(38, join(recipes, ", ", list_room).c_str()));
  if (short_of) out.paragraphs[4] = cut(step_text(39, join(ingreds, ", ", list_room).c_str()));
  i32 need = 0, have = 0;
  bool qualified = false;
  // One chef who meets every requirement settles it, so the search stops there. Otherwise need and
  // have hold the first failed requirement of the last chef examined. Without any chef they stay 0
  // and the reason is still given.
  for (i32 i = chef_count(); i >= 1 && !qualified; --i) {
    UnitChef* c = get_chef(i);
    if (!c) continue;
    qualified = true;
    for (const CookContSkillReq& req : d->skill_reqs) {
      float value = 0;
      // For a fixed recipe the better of two values counts: the chef's own entry for it, or 0 when
      // there is none, and the skill that follows from the recipe's type.
      if (recipe_res.has_id(req.recipe)) {
        const i32 at = c->find_skill_entry(req.recipe);
        const ChefSpecialty* s = at ? c->get_skill_entry(at) : nullptr;
        float by_type = 0;
        c->get_order_type_skill(req.recipe, by_type);
        value = std::max(s ? s->skill : 0.0f, by_type);
      } else {
        c->get_type_skill(req.recipe_class, req.recipe_type, value);
      }
      // The skill is cut to a whole number before the comparison, so 59.9 counts as 59 and fails a
      // level of 60. The same cut value is shown to the player.
      if (i32(value) < req.level) {
        need = req.level, have = i32(value);
        qualified = false;
        break;
      }
    }
  }
  if (!qualified) out.paragraphs[5] = cut(step_text(40, name, need, have));
  return out;
}

// The texts are measured first, because the box is sized and centred from their total height, and
// painted afterwards. This runs on every layer, so each pass arrives at the same positions.
void CCRegIn::draw_refusal(u8 layer) {
  if (!is_visible() || !refused) return;
  const CCRegInRefusal texts = refusal_texts();
  Font2D& f = font_verdana_12;
  i32 heights[6] = {}, total = 0;
  for (i32 i = 0; i < 6; ++i) {
    if (texts.paragraphs[i].empty()) continue;
    // wrapped_height takes no text of its own, so the wrapped measuring has to come directly
    // before it.
    f.text_width(texts.paragraphs[i].c_str(), -1, kRefusalWrap);
    heights[i] = f.wrapped_height(2);
    total += heights[i];
  }
  // The extra 80 pixels leave 20 above the texts and 60 below for the button strip. With texts 120
  // high on a screen 768 high, the box is 200 high and runs from 284 to 484.
  const i16 bx1 = i16((screen_layout.width - kRefusalWidth) / 2), by1 = i16((screen_layout.height - (total + 80)) / 2);
  const i16 bx2 = i16(bx1 + kRefusalWidth), by2 = i16(by1 + total + 80);
  const BmpRes* set = step_set;
  // The box is a drawer of its own, over the panel's texts.
  const DrawingOwner owner(&refused);
  if (layer & 1) {
    keep_drawn_box(bx1, by1, bx2, by2);
    // The upper frame ends 50 pixels above the bottom; the six panel pieces below it form the
    // button strip in two rows of three.
    view_2d.put_frame(bx1, by1, bx2, i16(by2 - 50), "top", set, kRegWhite);
    reg_put(bx1, i16(by2 - 49), "panel_10", set, -1, i16(by2 - 24));
    reg_put(i16(bx1 + 16), i16(by2 - 49), "panel_11", set, i16(bx2 - 24), i16(by2 - 24));
    reg_put(i16(bx2 - 23), i16(by2 - 49), "panel_12", set, -1, i16(by2 - 24));
    reg_put(bx1, i16(by2 - 24), "panel_13", set);
    reg_put(i16(bx1 + 16), i16(by2 - 24), "panel_14", set, i16(bx2 - 24), -1);
    reg_put(i16(bx2 - 23), i16(by2 - 24), "panel_15", set);
  }
  if (layer & 4)
    f.put_paragraph(i16(bx1 + 20), i16(by1 + 20), i16(bx2 - 20), i16(by1 + 20 + heights[0]),
                    texts.paragraphs[0].c_str(), kRegBlack);
  // y is worked out outside the layer tests, so the marks of layer 1 and the texts of layer 4 stay
  // on the same lines.
  i16 y = i16(by1 + 20 + heights[0]);
  for (i32 i = 1; i < 6; ++i) {
    if (texts.paragraphs[i].empty()) continue;
    if (layer & 1) reg_put(i16(bx1 + 20), i16(y + 3), "light_y", set);
    if (layer & 4)
      f.put_paragraph(i16(bx1 + 35), y, i16(bx2 - 20), i16(y + heights[i]), texts.paragraphs[i].c_str(), kRegBlack);
    y = i16(y + heights[i]);
  }
  // The button hangs on the lower right corner, which moves with the height of the texts, so it is
  // placed again on every draw.
  ok_button.set_rect(i16(bx2 - 45), i16(by2 - 45), -1, -1);
  ok_button.paint(layer);
}
