/*
 * Loads the traffic light names, giving each record its own id to be addressed by.
 */
#include "game/traffic_light_res.h"

TrafficLightRes traffic_light_res;

void TrafficLightRes::init() {
  deinit();
  load_rows(kTable, 32, [](TrafficLightInfo& r, const TableRow& row, i16 id) {
    row.text(r.name, 0, 32);
    r.id = id;
  });
}

void TrafficLightRes::deinit() { clear_records(); }
