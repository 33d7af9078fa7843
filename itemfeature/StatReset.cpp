/*
 * Spends one reset item through the game database and gives back the player's stat or empowerment
 * points once the database agrees. Using the item leads to sp_StatEmpowInitialize, which sends the
 * item's new state and records the same change in the player's lock list under an index. The
 * answer brings that index back: Success applies the recorded change and then resets the points,
 * while Failure frees the cell and passes the code to the client. Until the answer comes, neither
 * the bag cell nor the points are changed here.
 */
#include "itemfeature/StatReset.h"

#include "combat/skill/SkillTeach.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/TextLog.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemUseResult.h"
#include "itemfeature/ItemUse.h"
#include "itemfeature/UsedItemEffect.h"
#include "player/PlayerService.h"
#include "server/PacketReader.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace stat_reset {

namespace {

#pragma pack(push, 1)
// Packed, the fields take 2 + 2 + 4 + 2 = 10 bytes. With default alignment the size would be
// padded to 12, and Failure, which reads the code right behind the struct, would look two bytes
// too far.
struct StatResetAnswer {  // 36/7, 36/8; 36/9 and 36/10 add the code
    uint16_t command;
    uint16_t handle;
    uint32_t charNo;
    uint16_t lockIndex;
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(StatResetAnswer, 10);

void Success(const NETCOMMAND* packet, int n, bool stats, const char* name) {
    FUNCTION_TRACE(name);
    const StatResetAnswer* in = PacketLayout<StatResetAnswer>(name, packet, n);
    if (in == nullptr) return;
    const uint16_t lockIndex = in->lockIndex;
    // The player is looked up by handle and character number together; if none is found, nothing
    // is applied or reset.
    Player* p = ItemDB::AnswerPlayer(in->handle, in->charNo);
    if (p == nullptr) return;
    // The database spent the item and reset the points: the reset follows
    // even when the lock had nothing left to apply (logged by Apply).
    ItemDB::Apply(*p, lockIndex, name);
    if (stats)
        player::ObjectOps::Of(*p).so_ply_InitFreeStat(*p);
    else
        skillteach::so_ply_InitSkillEmpow(*p);
}

void Failure(const NETCOMMAND* packet, int n, uint32_t answer, const char* name) {
    FUNCTION_TRACE(name);
    // The code follows the common part, so 10 + 2 = 12 bytes are needed before it may be read at
    // offset 10.
    if (!PacketHasLength(name, n, int(sizeof(StatResetAnswer)) + 2)) return;
    const StatResetAnswer* in = reinterpret_cast<const StatResetAnswer*>(packet);
    const uint16_t lockIndex = in->lockIndex, code = PacketField<uint16_t>(packet, int(sizeof(StatResetAnswer)));
    Player* p = ItemDB::AnswerPlayer(in->handle, in->charNo);
    if (p == nullptr) return;
    ItemDB::Free(*p, lockIndex);
    PacketBuilder<8> out;
    PacketBuild b(out, DEPT_CHARGED, answer);
    b.u16(code);
    if (b.pb_Finish()) p->so_SendProtocol(out);
}

} // namespace

bool sp_StatEmpowInitialize(Player& p, uint8_t request, uint8_t slot) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_StatEmpowInitialize";
    FUNCTION_TRACE(name);
    ItemBag* box = PlayerItems::OfPlayer(p).inventory.ci_Box(item_use::kInventoryBox);
    // The slot is compared with the capacity before the cell is fetched. A missing box or a slot
    // past the end gives a null cell, which the next line turns into false.
    ItemInventoryCell* cell = box != nullptr && slot < box->ib_Capacity() ? box->ib_MutableCell(slot) : nullptr;
    if (cell == nullptr || cell->iic_Item.ir_IsEmpty() || cell->iic_Kind == nullptr) return false;
    const uint32_t lot = cell->iic_GetLot();
    if (lot == 0) return false;
    const ItemRecord used = cell->iic_Item;
    ItemRecord lowered = used;
    // The count is lowered on a copy, not in the bag. A stack of 5 gives a copy with 4; a stack of
    // 1 skips this step, because its cell is cleared rather than stored.
    if (lot > 1 && !cell->iic_Kind->iac_SetLot(lowered, lot - 1)) return false;
    ItemDB::Request req(p, 1, name, ItemDB::FailAnswer{{0, 0}, 0});
    if (!req.Ok()) return false;
    PacketBuild b(req.Packet(), DEPT_CHARGED, request);
    b.u16(uint16_t(p.so_GetHandle())).u32(player::ObjectOps::Of(p).sp_GetCharNo(p)).u16(req.LockIndex());
    b.u32(used.ir_RegWord(0)).u32(used.ir_RegWord(1)).u16(used.ir_ItemID);
    if (lot == 1) {
        b.u8(1).u16(0);
    } else {
        b.u8(0).u16(kAttributeOffset);
        uint8_t attributes[ItemRecord::kAttributeBytes + 16];
        const uint8_t* end = cell->iic_Kind->iac_WriteAttribute(lowered, attributes);
        // iac_WriteAttribute returns the end of what it wrote, so only the filled part of the
        // buffer is sent.
        b.bytes(attributes, int32_t(end - attributes));
    }
    if (!req.Send(b.pb_Length())) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_StatEmpowInitialize : Packet Too Long", b.pb_Length());
        return false;
    }
    // The box number sits from bit 10 up and the slot below it; a uint8_t slot stays under 1024
    // and cannot reach the box bits.
    const uint16_t word = uint16_t(item_use::kInventoryBox << 10 | slot);
    if (lot == 1)
        req.Locks().icl_ClearItem(req.LockIndex(), word, word, word);
    else
        req.Locks().icl_StoreItem(req.LockIndex(), word, lowered, word, word);
    // Reached only after the packet is sent and the lock entry is filled; each return of false
    // above leaves without it.
    req.Done();
    return true;
}

void gds_NC_CHARGED_STAT_INITIALIZE_DB_SUC_ACK(const NETCOMMAND* packet, int n) {
    Success(packet, n, true, "GameDBSession::gds_NC_CHARGED_STAT_INITIALIZE_DB_SUC_ACK");
}
void gds_NC_CHARGED_SKILLEMPOW_INITIALIZE_DB_SUC_ACK(const NETCOMMAND* packet, int n) {
    Success(packet, n, false, "GameDBSession::gds_NC_CHARGED_SKILLEMPOW_INITIALIZE_DB_SUC_ACK");
}
void gds_NC_CHARGED_STAT_INITIALIZE_DB_FAIL_ACK(const NETCOMMAND* packet, int n) {
    Failure(packet, n, 14, "GameDBSession::gds_NC_CHARGED_STAT_INITIALIZE_DB_FAIL_ACK");
}
void gds_NC_CHARGED_SKILLEMPOW_INITIALIZE_DB_FAIL_ACK(const NETCOMMAND* packet, int n) {
    Failure(packet, n, 15, "GameDBSession::gds_NC_CHARGED_SKILLEMPOW_INITIALIZE_DB_FAIL_ACK");
}

} // namespace stat_reset

namespace UseEffect {

namespace {

// Acts at once: the reset request itself spends the item.
class UseItemStatClear final : public UseItemBase {
public:
    explicit UseItemStatClear(uint8_t request) : request_(request) {}
    uint16_t uib_CanUseItem(Player&, ItemInventoryCell*) const override { return kUseDone; }
    // Returns true even when no request went out, since the player has had his result packet
    // either way. kUseDone here means that the request was sent, not that the points are back.
    bool uib_DirectUse(Player& p, uint8_t slot, ItemInventoryCell*) const override {
        const bool sent = stat_reset::sp_StatEmpowInitialize(p, request_, slot);
        item_use::so_ply_ItemUseResultPacket(p, sent ? kUseDone : kUseInvalid, item_use::kInventoryBox);
        return true;
    }
private:
    uint8_t request_;
};

const UseItemStatClear kStatClearStat(stat_reset::kStatRequest);
const UseItemStatClear kStatClearEmpow(stat_reset::kEmpowRequest);

} // namespace

const UseItemBase& StatClearStat() { return kStatClearStat; }
const UseItemBase& StatClearEmpow() { return kStatClearEmpow; }

} // namespace UseEffect
