#pragma once
// What the other world folders name of the food side without its headers.
#include "platform/types.h"

class IngredientArray;
class InventoryArray;
class SupplierLinkArray;
class MysteriousItemArray;
struct InventoryRecord;
struct SupplierLink;
struct MysteriousItemStock;
struct FoodOrder;
class Recipe;
class FoodMenu;

// Inventory record kinds.
namespace inventory_kind {
inline constexpr i16 other = 0;
inline constexpr i16 ingredient = 1;
}  // namespace inventory_kind
