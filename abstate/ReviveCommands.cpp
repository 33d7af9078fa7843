/*
 * Brings a dead player back to life, by item, by a skill's offer or by self-revive. The revivals
 * run in one order: skillblast::sp_ReviveNow, then the sheltered states return, then
 * Revive::sp_ClearDeathBookkeeping. The item path has two stages: the command finds the item and
 * asks for it to be used up, and uib_Effect_JustReviveAtDead does the reviving. Offers and rates
 * for the other two paths are read from PlayerState.
 */
#include "abstate/ReviveCommands.h"

#include "abstate/AbstateService.h"
#include "combat/skill/SkillMove.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "itemfeature/ItemFeatureService.h"
#include "item/ItemService.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "player/Revive.h"
#include "server/ProtocolCommand.h"
#include "world/FieldMap.h"
#include "world/OrvelPlayer.h"

namespace ReviveCommands {

namespace {

constexpr uint8_t kModeDead = 3;
constexpr uint8_t kReviveItemsAllowed = 1, kReviveSkillsAllowed = 2;
constexpr uint16_t kFullShare = 1000;
constexpr ProtocolCommand kItemError{DEPT_SKILL, 58};
constexpr ProtocolCommand kReviveError{DEPT_SKILL, 43};

// Null stands for two cases, a player not in mode 3 and a map that is not a FieldMap, so one test
// lets the callers drop the command without an answer.
const FieldMap* DeadOnMap(const Player& player) {
    if (player.so_GetMode() != kModeDead) return nullptr;
    return dynamic_cast<const FieldMap*>(player.so_GetFieldMap());
}

void Error(Player& player, ProtocolCommand command, uint16_t code) {
    player::ObjectOps::Of(player).so_SendErrorCode(player, uint16_t(command.Word()), code);
}

} // namespace

void sp_ReviveItemUse(Player& player, uint8_t slot) {
    itemfeature::ObjectOps::Of(player).sp_ReviveItemConsume(player, slot);
}

void uib_Effect_JustReviveAtDead(Player& player) {
    FUNCTION_TRACE("UseEffect::UseItemJustReviveAtDead::uib_Effect");
    skillblast::sp_ReviveNow(player, kFullShare);
    abstate::ObjectOps& states = abstate::ObjectOps::Of(player);
    states.as_RecoverItemShelter(player);
    states.as_RecoverDeathShelter(player);
    Revive::sp_ClearDeathBookkeeping(player);
}

void sp_NC_ITEM_REVIVEITEMUSE_CMD(Player& player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_REVIVEITEMUSE_CMD");
    const FieldMap* map = DeadOnMap(player);
    if (map == nullptr) return;
    // The flags are tested bit by bit: a value of 2 permits skills but refuses the item here,
    // while 3 permits both.
    if ((map->fm_GetReviveFlags() & kReviveItemsAllowed) == 0) {
        Error(player, kItemError, kItemNotAllowed);
        return;
    }
    const uint16_t id = Revive::ReviveItemID();
    // The no-item value is ruled out first, so it is never used as an index into the data box.
    if (id == ItemDataBox::kNoItem || g_ItemDataBox[id] == nullptr) {
        Error(player, kReviveError, kNoItemRow);
        return;
    }
    item::ObjectOps::CellItem cell;
    if (!item::ObjectOps::Of(player).sp_FindInventoryItem(player, id, &cell)) {
        Error(player, kReviveError, kNoItem);
        return;
    }
    sp_ReviveItemUse(player, cell.slot);
}

void sp_NC_SKILL_REPLYREVIVE_CMD(Player& player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_SKILL_REPLYREVIVE_CMD");
    const FieldMap* map = DeadOnMap(player);
    if (map == nullptr) return;
    if ((map->fm_GetReviveFlags() & kReviveSkillsAllowed) == 0) {
        Error(player, kReviveError, kSkillRefused);
        return;
    }
    abstate::ObjectOps& states = abstate::ObjectOps::Of(player);
    states.as_ReleaseItemShelter(player);
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr || s->skillReviveOffer == 0) {
        Error(player, kReviveError, kSkillRefused);
        return;
    }
    // The offer is taken back before the revival, so one offer cannot be answered twice.
    s->skillReviveOffer = 0;
    skillblast::sp_ReviveNow(player, kFullShare);
    states.as_RecoverDeathShelter(player);
    Revive::sp_ClearDeathBookkeeping(player);
}

void sp_NC_CHAR_SELFREVIVE_ACCEPT_CMD(Player& player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_CHAR_SELFREVIVE_ACCEPT_CMD");
    if (DeadOnMap(player) == nullptr) return;
    PlayerState* s = PlayerState::Of(player);
    // Either a positive rate or the selfRevive mark is enough to go on; with neither, the command
    // ends without an error to the client.
    if (s == nullptr || (s->selfReviveRate <= 0 && s->selfRevive == 0)) return;
    const int32_t rate = s->selfReviveRate;
    // The share is held within 16 bits before the cast. A rate of 70000 becomes 65535, where a
    // bare cast would wrap it to 4464.
    skillblast::sp_ReviveNow(player, uint16_t(rate < 0 ? 0 : rate > 0xFFFF ? 0xFFFF : rate));
    abstate::ObjectOps::Of(player).as_RecoverDeathShelter(player);
    Revive::sp_ClearDeathBookkeeping(player);
}

void sp_NC_CHAR_SELFREVIVE_REFUSE_CMD(Player& player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_CHAR_SELFREVIVE_REFUSE_CMD");
    // Refusing has no dead-mode test. Once both fields are 0, a later accept stops at its own
    // check.
    abstate::ObjectOps::Of(player).as_DropSheltered(player, kSelfReviveState);
    if (PlayerState* s = PlayerState::Of(player)) {
        s->selfRevive = 0;
        s->selfReviveRate = 0;
    }
}

} // namespace ReviveCommands
