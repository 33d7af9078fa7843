#pragma once
// The charge of a worn costume weapon (equipment slot 13, else 11) and
// costume shield (slot 29): the first 32-bit word of the item's attributes,
// used up by the wearer's attacks. Charges of 100,000,000 or more are
// unlimited: they go down but are neither told nor saved.
#include <cstdint>

namespace OrvelObjectClass {
class OrvelObject;
}

namespace costume {

using Object = OrvelObjectClass::OrvelObject;

enum Member : uint8_t { Weapon = 0, Shield = 1 };
constexpr uint32_t kUnlimited = 100000000;
// The charge of a member not worn: never runs out, never told.
constexpr uint32_t kNotWorn = 0xFFFFFFFFu;

uint32_t Charge(const Object& player, Member m);
bool Worn(const Object& player, Member m);
// One charge used (none at 0). The client is told (12/55, 12/102) when
// notify is set or the new charge is a multiple of 10; the database gets
// the save (13/143, 13/200) at every multiple of 10. Spent to 0 the member
// breaks: 12/56, its destruction asked of the database, 1/530 to the game log.
void Decrease(Object& player, Member m, bool notify);
// 12/56 for the cell of a broken item (box << 10 | slot).
void sp_NoticeItemBreak(Object& player, uint8_t box, uint8_t slot);
// The attack's stop: the notice and the save of each worn member.
void Report(Object& player);

} // namespace costume
