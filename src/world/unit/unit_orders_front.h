#pragma once
// Front of house: the captain takes the order and the bill, the customer
// orders and pays, the receptionist greets and the guest is greeted; the
// seated pastimes with a notebook, a PDA or a phone and two short clips.
#include "platform/types.h"

class Unit;
class ItemPlace;

namespace unit_orders {
void begin_notebook(Unit&, ItemPlace*);
i32 process_notebook(Unit&);
void begin_pda(Unit&, ItemPlace*);
i32 process_pda(Unit&);
void begin_phone(Unit&, ItemPlace*);
i32 process_phone(Unit&);
void begin_short_clip(Unit&, ItemPlace*);
i32 process_short_clip(Unit&);
void begin_bill_clip(Unit&, ItemPlace*);
i32 process_bill_clip(Unit&);
void begin_take_order(Unit&, ItemPlace*);
i32 process_take_order(Unit&);
void begin_place_order(Unit&, ItemPlace*);
i32 process_place_order(Unit&);
void begin_take_bill(Unit&, ItemPlace*);
i32 process_take_bill(Unit&);
void begin_pay_bill(Unit&, ItemPlace*);
i32 process_pay_bill(Unit&);
void begin_greeting(Unit&, ItemPlace*);
i32 process_greeting(Unit&);
void begin_greeted(Unit&, ItemPlace*);
i32 process_greeted(Unit&);
}  // namespace unit_orders
