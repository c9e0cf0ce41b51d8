// One sandbox day on the demo city through the shell's frame update and the
// city view's processing, from the street to the day's books: what the day
// shows is observed after each frame without touching it, then checked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/sys.h"
#include "core/misc.h"
#include "mesh/actor.h"
#include "platform/math/mtk.h"
#include "game/game_clock.h"
#include "game/tables/game_play_res.h"
#include "game/tables/item_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/staff_attrib.h"
#include "support/demo_city.h"
#include "support/demo_day.h"
#include "support/demo_day_suite.h"
#include "support/test_support.h"
#include "support/world_checksum.h"
#include "view/base_view.h"
#include "view/city_view.h"
#include "world/firm/firm.h"
#include "world/firm/firm_finance.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"
#include "world/firm/item_array.h"
#include "world/firm/item_seat.h"
#include "world/food/food_order.h"
#include "world/food/recipe_array.h"
#include "world/staff/unit_staff.h"
#include "world/traffic/visitor.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_captain.h"
#include "world/unit/unit_chef.h"
#include "world/unit/unit_customer.h"

namespace {

using kvtest::DemoDay;

// The books' test wants a dish served through the lift: a day brings only
// a few upstairs guests, and on some seeds none of their dishes arrives
// before they give up (on none since the hall staff stay out of the walled
// rooms; seeds 1-16 were tried).
constexpr u32 kSeed = 2010;
constexpr u32 kOtherSeed = 77;
// Frames enough for two days at the demo's pace; a day that does not end
// within them is itself a failure.
constexpr i32 kMaxFrames = 60000;
constexpr double kStuckMinutes = 60;
constexpr i32 kOrderGreeted = 55;

// One visit of one customer unit.
struct GuestLog {
  u16 unit = 0;
  double entered = 0, last_seen = 0;
  bool gone = false, greeted = false, ordered = false, attended = false, taken_by_captain = false;
  i32 seated_storey = 0;
  i32 state = 0;
  float bill = -1;       // at payment
  float bill_stamp = 0;  // the bill-brought stamp as it came in
};

// One food order from its placing on.
struct OrderLog {
  i32 record = 0;
  float ordered_at = 0;
  u16 customer = 0;
  u32 state = 0;
  double state_since = 0;
  bool cooked = false, in_lift = false, taken_out = false, served = false, cancelled = false;
  bool cooked_by_chef = false, served_by_waiter = false, self_served = false, by_porter = false;
  u16 carrier = 0;  // the waiter who last held it
};

// The staff unit's current task state and when it began.
struct StaffLog {
  u32 task = 0;
  i32 state = 0;
  double since = 0;
  float wage_stamp = -1;
  i32 wage_updates = 0;
  i32 salary = 0;
  bool master = false;
};

class DayLog {
 public:
  void begin(const DemoDay& day) {
    for (u16 u : day.hired) staff_[u];
    staff_[day.player_chef];
    for (auto& [unit, s] : staff_) {
      const UnitStaff* m = unit_array[unit] ? unit_array[unit]->as_staff() : nullptr;
      if (!m) continue;
      s.wage_stamp = m->staff.last_update_minute;
      s.salary = m->staff.salary;
      s.master = unit == day.player_chef;
    }
  }

  void observe(const DemoDay& day) {
    const double now = day.game_minutes();
    const Firm& pot = *day.pot;
    std::set<u16> attended;
    for (i32 i = 1; i <= pot.unit_count(); ++i) {
      Unit* u = unit_array[pot.get_unit(i)];
      if (u && u->as_captain() && u->f.partner) attended.insert(u->f.partner);
    }
    for (i32 i = 1; i <= pot.unit_count(); ++i) {
      const u16 unit = pot.get_unit(i);
      Unit* u = unit_array[unit];
      if (!u) continue;
      check_on_storey(*u, now);
      if (UnitCustomer* c = u->as_customer())
        observe_guest(*c, unit, now, attended);
      else
        observe_staff(day, *u, unit, now);
    }
    for (auto& [unit, g] : guests_)
      if (!g.gone && g.last_seen < now) g.gone = true;
    observe_orders(day, now);
    for (i32 i = 1; i <= pot.get_opinion_count(); ++i) opinions_.insert(pot.get_opinion_recno(i));
  }

  // The staff's task and state at the hour, one line a unit.
  void hour(const DemoDay& day) {
    char line[160];
    std::snprintf(line, sizeof line, "%02d:00", i32(game_clock.minute / 60));
    std::string text = line;
    for (const auto& [unit, s] : staff_) {
      const Unit* u = unit_array[unit];
      if (!u) continue;
      std::snprintf(line, sizeof line, "  %d(type %d) %u/%d", unit, u->f.unit_type, u->f.task.task, u->f.task.state);
      text += line;
    }
    hours_.push_back(text);
    (void)day;
  }

  std::string summary() const {
    i32 greeted = 0, seated = 0, ordered = 0, paid = 0, upstairs = 0;
    for (const GuestLog& g : visits()) {
      greeted += g.greeted, seated += g.seated_storey > 0, ordered += g.ordered, paid += g.bill > 0;
      upstairs += g.seated_storey == 2;
    }
    i32 cooked = 0, lift = 0, out = 0, served = 0, cancelled = 0;
    for (const OrderLog& o : orders_)
      cooked += o.cooked, lift += o.in_lift, out += o.taken_out, served += o.served, cancelled += o.cancelled;
    char text[512];
    std::snprintf(text, sizeof text,
                  "customers %zu (greeted %d, seated %d, %d of them upstairs, ordered %d, paid %d, gone %d); "
                  "orders %zu (cooked %d, into the lift %d, taken out %d, served %d, cancelled %d); opinions %zu; "
                  "bills %.2f",
                  visits().size(), greeted, seated, upstairs, ordered, paid, gone_count(), orders_.size(), cooked, lift,
                  out, served, cancelled, opinions_.size(), bills());
    std::string s = text;
    for (const std::string& h : hours_) s += "\n" + h;
    for (const std::string& f : faults_) s += "\n" + f;
    return s;
  }

  const std::vector<GuestLog>& visits() const { return done_guests_; }
  void close_visits() {
    for (auto& [unit, g] : guests_) done_guests_.push_back(g);
    guests_.clear();
  }
  const std::vector<OrderLog>& orders() const { return orders_; }
  const std::map<u16, StaffLog>& staff() const { return staff_; }
  const std::vector<std::string>& faults() const { return faults_; }
  size_t opinions() const { return opinions_.size(); }
  double bills() const {
    double sum = 0;
    for (const GuestLog& g : done_guests_) sum += g.bill > 0 ? g.bill : 0;
    return sum;
  }
  i32 gone_count() const {
    i32 n = 0;
    for (const GuestLog& g : done_guests_) n += g.gone;
    return n;
  }

 private:
  void fault(const std::string& what) {
    if (faults_.size() < 20) faults_.push_back(what);
  }

  void check_on_storey(const Unit& u, double now) {
    const Floor* fl = floor_array[u.f.floor];
    const bool held = u.f.flags & Unit::kHoldsCells;
    if (fl && (!held ||
               (u.cell_x() >= 0 && u.cell_y() >= 0 && u.cell_x() <= fl->width() - 2 && u.cell_y() <= fl->height() - 2)))
      return;
    char text[128];
    std::snprintf(text, sizeof text, "minute %.0f: unit %d (type %d) stands at %d,%d outside storey %d", now,
                  u.f.record_no, u.f.unit_type, u.cell_x(), u.cell_y(), u.f.floor);
    fault(text);
  }

  void observe_guest(UnitCustomer& c, u16 unit, double now, const std::set<u16>& attended) {
    auto [it, fresh] = guests_.try_emplace(unit);
    GuestLog& g = it->second;
    if (!fresh && g.gone) {  // the record of a guest who has gone, taken again
      done_guests_.push_back(g);
      g = GuestLog{};
      fresh = true;
    }
    if (fresh) g.unit = unit, g.entered = now;
    g.last_seen = now;
    if (c.f.cur_order.order == kOrderGreeted) g.greeted = true;
    const i32 state = c.f.task.task == UnitCustomer::kTaskHaveMeal ? i32(c.f.task.state) : g.state;
    if (state == 8 && (c.f.flags & Unit::kSeated) && !g.seated_storey)
      if (const Floor* fl = c.get_floor()) g.seated_storey = fl->floor_no;
    // The order is taken by the captain, for the guest or for its party.
    if (attended.count(unit)) g.attended = true;
    if (g.state == 8 && state == 9) g.taken_by_captain = g.attended || party_attended(c);
    if (state == 9) g.ordered = true;
    g.state = state;
    // Brought the bill, the guest pays it at once and stands up.
    const float brought = c.head.stamps[UnitCustomer::kBillBrought];
    if (fresh) g.bill_stamp = brought;
    if (g.bill < 0 && brought != g.bill_stamp && (state >= 14 || c.f.task.task != UnitCustomer::kTaskHaveMeal))
      g.bill = c.tail.bill;
  }

  bool party_attended(const UnitCustomer& c) const {
    const Visitor* v = visitor_array[i32(c.visitor_recno())];
    const Visitor* leader = v ? v->get_party_leader() : nullptr;
    const VisitorParty* p = leader ? leader->party : nullptr;
    for (u32 m = 0; p && m < p->member_count; ++m)
      if (const Visitor* mv = visitor_array[i32(p->members[m].visitor)]; mv && mv->f.unit)
        if (auto it = guests_.find(mv->f.unit); it != guests_.end() && it->second.attended) return true;
    return false;
  }

  void observe_staff(const DemoDay& day, Unit& u, u16 unit, double now) {
    StaffLog& s = staff_[unit];
    if (s.task != u.f.task.task || s.state != u.f.task.state) {
      s.task = u.f.task.task, s.state = u.f.task.state, s.since = now;
    } else if (now - s.since > kStuckMinutes && (u.as_chef() || u.as_server() || u.as_porter()) &&
               order_waiting(day, u, s.since)) {
      char text[160];
      std::snprintf(text, sizeof text, "minute %.0f: unit %d (type %d) kept task %u state %d since minute %.0f", now,
                    unit, u.f.unit_type, s.task, s.state, s.since);
      fault(text);
      s.since = now;
    }
    if (const UnitStaff* m = u.as_staff(); m && m->staff.last_update_minute != s.wage_stamp) {
      s.wage_stamp = m->staff.last_update_minute;
      ++s.wage_updates;
    }
  }

  // An order the unit could take has waited since before `since`: a chef's
  // order not yet taken up, a cooked dish for the waiter or the porter.
  bool order_waiting(const DemoDay& day, Unit& u, double since) const {
    for (const OrderLog& o : orders_) {
      const FoodOrder* live = food_order_array[o.record];
      if (!live || live->ordered_at != o.ordered_at || o.state_since > since) continue;
      if (u.as_chef() && o.state == 0 && u.as_chef()->can_take_food_order(o.record, false)) return true;
      if (!u.as_chef() && o.state == 2 && live->firm == day.pot_occupier) return true;
    }
    return false;
  }

  void observe_orders(const DemoDay& day, double now) {
    const Firm& pot = *day.pot;
    for (i32 i = 1; i <= pot.get_food_order_count(); ++i) {
      const i32 n = pot.get_food_order(i);
      const FoodOrder* o = food_order_array[n];
      if (!o) continue;
      auto it = std::find_if(orders_.begin(), orders_.end(),
                             [&](const OrderLog& l) { return l.record == n && l.ordered_at == o->ordered_at; });
      if (it == orders_.end()) {
        orders_.push_back({n, o->ordered_at, o->customer, o->state, now});
        it = orders_.end() - 1;
      }
      OrderLog& l = *it;
      if (l.state != o->state) l.state = o->state, l.state_since = now;
      if (o->state == 2) l.cooked = true;
      if (o->food_lift) l.in_lift = true;
      if (o->porter && unit_array[o->porter] && unit_array[o->porter]->as_porter()) l.by_porter = true;
      if (o->waiter) l.carrier = o->waiter;
      if (l.in_lift && o->state == 3 && o->waiter) l.taken_out = true;
      if (o->state == 6) l.cancelled = true;
      if (o->state == 4 && !l.served) {
        l.served = true;
        l.cooked_by_chef = o->chef && unit_array[o->chef] && unit_array[o->chef]->as_chef();
        l.served_by_waiter = l.carrier && unit_array[l.carrier] && unit_array[l.carrier]->as_server();
        l.self_served = !l.carrier && o->unit_flag;
      }
    }
  }

  std::map<u16, GuestLog> guests_;
  std::vector<GuestLog> done_guests_;
  std::vector<OrderLog> orders_;
  std::map<u16, StaffLog> staff_;
  std::set<u32> opinions_;
  std::vector<std::string> hours_, faults_;
};

class DemoDayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!kvtest::enter_demo_day_suite("demo_day")) return;
    entered_ = true;
  }
  static void TearDownTestSuite() {
    if (!entered_) return;
    EXPECT_TRUE(kvtest::leave_demo_day_suite());
    entered_ = false;
  }
  void SetUp() override {
    if (!entered_) GTEST_SKIP() << "no demo data: make data";
    ASSERT_TRUE(DemoDay::is_up()) << DemoDay::bring_up_error;
  }
  void TearDown() override {
    if (entered_) day.stop();
  }

  // The day with the log observing every frame; the checksum at each hour
  // and at the end into `sums` when given.
  void run_day(u32 seed, DayLog* log, std::vector<kvtest::WorldChecksum>* sums,
               const std::function<void()>& started = {}, u32 frame_ms = DemoDay::kFrameMs) {
    ASSERT_TRUE(day.start(seed)) << day.error;
    if (started) started();
    if (log) log->begin(day);
    i32 hour = i32(game_clock.minute / 60);
    while (!day.over() && day.frames < kMaxFrames) {
      day.frame(frame_ms);
      if (log) log->observe(day);
      if (const i32 h = i32(game_clock.minute / 60); h != hour) {
        hour = h;
        if (log) log->hour(day);
        if (sums) sums->push_back(kvtest::world_checksum());
      }
    }
    if (sums) sums->push_back(kvtest::world_checksum());
    if (log) log->close_visits();
    ASSERT_TRUE(day.over()) << "the day did not end within " << kMaxFrames << " frames";
  }

  static inline bool entered_ = false;
  DemoDay day;
};

float revenue_of(const float (&totals)[kFinanceCategories]) { return totals[FIN_REVENUE]; }

TEST_F(DemoDayTest, DemoDayFromTheStreetToTheDaysBooks) {
  DayLog log;
  float before[3] = {}, wages_before = 0;
  Group* company = nullptr;
  Franchise* chain = nullptr;
  run_day(kSeed, &log, nullptr, [&] {
    company = day.pot->player_group(), chain = day.pot->franchise();
    ASSERT_TRUE(company && chain);
    before[0] = revenue_of(day.pot->month_totals), before[1] = revenue_of(company->month_totals);
    before[2] = revenue_of(chain->month_totals), wages_before = day.pot->month_totals[FIN_WAGES];
  });
  ASSERT_FALSE(HasFatalFailure());
  SCOPED_TRACE(log.summary());
  const Firm& pot = *day.pot;

  // 1. Served, cooked, carried, greeted, opinions; the close clears them.
  i32 served = 0, by_waiter = 0, through_lift = 0, greeted = 0;
  for (const OrderLog& o : log.orders()) {
    if (!o.served) continue;
    ++served;
    by_waiter += o.served_by_waiter;
    EXPECT_TRUE(o.cooked_by_chef) << "order " << o.record << " of minute " << o.ordered_at;
    // A guest's later courses of a kind a waiter has served it come to its
    // place by themselves (the order's fast-service flag).
    EXPECT_TRUE(o.served_by_waiter || o.self_served) << "order " << o.record << " of minute " << o.ordered_at;
    through_lift += o.by_porter && o.in_lift && o.taken_out;
  }
  i32 upstairs = 0;
  for (const GuestLog& g : log.visits()) {
    greeted += g.greeted;
    upstairs += g.seated_storey == 2;
    if (g.ordered) {
      EXPECT_TRUE(g.taken_by_captain) << "customer unit " << g.unit << " of minute " << g.entered;
    }
  }
  // The demo's demand brings a day's worth of guests, some of them to the
  // upper storey, which the kitchen reaches only through the lift.
  EXPECT_GE(log.visits().size(), 10u);
  EXPECT_GT(upstairs, 0);
  EXPECT_GT(served, 0);
  EXPECT_GT(by_waiter, 0);
  EXPECT_GT(through_lift, 0);
  EXPECT_GT(greeted, 0);
  EXPECT_GT(log.opinions(), 0u);
  EXPECT_EQ(pot.get_opinion_count(), 0);
  EXPECT_EQ(pot.complaints, 0.0f);

  // 2. The day's sales are the bills paid, in the company's and the
  // franchise's books too; the wages are the staff's wage updates.
  const double bills = log.bills();
  EXPECT_GT(bills, 0);
  EXPECT_NEAR(revenue_of(pot.month_totals) - before[0], bills, 0.005);
  EXPECT_NEAR(revenue_of(company->month_totals) - before[1], bills, 0.005);
  EXPECT_NEAR(revenue_of(chain->month_totals) - before[2], bills, 0.005);
  double wages = 0;
  for (const auto& [unit, s] : log.staff())
    if (!s.master && s.salary > 0) wages += double(s.salary) * staff_attrib.usprmoin / 60 / 11 * s.wage_updates;
  EXPECT_GT(wages, 0);
  EXPECT_NEAR(pot.month_totals[FIN_WAGES] - wages_before, wages, 0.01);
  EXPECT_NEAR(company->month_totals[FIN_WAGES], pot.month_totals[FIN_WAGES], 0.01);
  EXPECT_NEAR(chain->month_totals[FIN_WAGES], pot.month_totals[FIN_WAGES], 0.01);

  // 3. Nobody stuck: every guest has gone, no order is left cooked or
  // carried, no unit off its storey, no staff state held while work waits.
  EXPECT_EQ(log.gone_count(), i32(log.visits().size()));
  const float kick = float(gameplay_real(game_play_res.value("OPHOUR", "KickCusT")));
  for (const GuestLog& g : log.visits())
    EXPECT_LE(g.last_seen, double(pot.close_time) + kick + 1) << "customer unit " << g.unit;
  for (i32 i = 1; i <= pot.unit_count(); ++i)
    EXPECT_EQ(UnitCustomer::of(pot.get_unit(i)), nullptr) << "unit " << pot.get_unit(i) << " still inside";
  for (i32 i = 1; i <= pot.get_food_order_count(); ++i)
    if (const FoodOrder* o = food_order_array[pot.get_food_order(i)]) {
      EXPECT_TRUE(o->state != 2 && o->state != 3) << "order " << pot.get_food_order(i) << " left in state " << o->state;
    }
  EXPECT_TRUE(log.faults().empty());
}

// The served dishes of the storey of the first one served: with that
// storey shown and the next frame drawn, each stands at its place on the
// table under it, drawn with its recipe's model for the stage it is eaten
// to. (One drawn frame only: with the view drawn the street's emitters are
// in sight and the frames that follow are far slower.)
TEST_F(DemoDayTest, DemoDayAServedDishStandsOnItsTableInTheStoreyView) {
  ASSERT_TRUE(day.start(kSeed)) << day.error;
  const auto served_dishes = [&](i32 storey_recno) {
    std::vector<std::pair<i32, const FoodOrder*>> out;
    for (i32 i = 1; i <= day.pot->get_food_order_count(); ++i) {
      const FoodOrder* o = food_order_array[day.pot->get_food_order(i)];
      if (!o || o->state != 4 || !o->has_dish()) continue;
      Item* place = item_array[i32(o->dining_place)];
      ItemDChair* chair = place ? place->as_dining_chair() : nullptr;
      const Item* dish = chair ? chair->get_attached_item(ItemDChair::kDish) : nullptr;
      if (dish && (!storey_recno || dish->floor_recno == storey_recno)) out.emplace_back(dish->item_recno, o);
    }
    return out;
  };
  while (served_dishes(0).empty() && !day.over() && day.frames < kMaxFrames) day.frame();
  const auto first = served_dishes(0);
  ASSERT_FALSE(first.empty()) << "no dish served by frame " << day.frames;
  Floor* storey = floor_array[item_array[first[0].first]->floor_recno];
  ASSERT_NE(storey, nullptr);
  // The view's pre-render of a drawn frame gives the storey's items their
  // actors.
  city_view.enter_firm_floor(day.pot_occupier, storey->floor_no);
  sys.draw_frame();
  D3DMATRIX m;
  std::memcpy(&m, storey->world_matrix, sizeof m);
  for (const auto& [dish_recno, o] : served_dishes(storey->floor_recno)) {
    SCOPED_TRACE("order " + std::to_string(o->record) + " at frame " + std::to_string(day.frames));
    const Item& dish = *item_array[dish_recno];
    const Recipe* recipe = recipe_array[o->recipe];
    const DishItemEntry* entry = item_res.find_dish_entry(dish.item_id);
    ASSERT_TRUE(recipe && entry);
    EXPECT_EQ(entry->recipe, recipe->catalogue_id);
    const Actor* a = dish.actor > 0 ? view_actor_list[dish.actor] : nullptr;
    ASSERT_NE(a, nullptr) << "the dish has no actor";
    EXPECT_EQ(a->get_actor_def(), recipe_res[entry->recipe].get_model(entry->variant));
    // At the middle of its cell, at the height of the table top.
    ItemInfo& info = item_res[dish.item_id];
    const i32 dir = dish.direction & 7;
    const Item* table = item_array[storey->get_item2_under(info, dir, dish.x1, dish.y1)];
    ASSERT_NE(table, nullptr) << "nothing under the dish";
    const float top = float(item_res[table->item_id].top_height);
    EXPECT_GT(top, 0);
    D3DVECTOR at{float(dish.x1 * 16 + info.get_width(dir) * 8), float(dish.y1 * 16 + info.get_height(dir) * 8), top};
    point_transform(at, m);
    Vector3 pos;
    a->get_position(pos);
    EXPECT_NEAR(pos.x, at.x, 0.01f);
    EXPECT_NEAR(pos.y, at.y, 0.01f);
    EXPECT_NEAR(pos.z, at.z, 0.01f);
  }
}

TEST_F(DemoDayTest, DemoDaySameSeedSameStateAnotherSeedAnother) {
  std::vector<kvtest::WorldChecksum> first, second, other;
  run_day(kSeed, nullptr, &first);
  day.stop();
  run_day(kSeed, nullptr, &second);
  day.stop();
  run_day(kOtherSeed, nullptr, &other);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(first.size(), second.size());
  for (size_t h = 0; h < first.size(); ++h)
    ASSERT_EQ(first[h].total(), second[h].total())
        << "the runs part by the hour " << h + 1 << " after the start (" << first.size() - 1
        << " hours, then the end), in " << first[h].first_difference(second[h]);
  EXPECT_NE(first.back().total(), other.back().total());
}

// A slower machine's frames are fewer and longer, and the fastest speed
// makes each of them three times as much game time: the restaurant's day
// must come out about the same at speed 12 as at the demo's speed 4, at
// 20 ms and 60 ms frames. Four days each, with the restaurant shown and
// with the player gone out to the street (unseen, it steps a share of its
// units an update). While the units turned, climbed stairs and changed
// orders once a frame, the 60 ms days at speed 12 sold a fifth as many
// meals shown and half as many unseen; while they did so once per 20 ms of
// the frame, speed 12 sold 53-72 % of speed 4's paid visits on these
// seeds (62-71 % over seeds 1-16), and 98-100 % since a slice is also at
// most speed 4's 80 ms of game time (90-103 % over seeds 1-16).
TEST_F(DemoDayTest, DemoDayFasterSpeedsAndLongerFramesServeAboutAsManyGuests) {
  constexpr i16 kTopSpeed = 12;
  struct Case {
    const char* what;
    bool street;  // the player out in the city view's street
  };
  constexpr Case kCases[] = {{"shown", false}, {"left for the street", true}};
  struct Run {
    i16 speed;
    u32 frame_ms;
  };
  // The first is the day the others are held against.
  constexpr Run kRuns[] = {{DemoDay::kSpeed, DemoDay::kFrameMs}, {kTopSpeed, DemoDay::kFrameMs}, {kTopSpeed, 60}};
  constexpr u32 kSeeds[] = {5, 6, 7, 8};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    i32 paid[std::size(kRuns)] = {};
    std::string summaries;
    for (size_t r = 0; r < std::size(kRuns); ++r)
      for (const u32 seed : kSeeds) {
        const Run& run = kRuns[r];
        const std::string what = "speed " + std::to_string(run.speed) + ", " + std::to_string(run.frame_ms) +
                                 " ms, seed " + std::to_string(seed);
        DayLog log;
        run_day(
            seed, &log, nullptr,
            [&] {
              day.reset_frames(run.speed);
              if (c.street) city_view.set_city(day.city);
            },
            run.frame_ms);
        ASSERT_FALSE(HasFatalFailure());
        // Out of sight for more than five game minutes, it runs unwatched.
        EXPECT_EQ(day.pot->sim_mode, c.street ? 2 : 1) << what;
        day.stop();
        for (const GuestLog& g : log.visits()) paid[r] += g.bill > 0;
        summaries += what + ": " + log.summary().substr(0, log.summary().find('\n')) + "\n";
      }
    SCOPED_TRACE(summaries);
    ASSERT_GT(paid[0], 20);
    for (size_t r = 1; r < std::size(kRuns); ++r) {
      SCOPED_TRACE("speed " + std::to_string(kRuns[r].speed) + ", " + std::to_string(kRuns[r].frame_ms) + " ms");
      EXPECT_GE(paid[r] * 4, paid[0] * 3);
      EXPECT_LE(paid[r] * 3, paid[0] * 4);
    }
  }
}

}  // namespace
