#pragma once
// The clips the staff units play (their idle poses, walks and stop) must
// resolve on the animation set of every model class a staff unit can wear:
// the classes of the bodies, heads and unique models of the staff unit
// types. Read from the content's table sources and animation sources.
#include <filesystem>
#include <string>
#include <vector>

namespace kvtools {

// One line per class and clip that does not resolve.
std::vector<std::string> check_staff_clips(const std::filesystem::path& content);
// The same for the clips the customer panel's portrait plays on the
// customers' classes.
std::vector<std::string> check_customer_clips(const std::filesystem::path& content);

// Every clip name of the person order-name table must be in one of the sets
// of ANIMATE's PERSON row (its own and its aliases); one line per name. So
// must it in every other set a model class names (ANIM, ANIM2); one line
// per class and set.
std::vector<std::string> check_person_clips(const std::filesystem::path& content);

// Every body a uniform dresses (UNIFTMDL) needs a head record of its class
// and unit kind (M_HEAD), or its wearers and the management page's figure
// stand headless; one line per body without one.
std::vector<std::string> check_uniform_heads(const std::filesystem::path& content);

// A unique model's idle break becomes its unit's action once it has stood
// idle for the interval: an action that never ends by itself would hold the
// unit there for good, its tasks waiting for it to stand at rest. One line
// per model whose break clip is such an action.
std::vector<std::string> check_unique_idle_breaks(const std::filesystem::path& content);

// The source of the PERSON_ACTS set: on PERSON_SIT's skeleton, one clip of
// 1,000 ms for every name of the person order-name table that the sets
// PERSON, PERSON_SIT and PERSON_WORK lack, in table order, each with a
// small key of its own. Rewrite the file whenever the table changes.
std::string person_acts_source(const std::filesystem::path& content);

}  // namespace kvtools
