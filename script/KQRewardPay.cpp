/*
 * Draws a kingdom quest's reward row and pays it through the game database. sp_KQReward fills a
 * chest, sums the other rewards, sends request 22/21 and leaves money and fame locked under the
 * request's index. The two answer handlers later apply or free those locks, while experience is
 * given directly after sending. Callers reach the row by quest handle or by name.
 */
#include "script/KQRewardPay.h"

#include <cstring>

#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "foundation/RandomTable.h"
#include "item/ItemDB.h"
#include "item/ItemEquip.h"
#include "item/TreasureChestMaker.h"
#include "itemfeature/OrvelReward.h"
#include "player/ExperiencePlayer.h"
#include "player/PlayerService.h"
#include "script/KingdomQuest.h"
#include "script/KingdomQuestReward.h"
#include "server/PacketReader.h"
#include "world/ObjectCasts.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace KQRewardPay {

namespace {

constexpr const char* kName = "OrvelObjectClass::OrvelPlayer::sp_KQReward";
// {handle, character number, lock index}.
constexpr int kAnswerLength = 10;
constexpr uint32_t kMax32 = 0xFFFFFFFFu;
// Lower than the 32-bit limit of the others, since the sum is later cast to int32_t and a larger
// one would turn negative.
constexpr uint32_t kMaxExp = 0x7FFFFFFFu;  // the gain takes a signed amount

uint16_t U16At(const uint8_t* raw, int at) {
    uint16_t v;
    std::memcpy(&v, raw + at, 2);
    return v;
}

// A negative map index, meaning no map, is sent as 0xFFFF.
uint16_t MapIdOf(Player& p) {
    const int16_t index = p.so_mapindex();
    return index < 0 ? 0xFFFF : uint16_t(index);
}

} // namespace

// Adding in 64 bits keeps the carry: 0x7FFFFFF0 plus 0x20 is 0x80000010, which a limit of
// 0x7FFFFFFF cuts to 0x7FFFFFFF.
uint32_t AddCapped(uint32_t sum, uint32_t amount, uint32_t limit) {
    const uint64_t total = uint64_t(sum) + amount;
    return total > limit ? limit : uint32_t(total);
}

void sp_KQReward(Player& p, const KingdomQuestRew& row) {
    FUNCTION_TRACE(kName);
    const uint8_t mode = p.so_GetMode();
    if (mode == 0 || mode == 3) return;
    // One byte longer than the 32-byte field, so a name that fills the field still ends in a zero.
    char chestName[33] = {};
    std::memcpy(chestName, row.raw + KingdomQuestRewRow::kChest, 32);
    uint16_t chestID = g_ItemDataBox.idb_IndexFromName(chestName);
    // An unknown chest name becomes id 0; the count test after the maker then decides whether
    // there is anything to pay.
    if (chestID == ItemDataBox::kNoItem) chestID = 0;
    TreasureChestMaker maker(chestID, kCreation, 0);
    if (maker.tcm_Count() == 0) return;

    const uint32_t classMask = uint32_t(ItemEquip::sp_GetItemWhoEquipClassGrup(p));
    Sums sums;
    for (int i = 0; i < KingdomQuestRewRow::kSlots; ++i) {
        const uint16_t chance = U16At(row.raw, KingdomQuestRewRow::kChances + 2 * i);
        // Each slot is drawn on its own, so one row can pay several rewards or none. A chance of
        // 250 passes draws below 250, and a chance of 0 fails a draw of 0 too.
        if (g_RandomTable.wr.wr_Random(1000) >= chance) continue;
        const OrvelReward* reward = RewardData::rd_Find(U16At(row.raw, KingdomQuestRewRow::kRewards + 2 * i));
        if (reward == nullptr) continue;
        uint32_t amount;
        std::memcpy(&amount, reward->raw + 36, 4);
        // The kind byte picks the target: 1 puts an item into the chest, 2 to 4 add the amount to
        // experience, money or fame, and other kinds pay nothing.
        switch (reward->raw[2]) {
        case 1:
            if (maker.tcm_ItemMake(kCreation, *reward, classMask) != TreasureChestMaker::kNoItem) ++sums.items;
            break;
        case 2: sums.exp = AddCapped(sums.exp, amount, kMaxExp); break;
        case 3: sums.money = AddCapped(sums.money, amount, kMax32); break;
        case 4: sums.fame = AddCapped(sums.fame, amount, kMax32); break;
        default: break;
        }
    }

    // Fame and money: one record each under the request's index.
    ItemDB::Request req(p, 2, kName, ItemDB::FailAnswer{{0, 0}, 0});
    if (!req.Ok()) return;
    const uint32_t charNo = player::ObjectOps::Of(p).sp_GetCharNo(p);
    PacketBuild h(req.Packet(), 22, 21);
    h.u32(sums.fame).u32(sums.money).u32(0).u16(uint16_t(p.so_GetHandle())).u32(charNo).u32(charNo);
    // The fields after the command word take 34 bytes, so the list begins at 2 + 34 = 36, which is
    // kListAt. A field added here must move that constant too.
    h.u16(req.LockIndex()).u16(MapIdOf(p)).u32(0).u32(0);
    uint8_t* list = reinterpret_cast<uint8_t*>(req.Packet().pp_Data()) + kListAt;
    // One byte is held back for the terminating 0: a capacity of 100 leaves 100 - 36 - 1 = 63
    // bytes for the list.
    const int room = int(req.Packet().pp_Capacity()) - kListAt - 1;
    const int written = maker.tcm_PutInto(0, list, room, 0, nullptr, kRewardBox);
    if (written <= 0) return;
    list[written] = 0;
    // A frame that does not fit is logged by Send and holds nothing.
    if (!req.Send(kListAt + written + 1)) return;
    // Locked only after the request has left, with the same sums that were sent, so a success
    // applies exactly what the database was told.
    req.Locks().icl_StoreMoney(req.LockIndex(), sums.money, 0, 1);
    req.Locks().icl_StoreFame(req.LockIndex(), sums.fame, 1);
    req.Done();
    // Experience is not part of the request, so it does not wait for the answer; earlier returns
    // skip it.
    if (sums.exp != 0) PlayerExperience::sp_GainExp(p, int32_t(sums.exp), PlayerExperience::kNoHandle, PlayerExperience::kNoHandle);
}

void so_ply_KQRewardStruct(OrvelObjectClass::OrvelObject& o, int32_t questHandle) {
    Player* p = CastToPlayer(&o);
    const KingdomQuest::KQElement* e = KingdomQuest::g_KingdomQuestContainer.kqc_SearchHandle(questHandle);
    if (p == nullptr || e == nullptr) return;
    if (const KingdomQuestRew* row = g_KingdomQuestReward.kqr_FindById(e->kqe_RewardId())) sp_KQReward(*p, *row);
}

void so_ply_KQRewardIndex(OrvelObjectClass::OrvelObject& o, const char* name) {
    Player* p = CastToPlayer(&o);
    if (p == nullptr) return;
    if (const KingdomQuestRew* row = g_KingdomQuestReward.kqr_FindByName(name)) sp_KQReward(*p, *row);
}

// A success for a dead player is applied too: the database has paid, and
// dropping the answer would hold the money and fame until he leaves.
void gds_NC_KQ_REWARDSUC_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_KQ_REWARDSUC_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, kAnswerLength)) return;
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    ItemDB::Apply(*p, PacketField<uint16_t>(packet, 8), name);
}

// Releases the money and fame held since the send without crediting them.
void gds_NC_KQ_REWARDFAIL_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_KQ_REWARDFAIL_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, kAnswerLength)) return;
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    ItemDB::Free(*p, PacketField<uint16_t>(packet, 8));
}

} // namespace KQRewardPay
