#pragma once
// The check of the animation, award and story data against the tables:
// ANIMATE's names and aliases must be animation sets of the built data
// (ANIM/NAME.AM2), the customer-animation scripts' Sequence and Stop clips
// must be clips of the UNIT rows' sets (ANIM/NAME.anim), their items ITEM
// names and Item_Sequence's clip one of its item's set, and the scenario
// texts' cities, places and
// restaurants must be rows of CITY, PLACNAME and RESTNAME. A goal whose
// name ends in a digit is a cooking contest: AWARD must hold its name
// followed by 1, 2 and 3 (first to third place). Goal names are checked
// against ECOND once the package holds it (pending until then).
#include <filesystem>

#include "lib/table_refs.h"

namespace kvtools {

TableCheck check_story_content(const std::filesystem::path& content, const std::filesystem::path& data);

}  // namespace kvtools
