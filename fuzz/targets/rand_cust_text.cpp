// The special random customers' definition files (RandCust<n>.txt of the
// random-customer archive): read in free play and in a campaign, then used
// as the game uses the catalogue.
#include "fuzz_rand_cust.h"
#include "game/game.h"
#include "world/staff/rand_cust.h"

namespace {

void rand_cust_text_run(const u8* data, size_t size) {
  kvfuzz::rand_cust_tables();
  for (i16 stage : {0, 1}) {
    rand_cust.clear();
    game.stage = stage;
    rand_cust.parse(data, u32(size));
    kvfuzz::use_rand_cust();
  }
  kvfuzz::reached();
  rand_cust.clear();
  game.stage = 0;
}

void rand_cust_text_seeds(kvfuzz::Seeds& out) {
  kvfuzz::add_folder_seeds(out, "content/RESOURCE/RANDCUST.RES.scripts", true);
  const std::string edges =
      "<Price>1\n[TELL_RECIPE]x\n<RecipeCode> SOUP1\n<IngredRecord>BEEF,1\n<ChefName>Arno\n<Price\n[NOSUCH]\n"
      "<IngredCode>,,BEEF,\n<Scenario>nan\n<Scenario>1e39\n[SELL_INGRED]\r\n<IngredRecord>BEEF,1,2,3,4\r<Skill>";
  out.push_back({"edges.txt", kvfuzz::Bytes(edges.begin(), edges.end())});
}

const int rand_cust_text_registered =
    kvfuzz::add_target({"rand_cust_text", rand_cust_text_run, rand_cust_text_seeds, nullptr});

}  // namespace
