// The furniture endurance kit: the owner spends one kit on a piece of his
// furniture; the kit is held under a lock and the new end date goes to the
// game database (13/139); the furniture's date and grade change in the
// house only on the database's success (13/140), a refusal frees the kit.
#include <cstring>
#include <ctime>

#include "abstate/AbstateService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemClassQuery.h"
#include "foundation/ItemDataBox.h"
#include "foundation/PackedDate.h"
#include "foundation/TextLog.h"
#include "house/HousePlayer.h"
#include "house/MiniHouse.h"
#include "house/MiniHouseEffect.h"
#include "house/MiniHousePlayer.h"
#include "house/MiniHouseTables.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "itemfeature/ChargedItemEffect.h"
#include "itemfeature/ItemFeatureTableRows.h"
#include "platform/Clock.h"
#include "player/PlayerService.h"
#include "server/PacketReader.h"
#include "world/AxialListPacketBroadcast.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace house {

namespace {

// Spending a kit takes two steps joined by the database's answer. The request handler screens the
// player, then the use function finds the house, kit and furniture, works out the new date and
// sends it, leaving the kit's outcome on the cell lock. The answer handler settles that lock by
// the index the packet carries back, then has the update function write date and grade into the
// furniture cell. Codes travel as return values: kKitDone from the use function means sent, from
// the update function it means changed and already answered.
constexpr uint16_t kKitDone = 6768, kKitMayNotAct = 6769, kKitNotOnMap = 6770, kKitWrong = 6771,
                   kKitBusy = 6772, kKitEmpty = 6773, kKitNoHouse = 6774, kKitClass = 6776,
                   kKitNoFurniture = 6777, kKitNoFullTime = 6778, kKitNeverStarted = 6779, kKitNotOwner = 6781;
constexpr uint32_t kKitKind = 27, kKitItemClass = 2;
constexpr uint16_t kStateNoKit = 326, kDatabaseDone = 1792;
const char* const kKitName = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_MH_FURNITURE_ENDURE_KIT_USE_REQ";

// 12/52 {new end date (0 in a refusal), code}.
void KitAnswer(Player& p, uint32_t date, uint16_t code) {
    PacketBuilder<16> out;
    PacketBuild b(out, 12, 52);
    b.u32(date).u16(code);
    if (b.pb_Finish()) p.so_SendProtocol(out);
}

} // namespace

uint32_t EndureKitEndDate(uint32_t endDate, uint32_t kitHours, uint32_t fullHours, int64_t now) {
    // A low byte of 255 marks a date that never wears. It has to leave here, before the conversion
    // below would read it as a calendar date.
    if ((endDate & 0xFF) == 255) return endDate;
    // Widened before the multiplication: in 32 bits, hours times 3600 would wrap above 1193046
    // hours.
    const int64_t limit = now + int64_t(fullHours) * 3600;
    const int64_t end = PackedDateTime(endDate).pdt_ToTime64();
    const int64_t base = end < now ? now : end;
    // With full time 100 hours and a 50 hour kit: 30 hours left gives now plus 80; 80 left would
    // give 130 and is cut to 100; a date already passed counts from now and gives 50.
    const int64_t candidate = base + int64_t(kitHours) * 3600;
    const time_t result = time_t(candidate <= limit ? candidate : limit);
    struct tm local {};
    localtime_r(&result, &local);
    return PackedDateTime::pdt_FromTm(local).pdt_Value;
}

// Returns kKitDone once the request is sent; any other code is a refusal that the caller turns
// into the answer. The furniture cell is only read here.
uint16_t so_ply_MH_FurnitureEndureKitUse(Player& p, uint8_t slot, uint16_t furniture) {
    MiniHouse* h = so_ply_MH_GetMiniHouseObject(p);
    if (h == nullptr) return kKitNoHouse;
    player::ObjectOps& ops = player::ObjectOps::Of(p);
    // Being inside the house is not enough: the owner's character number must match and the house
    // must hold this very player object as its owner.
    if (h->so_mh_GetOwnerRegNum() != ops.sp_GetCharNo(p) || h->smh_Owner() != &p) return kKitNotOwner;
    ItemBag* inventory = PlayerItems::OfPlayer(p).inventory.ci_Box(9);
    // The slot comes straight from the packet, so it is bounded here before ib_Cell is reached.
    // Box 9 is the one used for the lock check and the cell words below too.
    if (inventory == nullptr || slot >= inventory->ib_Capacity()) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_MH_FURNITURE_ENDURE_KIT_USE_REQ : wrong slot",
                               slot);
        return kKitWrong;
    }
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr || locks->icl_IsLocked(uint8_t(9), uint16_t(slot))) return kKitBusy;
    const ItemInventoryCell& kit = inventory->ib_Cell(slot);
    const uint16_t kitID = kit.iic_Item.ir_ItemID;
    // An empty cell skips the item lookup and is refused with kKitWrong just below.
    const ItemDataBox::ItemEntry* entry = kit.iic_Item.ir_IsEmpty() ? nullptr : g_ItemDataBox[kitID];
    if (entry == nullptr) return kKitWrong;
    if (entry->info == nullptr) {
        g_Assert.ac_AssertFail(
            "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_MH_FURNITURE_ENDURE_KIT_USE_REQ : Try to use empty endure kit cell",
            slot);
        return kKitEmpty;
    }
    if (ItemClassQuery::iacc_ClassNumber(entry->info) != kKitItemClass) return kKitClass;
    const uint32_t lot = kit.iic_GetLot();
    if (lot == 0) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_MH_FURNITURE_ENDURE_KIT_USE_REQ : Try to use lot 0 item",
                               slot);
        return kKitEmpty;
    }
    const ChargedEffect* kitRow = g_ChargedBuffDataBox.cideb_FindByItem(kitID);
    if (kitRow == nullptr || kitRow->kind != kKitKind) return kKitWrong;
    const ItemInventoryCell* cell = h->so_mh_GetItemCellByFurnitureHandle(furniture);
    if (cell == nullptr) return kKitNoFurniture;
    uint32_t endDate;
    // Copied bytewise, as the date sits at attribute offset 23, which need not be aligned for a
    // 32-bit read. Zero means the wear time has not begun; placing the furniture fills it in.
    std::memcpy(&endDate, cell->iic_Item.ir_Attr + 23, 4);
    if (endDate == 0) return kKitNeverStarted;
    const MiniHouseFurniture* row = minihouse_table::FurnitureRow(cell->iic_Item.ir_ItemID);
    if (row == nullptr) return kKitNoFurniture;
    // The same column that placing uses for the first end date, in hours. With zero there is no
    // full time to cap the kit against.
    const uint16_t full = g_MiniHouseEndureDataBox.mhe_Row(row->endureRow).value[0];
    if (full == 0) return kKitNoFullTime;
    const uint32_t newDate = EndureKitEndDate(endDate, kitRow->value, full, int64_t(platform::NowSeconds()));

    // One kit spent: the last one clears the cell, else one less is stored.
    const bool last = lot == 1 || !kit.iic_Kind->iac_IsLotItem();
    // The smaller lot goes into a copy; the inventory cell keeps its old count until the lock is
    // applied.
    ItemRecord copy = kit.iic_Item;
    if (!last && !kit.iic_Kind->iac_SetLot(copy, lot - 1)) return kKitWrong;
    // Refusals are answered here, in the kit's own 12/52 form, and once; a
    // cut link cuts the owner, who is told nothing more.
    ItemDB::Request r(p, 1, kKitName, {{0, 0}, 0});
    if (!r.Ok()) return kKitBusy;
    PacketBuild b(r.Packet(), 13, 139);
    b.u16(furniture).bytes(&cell->iic_Item.ir_RegNo, 8).u32(newDate);
    b.u16(p.so_OwnHandle()).u32(ops.sp_GetCharNo(p)).bytes(&kit.iic_Item.ir_RegNo, 8).u16(r.LockIndex());
    // This flag decides the packet's shape: 1 ends it here, 0 is followed by the item ID and the
    // written attributes of the reduced stack.
    b.u8(last ? 1 : 0);
    if (!last) {
        uint8_t form[256];
        const uint8_t* end = kit.iic_Kind->iac_WriteAttribute(copy, form);
        b.u16(kitID).bytes(form, int32_t(end - form));
    }
    if (!r.Send(b.pb_Length())) return kKitWrong;
    const uint16_t cellWord = ItemCellLocation::icl_Make(9, slot);
    // The lock records what the cell will become, cleared or holding the copy, so that the
    // database's answer can settle it by index alone.
    if (last) r.Locks().icl_ClearItem(r.LockIndex(), cellWord, cellWord, cellWord);
    else r.Locks().icl_StoreItem(r.LockIndex(), cellWord, copy, cellWord, cellWord);
    r.Done();
    return kKitDone;
}

// Sends the success answer itself, so a caller answers only for codes other than kKitDone.
uint16_t so_ply_MH_FurnitureEndureUpdate(Player& p, uint16_t furniture, uint32_t date) {
    MiniHouse* h = so_ply_MH_GetMiniHouseObject(p);
    if (h == nullptr) return kKitNoHouse;
    ItemInventoryCell* cell = h->so_mh_GetItemCellByFurnitureHandle(furniture);
    if (cell == nullptr) return kKitEmpty;
    uint8_t* a = cell->iic_Item.ir_Attr;
    std::memcpy(a + 23, &date, 4);
    const MiniHouseFurniture* row = minihouse_table::FurnitureRow(cell->iic_Item.ir_ItemID);
    uint8_t grade = 0;
    if (row == nullptr || !g_MiniHouseEndureDataBox.mhe_GetGrade(row->endureRow, date, &grade)) return kKitWrong;
    a[27] = grade;
    KitAnswer(p, date, kKitDone);
    // Bit 0 of the first attribute byte marks placed furniture. A piece that is not placed has its
    // new grade stored but not broadcast to the map.
    if ((a[0] & 1) == 0) return kKitDone;
    PacketBuilder<16> out;
    PacketBuild b(out, 35, 97);
    b.u8(1).u16(furniture).u8(grade).u8(1);
    AxialListPacketBroadcast broadcast(out, b.pb_Length());
    if (broadcast.alpb_Length() != 0) p.so_AllInMap1(&broadcast, true);
    return kKitDone;
}

void sp_NC_ITEM_MH_FURNITURE_ENDURE_KIT_USE_REQ(Player& p, NETCOMMAND* packet, int n) {
    FUNCTION_TRACE(kKitName);
    // Five bytes: the command word, the slot at 2 and the furniture handle at 3.
    if (!PacketHasLength(kKitName, n, 5)) return;
    const uint8_t mode = p.so_GetMode();
    player::ObjectOps& ops = player::ObjectOps::Of(p);
    const bool blocked = (ops.sp_GetBusyFlags(p) & ((1u << 2) | (1u << 5))) != 0;
    const HousePlayerState* s = HousePlayerState::Of(p);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    uint16_t code = 0;
    // The first condition that holds picks the code, so the order matters: the house state is
    // tested for null before its field is read, and the locks before icl_IsBusy.
    if (mode != 1 && mode != 2) code = kKitMayNotAct;
    else if (s == nullptr || s->miniHouse == HousePlayerState::kNoHouse) code = kKitNoHouse;
    else if (blocked) code = kKitMayNotAct;
    else if (p.so_GetFieldMap() == nullptr) code = kKitNotOnMap;
    else if (locks == nullptr || locks->icl_IsBusy()) code = kKitBusy;
    else if (abstate::ObjectOps::Of(p).so_IsAbstateActive(p, kStateNoKit)) code = kKitMayNotAct;
    if (code == 0)
        code = so_ply_MH_FurnitureEndureKitUse(p, PacketField<uint8_t>(packet, 2), PacketField<uint16_t>(packet, 3));
    // Silence on kKitDone is intended: the player gets the result when the database has answered.
    if (code != kKitDone) KitAnswer(p, 0, code);
}

// 13/140 {handle, character number, 8 lock, 10 furniture, 12 not read, 20 date, 24 code}.
void gds_NC_ITEMDB_FURNITURE_ENDURE_ACK(NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_FURNITURE_ENDURE_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 26)) return;
    // Looked up by handle and character number together; without a match there is no player to
    // settle a lock for.
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    const uint16_t lockIndex = PacketField<uint16_t>(packet, 8), code = PacketField<uint16_t>(packet, 24);
    // A dead owner's kit still follows the database, so the store and the
    // zone agree; the furniture waits for his next kit.
    if (p->so_IsDead()) {
        if (code == kDatabaseDone) ItemDB::Apply(*p, lockIndex, "GameDBSession::gds_NC_ITEMDB_FURNITURE_ENDURE_ACK : ");
        else ItemDB::Free(*p, lockIndex);
        return;
    }
    // The database's own refusal code is passed on to the player unchanged, with a zero date.
    if (code != kDatabaseDone) {
        KitAnswer(*p, 0, code);
        ItemDB::Free(*p, lockIndex);
        return;
    }
    // The kit is settled before the furniture is touched, so a refusal from the update below does
    // not give the kit back.
    ItemDB::Apply(*p, lockIndex, "GameDBSession::gds_NC_ITEMDB_FURNITURE_ENDURE_ACK : ");
    const uint16_t result =
        so_ply_MH_FurnitureEndureUpdate(*p, PacketField<uint16_t>(packet, 10), PacketField<uint32_t>(packet, 20));
    if (result != kKitDone) KitAnswer(*p, 0, result);
}

} // namespace house
