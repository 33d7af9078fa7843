#pragma once
// The loot dice: a party's or raid's members near a pick roll 1-100 or pass
// for an item nobody owns alone; the highest roll takes it. The dice lives
// in the ground item (its timer and 20 participants); while it runs, the
// group carries a dice mark so that it rolls for one item at a time. The
// dice remembers which group it marked and releases that mark, whatever
// group its participants are in by then.
#include <cstdint>

#include "house/HouseService.h"
#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelDropItem;
class OrvelObject;
class OrvelPlayer;
}

namespace LootDice {

using Player = OrvelObjectClass::OrvelPlayer;
using OrvelObjectClass::OrvelDropItem;

enum Code : uint16_t {
    kTaken = 8192,
    kNotPlayer = 8194,
    kNotParticipant = 8195,
    kNoObject = 8196,
    kDecided = 8197,
    kWinner = 8200,
    kNobodyWon = 8201,
};
constexpr uint16_t kPass = 0xFFFE;
constexpr uint32_t kDefaultSeconds = 15;

// The dice's length: the first byte of BelongDice.orv's first record, in
// seconds; 15 without a record.
uint32_t DiceSeconds();

// so_DiceItemPickInit: the dice among the picker's raid or party members
// near him (12/59 to each); false (nothing changed) when fewer than two, the
// raid is unknown or the party record is bad.
bool so_DiceItemPickInit(OrvelDropItem& item, Player& picker);
// sd_IsDiceRunning: the item's timer is active.
bool sd_IsDiceRunning(const OrvelDropItem& item);
// Whether a dice runs for the player's raid (when he is in one) or party.
// outside: he is in neither.
bool GroupDiceRunning(Player& p, bool* outside);
// sd_DiceRoll: one participant's roll (or pass); false with the code when
// refused.
bool sd_DiceRoll(OrvelDropItem& item, Player& p, bool roll, uint16_t* code);
// sd_DiceGameResult: settles when every counting participant has decided,
// or (force) makes the undecided pass.
void sd_DiceGameResult(OrvelDropItem& item, bool force);
// sd_DiceGameClear: the timer stops, the participants go; release lets go
// of the group's dice mark.
void sd_DiceGameClear(OrvelDropItem& item, bool release);

// 12/60 {ground item handle, choice}: answered with 12/61.
void sp_ItemDiceRoll(Player& p, const NETCOMMAND* packet, int n);

// The ground item's routine reaches the dice through the house service's
// two hooks: cleared (the item taken or gone) and due (the timer ran out).
class DiceHooks : public HouseService {
public:
    void sd_DiceGameClear(OrvelObjectClass::OrvelObject* item) override;
    void sd_DiceGameResult(OrvelObjectClass::OrvelObject* item) override;
};

// Installs the hooks and the 12/60 handler.
void Register();

} // namespace LootDice
