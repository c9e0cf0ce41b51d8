// The static data tables of the standard data set, the animation, award and
// performance group tables among them: the input's first byte picks a
// table, the rest is that table's dBASE image; it replaces the demo table in
// RESOURCE\STD.SET, every table loads in the game's order (the people
// models' files are the demo models), and the lookups run over what loaded.
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "core/format_text.h"
#include "core/game_set.h"
#include "fuzz_target.h"
#include "game/tables/advent_unit_res.h"
#include "game/tables/animation_res.h"
#include "game/tables/award_res.h"
#include "game/tables/beverage_res.h"
#include "game/tables/building_name_res.h"
#include "game/tables/building_res.h"
#include "game/tables/car_res.h"
#include "game/tables/city_res.h"
#include "game/tables/cook_cont_comp_name_res.h"
#include "game/tables/cook_cont_name_res.h"
#include "game/end_cond.h"
#include "game/tables/country_res.h"
#include "game/tables/firm_name_res.h"
#include "game/tables/firm_res.h"
#include "game/tables/food_menu_bg_res.h"
#include "game/ingredient.h"
#include "game/tables/item_set_res.h"
#include "game/tables/message_res.h"
#include "game/tables/perform_group_res.h"
#include "game/tables/place_name_res.h"
#include "game/tables/restaurant_name_res.h"
#include "game/tables/road_name_res.h"
#include "game/tables/room_res.h"
#include "game/tables/s_date_res.h"
#include "game/tables/shadow_res.h"
#include "game/tables/street_light_res.h"
#include "game/tables/supplier_res.h"
#include "game/tables/tableware_res.h"
#include "game/tables/texture_table.h"
#include "game/tables/tips_res.h"
#include "game/tables/traffic_light_res.h"
#include "game/tables/uniform_res.h"
#include "game/tables/unit_name_res.h"
#include "lib/content_build.h"
#include "lib/set_writer.h"
#include "lib/table_csv.h"
#include "support/data_tables.h"

namespace {

namespace fs = std::filesystem;

// The demo package's tables by name, as dBASE images.
const std::map<std::string, kvtools::Bytes>& demo_tables() {
  // Built on the first call and kept, so later inputs reuse the parsed images. The map orders the
  // tables by name, not by directory order, which keeps the number that selects each table the
  // same in data_tables_run and data_tables_seeds.
  static const std::map<std::string, kvtools::Bytes> tables = [] {
    std::map<std::string, kvtools::Bytes> t;
    for (const auto& e : fs::directory_iterator(kvfuzz::source_path("content/RESOURCE/STD.SET.d")))
      if (e.path().extension() == ".csv")
        t[e.path().stem().string()] = kvtools::make_dbf(kvtools::parse_table_csv(kvtools::read_text_file(e.path())));
    return t;
  }();
  return tables;
}

// Empties the global tables and then closes the set. data_tables_run calls it before loading and
// again on both ways out, so each deinit here can meet something that was never loaded and must
// accept that.
void release() {
  // These three are loaded by data_tables_run itself, outside load_data_tables, so they are
  // emptied here as well.
  perform_group_res.deinit();
  award_res.deinit();
  animation_res.deinit();
  kvtest::release_data_tables();
  game_set.deinit();
}

// Every lookup, with the keys and ids the tables hold.
void data_tables_use() {
  // firm_res is indexed from 0, unlike city_res and building_res below, which start at 1; the
  // recipe classes within a firm also start at 1.
  for (i32 i = 0; i < firm_res.count(); ++i) {
    const FirmInfo& f = firm_res[i];
    firm_res.search(f.code);
    for (i32 c = 1; c <= f.recipe_classes.size(); ++c) f.find_value(f.get_recipe_class(c));
  }
  for (i32 id = 1; id <= city_res.count(); ++id) city_res.search_prefix(city_res[id].name);
  for (i32 id = 1; id <= building_res.count(); ++id) {
    const BuildingInfo& b = building_res[id];
    building_res.search(b.firm_type, b.width, b.height);
  }
  for (i32 id = 1; id <= shadow_res.count(); ++id) {
    const ShadowInfo& s = shadow_res[id];
    shadow_res.best_match(s.width, s.depth, s.kind);
    ShadowRes::uv_of(s, 256, 256);
  }
  for (i32 id = 1; id <= item_set_res.count(); ++id) {
    // The remainders give small arguments that vary with the id and include -1: id 5 asks for -1
    // and 1, id 7 for 1 and 0.
    item_set_res.allowed(id, id % 5 - 1, id % 3 - 1);
    item_set_res.price_of(id);
    item_set_res.size_along(id, id % 8);
  }
  for (TextureTable* t : {&floor_texture_res, &wall_texture_res})
    for (i32 id = 1; id <= t->count(); ++id) {
      const TextureInfo& r = (*t)[id];
      t->find_sized(r.name, r.height, r.width, false);
      // The first two arguments run over -1 to 3 and -1 to 18; id 20 gives -1 for both.
      t->next_allowed(id % 5 - 1, id % 20 - 1, id);
    }
  for (i32 id = 1; id <= supplier_res.count(); ++id) {
    const SupplierInfo& s = supplier_res[id];
    supplier_res.search(s.code);
    for (i32 i = 1; i <= s.ingredients.size(); ++i) {
      const SupplierIngredient& e = s.get_ingredient(i);
      supplier_res.find_super_ingredient(e.ingredient, float(e.quality));
      Ingredient in;
      // Prices an ingredient built from this supplier's entry; both ids are narrowed to 16 bits
      // for set.
      in.set(u16(e.ingredient), 60, 1.0f, 1, u16(id));
      in.cost(1);
      in.cost(2);
    }
  }
  for (i32 id = 1; id <= beverage_res.count(); ++id) beverage_res.search(beverage_res[id].code);
  // entry_count is an exclusive bound here, so entries run from 0; the second argument cycles
  // through 0 to 3.
  for (i32 c = 0; c < tableware_res.entry_count(); ++c) tableware_res.find(c, c % 4);
  HeapArray<i16> list;
  uniform_res.collect(list, 0, 0);
  for (i32 id = 1; id <= uniform_res.count(); ++id) uniform_res[id].find_model_for_gender(1);
  for (i32 id = 1; id <= food_menu_bg_res.count(); ++id) food_menu_bg_res.allows_firm_type(id, id % 20 - 1);
  for (i32 id = 1; id <= advent_unit_res.count(); ++id)
    advent_unit_res.search(advent_unit_res[id].key1, advent_unit_res[id].key2);
  for (i32 id = 1; id <= tips_res.count(); ++id) tips_res.search_type(tips_res[id].number ? "BASIC" : "");
  for (i32 id = 1; id <= car_res.count(); ++id) car_res.search(car_res[id].model_name);
  // Volatile, so that strlen and its walk to each format's terminator are not optimised away.
  volatile size_t message_chars = 0;
  // Starts at 0 and ends one past count, so the ids at the edges of the table are asked for as
  // well; a null from get is skipped.
  for (i32 id = 0; id <= message_res.count() + 1; ++id)
    if (const MessageInfo* m = message_res.get(id)) message_chars = message_chars + std::strlen(m->format);
  for (i32 id = 1; id <= animation_res.count(); ++id) {
    const AnimationInfo& a = animation_res.get_record(id);
    animation_res.search(a.name);
    // With two aliases this asks for slots 0 to 3, so alias must return something search accepts
    // even past alias_count.
    for (i32 slot = 0; slot <= a.alias_count + 1; ++slot) animation_res.search(a.alias(slot));
    i32 record = 0, clip = 0;
    animation_res.find_anim(a.name, record, clip, false);
  }
  for (i32 id = 1; id <= award_res.count(); ++id) award_res.search(award_res[id].name);
  for (i32 id = 1; id <= perform_group_res.count(); ++id) {
    const PerformGroupInfo& g = perform_group_res[id];
    perform_group_res.search(g.code);
    // type_id may name no type, so the pointer is tested before its code is used.
    if (const PerformGroupType* t = perform_group_res.get_type(g.type_id)) perform_group_res.search_type(t->code);
    // The volatile sum forces the unit and item fields to be read. get_unit and get_item must give
    // a record for each index from 1 to their count, since the pointer is used at once.
    volatile i32 sink = 0;
    for (i32 i = 1; i <= g.unit_count(); ++i) sink = sink + g.get_unit(i)->anim_sequence + g.get_unit(i)->direction;
    for (i32 i = 1; i <= g.item_count(); ++i) sink = sink + g.get_item(i)->item + g.get_item(i)->shown_during;
  }
  for (i32 id = 1; id <= unit_res.count(); ++id) unit_res.search(unit_res[id].code);
  for (i32 id = 1; id <= ingred_res.count(); ++id) ingred_res.search(ingred_res[id].code);
  for (i32 id = 1; id <= ingred_res.unit_count(); ++id)
    ingred_res.search_unit_by_symbol(ingred_res.unit_info(id).symbol);
  for (i32 id = 1; id <= item_res.count(); ++id) {
    item_res.search_item(item_res[id].name);
    item_res.get_type_of_item(id).allows_room(id % 5 - 1);
  }
  for (i32 id = 1; id <= recipe_res.count(); ++id) {
    const RecipeInfo& r = recipe_res[id];
    recipe_res.search(r.code);
    for (i32 i = 1; i <= r.ingredients.size(); ++i) r.find_ingredient(r.get_ingredient(i).ingredient);
    for (i16 c : r.classes) recipe_res.get_class(c);
    for (i16 t : r.types) recipe_res.get_type(t);
  }
  // staff_res gives a pointer, which must be valid for every id from 1 to count.
  for (i32 id = 1; id <= staff_res.count(); ++id) {
    const StaffInfo& r = *staff_res[id];
    staff_res.find_by_name(r.first_name, r.last_name);
    staff_res.is_free_name(r.first_name, r.last_name);
    staff_res.first_of_role(r.role);
  }
  for (i32 id = 1; id <= model_res.class_count(); ++id) model_res.search_class(model_res.get_model_class(id)->name);
  for (i32 id = 1; id <= model_res.texture_count(); ++id)
    model_res.search_texture(model_res.get_texture(id)->file_name);
  for (i32 id = 1; id <= model_res.unique_count(); ++id) model_res.search_unique(model_res.get_unique(id)->name, 0);
  for (i32 id = 1; id <= model_res.body_count(); ++id) {
    const ModelBodyInfo& b = *model_res.get_body(id);
    model_res.search_body(b.name, b.model_class);
    model_res.body_gender(id);
  }
  for (i32 id = 1; id <= model_res.head_count(); ++id) model_res.search_head(model_res.get_head(id)->name, 0);
  for (i32 id = 1; id <= recipe_res.count(); ++id) {
    RecipeInfo& r = recipe_res[id];
    for (i32 i = 1; i <= r.ingredients.size(); ++i) r.ingredient_importance(i);
    r.default_type();
    r.total_step_time();
  }
  for (i32 id = 1; id <= ingred_res.count(); ++id) {
    float amount = 0;
    i32 unit = 0;
    ingred_res.to_display_units(1500.0f, id, amount, unit);
    ingred_res.to_display_units_from_purchase(2.0f, id, amount, unit);
  }
  // Covers category 0 and one past count as well, so category_size has to return a usable bound
  // for both; a size of 0 skips the inner loop.
  for (i32 c = 0; c <= furni_res.count() + 1; ++c)
    for (i32 r = 1; r <= FurniRes::category_size(c); ++r) {
      const char *first = nullptr, *second = nullptr;
      FurniRes::get_texts(c, r, first, second);
      FurniRes::in_category(c, r);
      FurniRes::supplied_by(c, r, true, std::span<const i16>());
    }
  for (i32 id = 1; id <= furni_supplier_res.count(); ++id) {
    const FurniSupplierInfo& s = furni_supplier_res[id];
    furni_supplier_res.search(s.code);
    for (i32 g = 1; g <= s.goods.size(); ++g) FurniRes::find_good(s.get_good(g).category, "");
  }
  for (i32 id = 1; id <= firm_upgrade_item_res.record_count(); ++id) {
    const FirmUpgradeItem& u = firm_upgrade_item_res[id];
    firm_upgrade_item_res.search_by_model_name(u.model_name);
    firm_upgrade_item_res.kind_total(u.firm_kind);
    // Zero means there is no replaced record to look up; another value is an id in this same
    // table.
    if (u.replaced) firm_upgrade_item_res.search_by_code(firm_upgrade_item_res[u.replaced].code);
  }
  for (i32 id = 1; id <= mysterious_item_res.count(); ++id) mysterious_item_res.search(mysterious_item_res[id].code);
  for (i32 id = 1; id <= end_cond_res.count(); ++id) {
    end_cond_res.find(end_cond_res[id].name);
    format_text_alt(end_cond_res[id].format, 1.5f);
  }
}

void data_tables_run(const u8* data, size_t size) {
  // Without a first byte there is no table to pick.
  if (size == 0) return;
  const auto& demo = demo_tables();
  auto picked = demo.begin();
  // The remainder makes every byte value pick a table: with 40 tables, byte 85 picks 85 % 40 = 5,
  // the sixth by name.
  std::advance(picked, data[0] % demo.size());
  std::vector<kvtools::SetTable> tables;
  for (const auto& [name, image] : demo)
    tables.push_back({name, name == picked->first ? kvtools::Bytes(data + 1, data + size) : image});
  const kvtools::Bytes set = kvtools::make_set("STD", "Standard", tables);
  fs::create_directories("RESOURCE");
  kvfuzz::write_input("RESOURCE/STD.SET", set.data(), set.size());
  // Clears what an earlier load left in the globals, before the new set is opened.
  release();
  // The model files, like the set above, have to be on disk before the tables load.
  kvtest::write_demo_models(kvfuzz::source_path(""));
  game_set.init();
  game_set.open_set(game_set.find_set("STD"));
  try {
    kvtest::load_data_tables(false);
    // Loaded with the rest of the game's tables, not by the tables' tests.
    animation_res.init();
    award_res.init();
    perform_group_res.init();
    // The lookups span all the tables, so they wait until the last init is done.
    data_tables_use();
    kvfuzz::reached();
  } catch (...) {
    // The tables are global, so a load or lookup that throws must not leave them half filled for
    // the next input; the exception then goes on to the caller.
    release();
    throw;
  }
  release();
}

void data_tables_seeds(kvfuzz::Seeds& out) {
  u8 index = 0;
  for (const auto& [name, image] : demo_tables()) {
    // The number counts up in map order, the same order the remainder indexes in data_tables_run,
    // so each seed puts a demo table back in its own place and the set loads with its demo
    // contents.
    kvfuzz::Bytes seed{index++};
    seed.insert(seed.end(), image.begin(), image.end());
    out.push_back({name + ".dbf", seed});
  }
}

const int data_tables_registered = kvfuzz::add_target({"data_tables", data_tables_run, data_tables_seeds, nullptr});

}  // namespace
