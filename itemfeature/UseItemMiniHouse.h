#pragma once
// The mini-house items' uses: a skin goes into the mini-house box, a piece
// of furniture into the owner's house (the house answers that use itself).
namespace UseEffect {
class UseItemBase;
const UseItemBase& MiniHouse();
const UseItemBase& MiniHouseFurniture();
} // namespace UseEffect
