#include "itemfeature/ItemMall.h"

#include <cstring>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "itemfeature/ItemUse.h"
#include "player/PlayerService.h"
#include "server/GameDBSession.h"
#include "server/PacketReader.h"
#include "server/ServerLinkSet.h"
#include "server/StartupLoad.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

ItemMall g_ItemMall;

void ItemMall::im_Load() {
    FUNCTION_TRACE("ItemMall::im_Load");
    startup::ReadTableOrStop(rows_, "ItemShop.orv");
    std::vector<ItemShop> rows;
    for (uint32_t i = 0; const ItemShop* r = rows_.bdb_GetRow(i); ++i) rows.push_back(*r);
    if (!im_Build(rows.data(), uint32_t(rows.size()))) g_Assert.ac_AssertExit("ItemMall::im_Load");
}

bool ItemMall::im_Build(const ItemShop* rows, uint32_t count) {
    goods_.clear();
    for (uint32_t i = 0; i < count; ++i) {
        Goods* found = nullptr;
        for (Goods& g : goods_)
            if (g.goodsNo == rows[i].goodsNo) {
                found = &g;
                break;
            }
        if (found != nullptr) {
            if (!im_AddSet(*found, rows[i])) return false;
        } else if (!im_NewSet(rows[i])) {
            return false;
        }
    }
    return true;
}

bool ItemMall::im_NewSet(const ItemShop& row) {
    if (goods_.size() >= kMaxGoods) {
        g_Assert.ac_AssertFail("ItemMall::im_NewSet : Too many Goods", int(row.goodsNo));
        return false;
    }
    goods_.push_back(Goods{});
    goods_.back().goodsNo = row.goodsNo;
    return im_AddSet(goods_.back(), row);
}

bool ItemMall::im_AddSet(Goods& goods, const ItemShop& row) {
    if (goods.setCount >= kMaxSets) {
        g_Assert.ac_AssertFail("ItemMall::im_NewSet : Too many Set", int(goods.goodsNo));
        return false;
    }
    const std::string name(row.item, strnlen(row.item, sizeof row.item));
    const uint16_t id = g_ItemDataBox.idb_IndexFromName(name.c_str());
    if (id == ItemDataBox::kNoItem) {
        g_Assert.ac_AssertFail("ItemMall::im_AddSet : Null Item", name.c_str());
        return false;
    }
    goods.sets[goods.setCount].itemID = id;
    goods.sets[goods.setCount].count = row.count;
    ++goods.setCount;
    return true;
}

const ItemMall::Goods* ItemMall::im_GetGoods(uint32_t goodsNo) const {
    for (const Goods& g : goods_)
        if (g.goodsNo == goodsNo) return &g;
    return nullptr;
}

namespace item_mall {

namespace {

constexpr uint32_t kModesMall = 94;  // modes 1, 2, 3, 4, 6
constexpr int kEntry = 16;
constexpr int kPageEntries = ChargedItemList::kMax;
constexpr int kListHead = 13;  // command word, handle, character, code, flags, count

void MallPage(Player& p, uint16_t code, uint8_t flags, const std::vector<ChargedItemList::Entry>& entries) {
    PacketBuilder<16 + kEntry * kPageEntries> out;
    PacketBuild b(out, 12, 33);
    b.u16(code);
    if (code == kDone) {
        b.u8(flags).u16(uint16_t(entries.size()));
        for (const ChargedItemList::Entry& e : entries) b.u32(e.key).u32(e.goodsNo).u32(e.value2).u32(e.value3);
    }
    if (b.pb_Finish())
        p.so_SendProtocol(out);
    else
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelObject::so_ply_FillChargedInven : Packet Too Long", 0);
}

} // namespace

void sp_NC_ITEM_CHARGEDINVENOPEN_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* who = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_CHARGEDINVENOPEN_REQ";
    if (n < 4) {
        g_Assert.ac_AssertFail(who, n);
        return;
    }
    const uint16_t page = PacketField<uint16_t>(packet, 2);
    if (((kModesMall >> p.so_GetMode()) & 1) == 0) return MallPage(p, kNotNow, 0, {});
    player::ObjectOps& ops = player::ObjectOps::Of(p);
    PacketBuilder<32> out;
    PacketBuild b(out, 13, 99);
    const uint32_t first = uint32_t(page) * kPageEntries;
    b.u16(uint16_t(p.so_OwnHandle())).u32(ops.sp_GetCharNo(p)).u32(ops.sp_GetUserNo(p));
    b.u16(uint16_t(first)).u16(uint16_t(first + kPageEntries - 1));
    if (!b.pb_Finish() || !GameDBLinks().sls_SendPacket(out))
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_CHARGED_WITHDRAW_REQ : Packet Too Long", 0);
}

void gds_NC_ITEMDB_CHARGED_LIST_ACK(const NETCOMMAND* packet, int n) {
    const char* who = "GameDBSession::gds_NC_ITEMDB_CHARGED_LIST_ACK";
    if (n < kListHead) {
        g_Assert.ac_AssertFail(who, n);
        return;
    }
    const uint16_t handle = PacketField<uint16_t>(packet, 2);
    const uint32_t charNo = PacketField<uint32_t>(packet, 4);
    const uint16_t code = PacketField<uint16_t>(packet, 8);
    uint8_t flags = PacketField<uint8_t>(packet, 10);
    const uint16_t count = PacketField<uint16_t>(packet, 11);
    // Every entry the count names lies within the body.
    if (code == kDone && kListHead + int(count) * kEntry > n) {
        g_Assert.ac_AssertFail(who, int(count));
        return;
    }
    Player* p = ItemDB::AnswerPlayer(handle, charNo);
    if (p == nullptr) return;
    std::vector<ChargedItemList::Entry> shown;
    if (code == kDone) {
        ChargedItemList& page = PlayerItems::OfPlayer(*p).charged;
        if ((flags & 1) != 0) page.cil_Clear();
        for (int i = 0; i < count; ++i) {
            const int at = kListHead + i * kEntry;
            ChargedItemList::Entry e;
            e.key = PacketField<uint32_t>(packet, at);
            e.goodsNo = PacketField<uint32_t>(packet, at + 4);
            e.value2 = PacketField<uint32_t>(packet, at + 8);
            e.value3 = PacketField<uint32_t>(packet, at + 12);
            if (!page.cil_Append(e)) {
                flags = uint8_t(flags | 2);
                break;
            }
            shown.push_back(e);
        }
        item_use::StateOf(*p).mallOpened = true;
    }
    MallPage(*p, code, flags, shown);
}

} // namespace item_mall
