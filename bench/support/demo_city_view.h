#pragma once
// Harbourton of the demo data as a new game opens it, shown by the city
// view, for the benchmarks of the view: opened on a started headless screen
// and closed again in the reverse order.
#include "platform/types.h"

namespace kvbench {

// The tables, the restaurant constants, the companies and the city, every
// kind of object shown, the city view set up, on the city and entered; with `people` the clip sets
// and the people's models too. The city's record, 0 when it did not open.
i32 open_demo_city_view(bool people);
// In the reverse of the opening: the tables' models hold textures.
void close_demo_city_view(bool people);

}  // namespace kvbench
