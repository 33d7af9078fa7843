/*
 * Decides whether a player may go out of a mini house at once or only after the running dice game,
 * and keeps the postponed move in his housing state. DiceTaiSai_DeferMoveOut picks the table's or
 * the player's own pending flag, then stores the destination; the small setters do nothing for a
 * player without that state.
 */
#include "house/DiceTaiSaiHouseCalls.h"

#include "house/HousePlayer.h"
#include "house/MiniHouse.h"
#include "player/PlayerService.h"
#include "world/OrvelPlayer.h"

namespace house {

bool so_ply_DiceTaiSai_IsSeated(DiceHousePlayer& p) {
    const HousePlayerState* s = HousePlayerState::Of(p);
    return s != nullptr && s->dice.dbr_SeatedIn(s->miniHouse);
}

void so_ply_DiceTaiSai_SetMoveOutPending(DiceHousePlayer& p, uint8_t flag) {
    if (HousePlayerState* s = HousePlayerState::Of(p)) s->dice.moveOutPending = flag;
}

void so_ply_DiceTaiSai_SetMoveOutDestination(DiceHousePlayer& p, const MapLinkRecord& to) {
    HousePlayerState* s = HousePlayerState::Of(p);
    if (s == nullptr) return;
    s->dice.moveOutMap = to.mlr_Map();
    s->dice.moveOutX = to.mlr_X();
    s->dice.moveOutY = to.mlr_Y();
}

bool DiceTaiSai_DeferMoveOut(MiniHouse& house, DiceHousePlayer& p, const MapLinkRecord& to) {
    DiceTable& table = house.smh_Dice();
    const int32_t state = table.so_mh_DiceTaiSai_GetState();
    if (state != 2 && state != 3) return false;
    // A matching character number alone is not enough: the house must also hold this very player
    // object as its owner.
    const bool owner = house.so_mh_GetOwnerRegNum() == player::ObjectOps::Of(p).sp_GetCharNo(p) &&
                       house.smh_Owner() == &p;
    if (owner) {
        table.so_mh_DiceTaiSai_SetOwnerOutPending(1);
    } else {
        if (!so_ply_DiceTaiSai_IsSeated(p)) return false;
        so_ply_DiceTaiSai_SetMoveOutPending(p, 1);
    }
    so_ply_DiceTaiSai_SetMoveOutDestination(p, to);
    return true;
}

} // namespace house
