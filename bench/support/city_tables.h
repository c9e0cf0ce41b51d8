#pragma once
// The standard table set of the demo data in the working folder, opened,
// with the tables a city and its buildings need: countries, restaurant
// codes, buildings, cities.
namespace kvbench {

void open_city_tables();

}  // namespace kvbench
