#pragma once
// Customer-animation scripts (the records of RESOURCE\CANIM.RES): groups
// of commands, each command a keyword with its body, written as the game's
// reader takes them, one token or brace a line, CR LF line ends.
#include <string>
#include <vector>

namespace kvtools {

struct CanimCommand {
  std::string keyword;  // Sequence, Set_Item, Unset_Item, Goto, Label, Stop, Item_Sequence, Item_Stop
  std::string head;     // Goto: its number; Label: its name
  std::vector<std::vector<std::string>> args;  // each argument's tokens (none for Label)
};

struct CanimGroup {
  std::string name;
  std::vector<CanimCommand> commands;
};

std::string make_cust_anim_script(const std::vector<CanimGroup>& groups);

}  // namespace kvtools
