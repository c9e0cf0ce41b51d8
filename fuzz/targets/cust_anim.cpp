// A customer-animation script (a record of CANIM.RES) parsed into the
// table, then walked through every group, command and argument.
#include "core/err.h"
#include "fuzz_target.h"
#include "game/tables/cust_anim_res.h"
#include "lib/cust_anim_writer.h"
#include "platform/message_box.h"

namespace {

void cust_anim_run(const u8* data, size_t size) {
  // Reports of bad tokens answer at once.
  plat::MessageBoxResponder previous = plat::set_message_box_responder([](const plat::MessageBoxCall&) { return 0; });
  CustAnimRes res;
  res.parse(reinterpret_cast<const char*>(data), u32(size), 1);
  res.search("EatAtTable");
  // Groups, commands and arguments are numbered from 1, so the loops include the count itself.
  for (i32 g = 1; g <= res.group_count(); ++g) {
    const CustAnimGroup* group = res.get_group(g);
    for (i32 c = 1; c <= group->command_count(); ++c) {
      const CustAnimCommand* command = group->get_command(c);
      // The command found is not used; the call tests that the link the parser stored is one
      // get_command accepts, also for the last command of a group.
      res.get_command(command->next);
      for (i32 a = 1; a <= command->arg_count(); ++a) res.get_arg(command->get_arg(a)->next);
    }
  }
  // Puts back the previous responder, because the setting outlives this function and the one above
  // answers 0 to every box.
  plat::set_message_box_responder(previous);
  kvfuzz::reached();
}

void cust_anim_seeds(kvfuzz::Seeds& out) {
  // Goto names the label Bite defined before it, and the group Empty has no commands, so the walk
  // in cust_anim_run also meets a count of zero.
  const std::string text = kvtools::make_cust_anim_script({{"EatAtTable",
                                                            {{"Sequence", "", {{"PERSON_SIT"}, {"PERSON"}}},
                                                             {"Set_Item", "", {{"DOOR1", "R", "7"}}},
                                                             {"Label", "Bite", {}},
                                                             {"Goto", "2", {{"Bite", "300"}}},
                                                             {"Unset_Item", "", {{"L", "9"}}},
                                                             {"Stop", "", {{"PERSON"}}},
                                                             {"Item_Sequence", "", {{"DOOR1", "INTRO"}}},
                                                             {"Item_Stop", "", {{"DOOR1"}}}}},
                                                           {"Empty", {}}});
  // Leaves off the last character the writer produced, so the seed is one byte shorter than text.
  out.push_back({"every_kind.txt", kvfuzz::Bytes(text.begin(), text.end() - 1)});
}

const int cust_anim_registered = kvfuzz::add_target({"cust_anim", cust_anim_run, cust_anim_seeds, nullptr});

}  // namespace
