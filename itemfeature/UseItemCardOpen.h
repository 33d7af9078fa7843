#pragma once
// The closed collection card's use: the database is asked whether it knows
// the card (13/168, answered for 49/7); the card collection opens it then.
namespace UseEffect {
class UseItemBase;
const UseItemBase& CardOpen();
} // namespace UseEffect
