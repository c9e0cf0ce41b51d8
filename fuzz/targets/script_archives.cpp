// The script archives as the game opens them: the input's first byte picks
// CANIM.RES, RANDCUST.RES or FSCRIPT.RES, the rest is that archive (ResLx);
// the other archives are empty. The script table opens all six, and the
// game's readers fetch from the picked one: every customer animation by
// number, the random customers by the free-play and campaign names, and
// rival scripts by name.
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_rand_cust.h"
#include "fuzz_target.h"
#include "game/game.h"
#include "game/script_res.h"
#include "game/tables/cust_anim_res.h"
#include "lib/res_writer.h"
#include "platform/message_box.h"
#include "world/firm/ai_rest_script.h"
#include "world/staff/rand_cust.h"

namespace {

constexpr const char* kScriptArchives[] = {"SSCRIPT.RES", "CCSCRIPT.RES", "RANDCUST.RES",
                                           "CANIM.RES",   "FSCRIPT.RES",  "TILEGAME.RES"};
// The archives an input may replace, by its first byte.
constexpr int kScriptPicked[] = {3, 2, 4};

void script_archives_use(int archive) {
  if (archive == 3) {
    CustAnimRes res;
    res.init();
    for (i32 g = 1; g <= res.group_count(); ++g) {
      const CustAnimGroup* group = res.get_group(g);
      res.search(group->name);
      for (i32 c = 1; c <= group->command_count(); ++c)
        for (i32 a = 1; a <= group->get_command(c)->arg_count(); ++a) (void)group->get_command(c)->get_arg(a);
    }
  } else if (archive == 2) {
    kvfuzz::rand_cust_tables();
    for (i16 campaign : {0, 1, 2}) {
      rand_cust.clear();
      game.campaign = campaign;
      rand_cust.read_file(campaign ? ("RandCust" + std::to_string(campaign) + ".txt").c_str() : "RandCust0.txt");
      kvfuzz::use_rand_cust();
    }
    rand_cust.clear();
    game.campaign = 0;
  } else {
    for (const char* name : {"RIVAL1.TXT", "rival2.txt", "NONE.TXT"}) {
      AiRestScript script;
      script.load(name);
    }
  }
}

void script_archives_run(const u8* data, size_t size) {
  if (size == 0) return;
  plat::MessageBoxResponder previous = plat::set_message_box_responder([](const plat::MessageBoxCall&) { return 0; });
  const int picked = kScriptPicked[data[0] % std::size(kScriptPicked)];
  std::filesystem::create_directories("RESOURCE");
  const kvtools::Bytes empty = kvtools::make_res_lx({});
  for (int a = 0; a < int(std::size(kScriptArchives)); ++a) {
    const std::string path = std::string("RESOURCE/") + kScriptArchives[a];
    if (a == picked)
      kvfuzz::write_input(path, data + 1, size - 1);
    else
      kvfuzz::write_input(path, empty.data(), empty.size());
  }
  struct Release {
    plat::MessageBoxResponder previous;
    ~Release() {
      script_res.release();
      plat::set_message_box_responder(previous);
    }
  } release{previous};
  script_res.init();
  kvfuzz::reached();
  script_archives_use(picked);
}

// The demo content's archives.
void script_archives_seeds(kvfuzz::Seeds& out) {
  for (size_t i = 0; i < std::size(kScriptPicked); ++i) {
    const std::string archive = kScriptArchives[kScriptPicked[i]];
    std::vector<kvtools::ResRecord> records;
    for (const auto& e :
         std::filesystem::directory_iterator(kvfuzz::source_path("content/RESOURCE/" + archive + ".scripts"))) {
      kvfuzz::Bytes text = kvfuzz::read_file(e.path().string());
      records.push_back({e.path().filename().string(), text});
    }
    kvfuzz::Bytes bytes{u8(i)};
    const kvtools::Bytes image = kvtools::make_res_lx(records);
    bytes.insert(bytes.end(), image.begin(), image.end());
    out.push_back({archive, bytes});
  }
}

const int script_archives_registered =
    kvfuzz::add_target({"script_archives", script_archives_run, script_archives_seeds, nullptr});

}  // namespace
