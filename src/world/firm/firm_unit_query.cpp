/*
 * Holds the installed conversation answerer, which it does not own, and falls back to a default
 * for null.
 */
#include "world/firm/firm_unit_query.h"

float firm_move_substep = 0;

namespace {
FirmUnitQuery no_firm_units;
FirmUnitQuery* installed_firm_units = &no_firm_units;
}  // namespace

FirmUnitQuery& firm_unit_query() { return *installed_firm_units; }

void install_firm_unit_query(FirmUnitQuery* query) { installed_firm_units = query ? query : &no_firm_units; }
