#pragma once
// Visitors, global `visitor_array`: every person of a city who may come to
// a restaurant, for as long as the person exists, whether waiting at a
// walker emitter, walking the streets or seated as a customer. Visitors who
// come together share one party record, owned by the leader.
#include <vector>

#include "core/object_array.h"
#include "core/record_layout.h"
#include "platform/bytes.h"
#include "world/city/city_types.h"
#include "world/traffic/traffic_types.h"

struct VisitorParty {
  static constexpr u32 kSize = 27;
  static constexpr i32 kMaxMembers = 4;
  enum Role : u8 { kLeader = 1, kPartner = 2, kSon = 3, kDaughter = 4, kFriend = 7 };
  enum Type : u8 {
    kCouple = 1,
    kTwoFriends = 2,
    kThreeFriends = 3,
    kFourFriends = 4,
    kCoupleChild = 5,
    kCoupleChildren = 6,
    kAdultChild = 7
  };
  struct Member {
    u8 role = 0;
    u32 visitor = 0;
  };

  u32 member_count = 0;
  Member members[kMaxMembers];
  u8 type = 0;
  u16 meal_counter = 0;

  // False for a full party.
  bool append(u8 role, u32 visitor);
  // Takes the visitor out of the list, the later members moving up.
  void remove(u32 visitor);
  bool operator==(const VisitorParty& o) const;
  // Refuses a member count outside 1..4 or a type outside 1..7.
  bool read_checked(ByteReader& r);
  KV_RECORD_MEMBERS
};

// The 355 bytes of a visitor; the party pointer is a slot of its own.
struct VisitorFields {
  static constexpr u32 kSize = 355;
  static constexpr i32 kNameSize = 33;
  static constexpr i32 kScriptSize = 261;

  u32 record_no = 0;
  u16 unit = 0;
  u32 walker = 0;
  u16 city = 0;
  u16 home_emitter = 0;
  u16 reserved = 0;
  u16 emitter = 0;
  i8 income_class = 0;
  u8 origin = 0;
  i16 age = 0;
  i8 gender = 0;
  char name[kNameSize] = {};
  char script[kScriptSize] = {};
  i8 script_changed = 0;
  u16 special_customer = 0;
  u8 will_go = 0;
  u16 target_firm = 0;
  i8 scripted = 0;
  u32 party_slot = 0;  // 1 in a saved record when a party copy follows
  i8 follower = 0;
  i8 in_party = 0;
  u8 recipe_class_wish = 0;
  i8 quality_expectation = 0;
  i16 budget_level = 0;
  u16 desired_recipe = 0;
  UnitLook look;
  KV_RECORD_MEMBERS
};

// The special random customer a visitor plays (world/staff/rand_cust.h).
struct RandCustInfo;

class Visitor {
 public:
  enum Origin : u8 { kLocal = 0, kTourist = 1 };
  enum Gender : i8 { kMale = 1, kFemale = 2 };
  static constexpr i32 kLocalClasses = 7;
  static constexpr i32 kTouristClasses = 4;

  Visitor() = default;
  ~Visitor() { deinit(); }
  Visitor(const Visitor&) = delete;
  Visitor& operator=(const Visitor&) = delete;

  void init(u16 city);
  void deinit();
  void roll_age(i16 child_share, i16 adult_share, u8 gender);
  // 1 child (below 16), 2 adult (below 50), 3 senior.
  i32 age_class() const;
  void roll_income_class();
  void set_name(const char* text);
  void set_script(const char* text);
  bool has_script() const { return f.script[0] != 0; }
  Visitor* get_party_leader() const;
  void wait_at_emitter(u16 emitter);

  // ---- joining a waiting visitor to this visitor's party (no caller) ----
  // Same age class and the other gender, as partner.
  bool join_as_partner(Visitor& other);
  // A child, as son or daughter.
  bool join_as_child(Visitor& other);
  // Of age class `age_class` (0 any), as friend.
  bool join_as_friend(Visitor& other, i32 age_class);

  // ---- preparation for a restaurant ----
  void set_expectations(u16 firm);
  void choose_look(u8 reset);
  // When the party is sent to its target restaurant: maybe a free special
  // customer of the catalogue, which must suit the visitor and the
  // restaurant (else it goes back), played with its script and chef look.
  void assign_special_customer();
  // Taking on a special customer for the target restaurant, given how many
  // of its customer units play one now: false for a scripted visitor, no
  // live target, while the tutorial runs, when the chance draw fails or
  // the restaurant holds GVISITOR `script/f` already.
  bool special_customer_wanted(i32 special_inside) const;
  // Whether the record may come with this visitor to its target restaurant;
  // a "TELL_RECIPE" record naming no recipe gets one chosen here.
  bool special_customer_suits(RandCustInfo& record) const;
  // Plays special customer `number`: its script name (the record's script,
  // else one of `script_count` drawn) and, for a chef, name and look.
  void play_special_customer(u16 number, const RandCustInfo& record, const char* action_name, i32 script_count);
  // Whether giving back applies (not scripted, playing one, not a kept
  // "CHEF_JOIN"); then drop_special_customer clears number and script.
  bool gives_back_special_customer(u8 keep_chef, u8 action) const;
  void drop_special_customer();
  // Gives the special customer played back to the catalogue, unless
  // `keep_chef` keeps a chef who joins.
  void release_special_customer(u8 keep_chef);

  // ---- leaving a walker emitter ----
  // Off the emitter's list; with `depart`, new age, friends from the same
  // emitter and a walker there (all waiting again when none is made).
  // Answers the walker.
  u32 leave_emitter(u8 depart);
  void join_friends(i16 requested);

  static i32 income_class_from_name(const char* text);
  static i32 origin_from_name(const char* text);
  static i32 class_count(u8 origin) { return origin == kTourist ? kTouristClasses : kLocalClasses; }

  // ---- saved form ----
  // The 355 bytes, then a copy of the party record when there is one.
  void write_record(ByteWriter& w) const;
  // Refuses a gender outside 1..2, an origin outside 0..1, an income class
  // outside its origin's range or a damaged party copy. A read party copy
  // is owned by this visitor until the array links followers to their
  // leader's copy.
  bool read_record(ByteReader& r);

  VisitorFields f;
  VisitorParty* party = nullptr;
  // Where its last waiting-list entry is (emitter record number and slot),
  // kept by the emitter's list.
  u16 waiting_emitter = 0;
  u32 waiting_slot = 0;

 private:
  // Joins `other` with `role`; makes this visitor a party leader first
  // when it has no party.
  bool join(Visitor& other, u8 role);
};

class VisitorArray {
 public:
  static constexpr i32 kGrowth = 100;

  VisitorArray() : visitors_(kGrowth) {}
  ~VisitorArray() { deinit(); }
  VisitorArray(const VisitorArray&) = delete;
  VisitorArray& operator=(const VisitorArray&) = delete;

  u32 add(u16 city);
  // Also takes the visitor off its city's visitor list.
  void del(u32 recno);
  void deinit();
  // Type -1 draws one of 0..4; any other type outside 0..4 gives 0.
  u32 create_party(u16 city, i16 type, u16 firm);
  // A special customer of a fixed look and script for the restaurant; a look
  // of classes 1, 2, 5, 6, 7 or 10 sends it walking there.
  void create_scripted_visitor(u16 city, u8 origin, u8 income_class, u16 age, u8 gender, const char* name,
                               const char* script, u16 firm, u16 model_class, u16 look_1, u16 look_2, u16 look_3);
  void clear_targets();

  Visitor* operator[](i32 n) const { return visitors_.get(n); }
  bool is_deleted(i32 n) const { return visitors_.is_deleted(n); }
  i32 size() const { return visitors_.size(); }
  i32 live_count() const { return visitors_.live_count(); }

  // ---- saved form ----
  // The slot frame (u32 count) over the visitors' records; false when they
  // do not fit the count.
  bool write(ByteWriter& w) const;
  // Refuses (the array emptied) a damaged record or frame, a follower
  // without a leader or a follower whose party copy differs from its
  // leader's. Followers then share their leader's party record.
  bool read(ByteReader& r);

  // GVISITOR `will/go`, read once.
  static i32 will_go_percent();

  // ---- over the day ----
  // Reads the restaurant and cafe hour tables (GENERATE, GENECAFE).
  void init();
  // Demand parties for the restaurants, then the pedestrian counts.
  void process();
  void process_visitors_generate_walker();
  void process_visitors_leave_walker_emitter();
  // The tables' sums, kept once not 0.
  i16 restaurant_rate_total();
  i16 cafe_rate_total();
  i8 restaurant_rate(i32 hour) const { return restaurant_rates_[hour]; }
  i8 cafe_rate(i32 hour) const { return cafe_rates_[hour]; }
  // Sends home random removable walkers of the city, whole parties, until
  // `excess` pedestrians have gone or none is left to send.
  void cull(City& city, i32 excess);
  // Forgets when demand and departures last ran (a new game's clock).
  void reset_generation() { last_generate_ = last_depart_ = -1; }

  // The literal passes: the pedestrians counted by a walk over every
  // walker each frame, the cull's draws removing from a plain list. Same
  // results, for comparison.
  bool plain_passes = false;

 private:
  friend class Visitor;
  u32 add_local(u16 city);
  static void read_hour_table(const char* section, i8* table);
  void load_generation_settings();
  // A demand party no walker took: nothing else would remove it.
  void delete_unsent(u32 leader);
  i32 count_pedestrians(City& city);
  void plain_cull(City& city, i32 excess);

  ObjectArray<Visitor> visitors_;
  i8 restaurant_rates_[24] = {};
  i8 cafe_rates_[24] = {};
  i16 restaurant_total_ = 0, cafe_total_ = 0;
  float last_generate_ = -1, last_depart_ = -1;
  bool settings_read_ = false;
  float visit_scale_ = 0, visit_interval_ = 0, pop_ratio_ = 0;
  i32 single_adult_ = 0, friends_adult_ = 0, friends_senior_ = 0;
  std::vector<u16> cull_list_;
};

extern VisitorArray visitor_array;
