/*
 * Decides whether a player may recall from his current map and sends him to a point on another
 * one. For the scroll, the use test runs first; the effect then looks up the item's recall row and
 * hands its map and point to LinkPlayer, which links at once or reserves the link. The scroll
 * effect itself is one constant object without state, handed out by reference.
 */
#include "itemfeature/TravelItems.h"

#include <cstring>
#include <string>

#include "foundation/CallTrace.h"
#include "foundation/Names.h"
#include "item/ItemService.h"
#include "itemfeature/UsedItemEffect.h"
#include "player/PlayerNotices.h"
#include "player/PlayerService.h"
#include "script/ScriptService.h"
#include "server/MessageScripts.h"
#include "world/FieldListRow.h"
#include "world/FieldMapBase.h"
#include "world/MapLinkRecord.h"
#include "world/OrvelPlayer.h"
#include "world/RecallPointTable.h"

namespace travel_items {

uint16_t sp_CanRecallHere(Player& p) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_CanRecallHere");
    const FieldMapBase* map = p.so_GetFieldMap();
    const uint8_t* row = map != nullptr ? map->fm_GetFieldRow() : nullptr;
    uint16_t refusal = 0;
    // A player without a field map, or a map without a row, is treated like a map whose recall
    // flag is clear. The flag is tested first, so a map with flag 0 and block 1 answers 7746, not
    // 7745.
    if (row == nullptr || row[FieldListRow::kRecallFlag] == 0)
        refusal = kRecallFlagClear;
    else if (row[FieldListRow::kRecallBlocked] == 1)
        refusal = kRecallBlockedCode;
    if (refusal == 0) return kDone;
    player::ObjectOps::Of(p).so_SendErrorCode(p, MakeCommandWord(6, 29), refusal);
    const std::string text(g_ETCScript.ss_GetScrString("RecallDisableField"));
    PlayerNotices::so_ply_Notice(p, text.c_str());
    return kNoRecall;
}

bool RecallToPoint(Player& p, uint16_t scrollID) {
    FUNCTION_TRACE("UseEffect::UseItemRecallScroll::uib_Effect");
    const uint8_t* row = g_RecallPointTable.rpt_Find(scrollID);
    if (row == nullptr) return false;
    Name3 map;
    // The row is raw bytes, so the name and coordinates are copied out; reading them through cast
    // pointers could be misaligned.
    std::memcpy(map.fn_Bytes, row + RecallPointRecord::kMapName, sizeof map.fn_Bytes);
    uint16_t x, y;
    std::memcpy(&x, row + RecallPointRecord::kX, 2);
    std::memcpy(&y, row + RecallPointRecord::kY, 2);
    return LinkPlayer(p, map, int32_t(x), int32_t(y));
}

bool LinkPlayer(Player& p, const Name3& map, int32_t x, int32_t y) {
    MapLinkRecord link{};
    link.mlr_SetClientMap(map);
    link.mlr_SetMap(map);
    link.mlr_SetPoint(x, y);
    // An item effect runs while its own lock is applied: the link waits for
    // the player's next routine rather than finding the items busy.
    if (item::ObjectOps::Of(p).icl_IsBusy(p) != 0) {
        // True here means that the link is reserved, not that the player has moved.
        p.so_LinkToReserv(link, 0);
        return true;
    }
    return p.so_LinkTo(link, 6, 9);
}

} // namespace travel_items

namespace UseEffect {

namespace {

class UseItemRecallScroll final : public UseItemNormal {
public:
    uint16_t uib_CanUseItem(Player& p, ItemInventoryCell*) const override {
        // A pending quest reward refuses before the recall test, so that test's error packet and
        // notice are not sent.
        if (script::ObjectOps::Of(p).CQuest_RewardPending(p)) return travel_items::kLocked;
        return travel_items::sp_CanRecallHere(p);
    }
    void uib_Effect(Player& p, const ItemRecord& used, const UsedItemEntry&) const override {
        travel_items::RecallToPoint(p, used.ir_ItemID);
    }
};

const UseItemRecallScroll kRecallScrollEffect;

} // namespace

const UseItemBase& RecallScroll() { return kRecallScrollEffect; }

} // namespace UseEffect
