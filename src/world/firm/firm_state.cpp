// The restaurant's state block as it is saved, and its saved image.
#include <cstring>

#include "world/firm/firm.h"
#include "world/firm/firm_array.h"

// Each F pairs a byte offset in the saved block with the member stored there. The offsets are
// packed without alignment, so the gap to the next entry is the room a member has: group_recno
// takes the two bytes at 1, and name has the 65 bytes from 27 up to 92. KV_MONTHLY_SERIES_LAYOUT
// gets the base offset 231 and has the bytes up to 6831 for its own entries. Resizing or moving
// one entry shifts those after it, and blocks saved before would then load into the wrong members.
#define KV_FIRM_STATE_LAYOUT(F, Z)     \
  F(0, messages.changed)               \
  F(1, group_recno)                    \
  F(3, franchise_recno)                \
  F(5, firm_storeys)                   \
  F(7, door_item)                      \
  F(11, reserved_11)                   \
  F(19, street_entry_node)             \
  F(23, street_exit_node)              \
  F(27, name)                          \
  F(92, name_id)                       \
  F(94, cuisine_class)                 \
  F(95, market)                        \
  F(96, alcohol_licence)               \
  F(97, firm_kind)                     \
  F(98, open_time)                     \
  F(102, close_time)                   \
  F(106, actual_close_time)            \
  F(110, last_admission_time)          \
  F(114, planned_open_time)            \
  F(118, planned_close_time)           \
  F(122, planned_last_admission)       \
  F(126, founded_day)                  \
  F(130, reserved_130)                 \
  F(131, perfect_visits)               \
  F(133, overall_rating)               \
  F(134, visitors_today)               \
  F(138, demand_general)               \
  F(142, demand_kind)                  \
  F(146, visitor_fraction)             \
  F(150, food_rating_samples)          \
  F(151, food_rating)                  \
  F(155, reserved_155)                 \
  F(156, service_rating)               \
  F(160, comfort_rating)               \
  F(161, decoration_rating)            \
  F(162, entertainment_rating)         \
  F(163, view_rating)                  \
  F(164, performance_rating)           \
  F(165, environment_rating)           \
  F(166, price_level)                  \
  F(168, complaints)                   \
  F(172, satisfaction_samples)         \
  F(173, satisfaction)                 \
  F(177, level_visits)                 \
  F(179, satisfaction_level)           \
  F(181, appeal_bonus)                 \
  F(185, demand_bonus)                 \
  F(189, exclusivity_rating)           \
  F(190, dirty_tableware)              \
  F(192, share_tables)                 \
  F(193, interior_shown)               \
  F(194, interior_left_time)           \
  F(198, sim_mode)                     \
  F(199, unit_cursor)                  \
  F(201, reserved_201)                 \
  F(213, units_per_tick)               \
  F(215, reserved_215)                 \
  F(217, revenue_counter)              \
  F(221, occupancy_samples)            \
  F(225, occupancy_time)               \
  F(229, meal_counter)                 \
  KV_MONTHLY_SERIES_LAYOUT(F, 231)     \
  F(6831, market_share_history)        \
  F(7311, category_history)            \
  F(13551, in_business)                \
  F(13552, lighting_dirty)             \
  F(13553, ambient)                    \
  F(13557, ambient_open)               \
  F(13561, ambient_closed)             \
  F(13565, revenue_history)            \
  F(14045, expense_history)            \
  F(14525, month_totals)               \
  F(14577, year_totals)                \
  F(14629, last_month_totals)          \
  F(14681, last_year_totals)           \
  F(14733, asset_values)               \
  F(14753, recurring_today)            \
  F(14805, recurring_assets_today)     \
  F(14825, reserved_14825)             \
  F(14829, food_menu_recno)            \
  F(14831, appeal_time)                \
  F(14835, demand_time)                \
  F(14839, appeal)                     \
  F(14840, advertising_appeal)         \
  F(14844, chef_appeal)                \
  F(14848, chef_appeal_target)         \
  F(14852, satisfaction_appeal)        \
  F(14856, satisfaction_appeal_target) \
  F(14860, advertising_budget)         \
  F(14864, setting_a)                  \
  F(14865, appeal_change_rate)         \
  F(14869, training_budget)            \
  F(14873, setting_b)                  \
  F(14874, uniforms)                   \
  F(14890, placement_pos)              \
  F(14902, placement_width)            \
  F(14903, placement_height)           \
  F(14904, open_state)                 \
  F(14908, alt_floor_recno)            \
  F(14910, ai_script)                  \
  F(14914, ai_script_applied)          \
  F(14915, performing_group)           \
  F(14917, reserved_14917)
KV_RECORD_DEFINE(FirmState, FirmState::kSize, KV_FIRM_STATE_LAYOUT)

void Firm::write_image(ByteWriter& w) const {
  // The parts carry no tags, so read_image has to take them in this same order: building, state
  // block, seven lists, messages, performing groups, script name.
  Building::write_image(w);
  FirmState::write(w);
  // The array's order is the saved order. A list moved here has to move in read_image too, or its
  // records would load into another list.
  const DynArray* before[] = {&storey_list,     &unit_list,    &room_list,     &food_order_list,
                              &done_order_list, &opinion_list, &food_lift_list};
  for (const DynArray* list : before) list->save(w);
  messages.write_list(w, kMessageStep);
  perform_group_list.save(w);
  // The flag is itself part of the state block written above, so the reader knows from it whether
  // a name follows.
  if (ai_script) {
    // The terminating zero is counted: a three-letter name is stored as the length 4 and four
    // bytes, and an empty one as the length 1.
    const u32 n = u32(std::strlen(ai_script_name)) + 1;
    w.put_u32(n);
    w.put_bytes(ai_script_name, n);
  }
}

// Reads the parts straight into the members and stops at the first that fails. Nothing is rolled
// back, so after false the restaurant is only partly filled.
bool Firm::read_image(ByteReader& r) {
  // A rating, appeal or amount that is no finite number would reach the
  // integer casts of the ratings and the books.
  if (!Building::read_image(r) || !FirmState::read(r) || !FirmState::reals_finite()) return false;
  // A damaged block could hold a name without a terminating zero; ending it here keeps string
  // calls inside the array.
  name[kNameSize - 1] = 0;
  DynArray* before[] = {&storey_list,     &unit_list,    &room_list,     &food_order_list,
                        &done_order_list, &opinion_list, &food_lift_list};
  for (DynArray* list : before)
    if (!load_record_list(r, *list)) return false;
  if (!messages.read_list(r, kMessageStep) || !load_record_list(r, perform_group_list)) return false;
  // Clearing the whole buffer first means a restaurant without a script keeps no earlier name, and
  // a short name has no old bytes behind it.
  std::memset(ai_script_name, 0, sizeof ai_script_name);
  if (ai_script) {
    const u32 n = r.take_u32();
    // The length is checked before the bytes are taken, because text has room for just
    // kMaxScriptName + 1 with the terminator. Zero is refused since the writer counts the
    // terminator, which makes 1 the least.
    if (!r.ok() || n == 0 || n > kMaxScriptName + 1) return false;
    char text[kMaxScriptName + 1] = {};
    // The zero may stand anywhere in the n bytes, not only at the end; it makes sure that
    // set_ai_script gets a terminated string.
    if (!r.take_bytes(text, n) || !std::memchr(text, 0, n)) return false;
    std::memcpy(ai_script_name, text, n);
    // Read again without applying, so the saved figures stay.
    set_ai_script(ai_script_name, false);
  }
  // Comes after the block and the lists, so the saved door_item and storeys are in place by then.
  link_door_to_street();
  // The block has just restored this field. Clearing it means a save made with a group set does
  // not load with it, while perform_group_list stays as read.
  performing_group = 0;
  return true;
}
