// The FUNC command that shows one recipe in the recipe book and its poll:
// a WAIT around it lasts until the player closes the book or the time runs
// out.
#include "play/panels/manage/recipe_in.h"
#include "play/script/es_state.h"
#include "play/script/func_commands.h"
#include "world/food/recipe_array.h"

void func_open_recipe_menu(ESFuncState& call, const ScriptOwner&) {
  const i32 r = call.arg_int(1);
  const Recipe* recipe = r > 0 && !recipe_array.is_deleted(r) ? recipe_array[r] : nullptr;
  // A recipe that is gone shows nothing: the wait ends at its first poll.
  if (recipe) recipe_menu_interface.open_recipe_menu(recipe->catalogue_id);
}

bool poll_open_recipe_menu(ESFuncState& call, const ScriptOwner&) {
  if (panel_wait_timed_out(call)) {
    recipe_menu_interface.close();
    return true;
  }
  return !recipe_menu_interface.is_open();
}
