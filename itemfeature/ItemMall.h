#pragma once
// The item mall's goods ("ItemShop.orv": rows of one goods number form one
// goods record of up to ten sets {item, count}) and the charged inventory
// page a player opens (12/32 → 13/99 → 13/100 → 12/33), and the withdrawal
// of one purchase into free inventory cells (12/34 → 13/101 → 13/102 →
// 12/35), which the cells hold only once the database made the items.
#include <cstdint>
#include <vector>

#include "foundation/DataReader.h"
#include "itemfeature/ItemFeatureTableRows.h"
#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

class ItemMall {
public:
    static constexpr uint32_t kMaxGoods = 8192;
    static constexpr uint32_t kMaxSets = 10;
    struct Set {
        uint16_t itemID = 0xFFFF;
        uint32_t count = 0;
    };
    struct Goods {
        uint32_t goodsNo = 0;
        uint32_t setCount = 0;
        Set sets[kMaxSets];
    };

    // Start: a bad row stops the server.
    void im_Load();
    // The goods of the rows in file order; false (with the line) at a bad row.
    bool im_Build(const ItemShop* rows, uint32_t count);
    // The goods record of the number; null when none.
    const Goods* im_GetGoods(uint32_t goodsNo) const;
    uint32_t im_GoodsCount() const { return uint32_t(goods_.size()); }

private:
    bool im_NewSet(const ItemShop& row);
    bool im_AddSet(Goods& goods, const ItemShop& row);

    BinaryDataBox<ItemShop> rows_;
    std::vector<Goods> goods_;
};

extern ItemMall g_ItemMall;

namespace item_mall {

using Player = OrvelObjectClass::OrvelPlayer;

enum Code : uint16_t {
    kDone = 4161,
    kNotNow = 4162,
    kNotOpened = 4163,
    kNoEntry = 4164,
    kNoRoom = 4165,
    kNoMap = 4166,
    kPending = 4167,
    kNoGoods = 4171,
    kNoItemData = 4172,
};

// 12/32 {16-bit page}.
void sp_NC_ITEM_CHARGEDINVENOPEN_REQ(Player& p, const NETCOMMAND* packet, int n);
// 13/100 from the game database.
void gds_NC_ITEMDB_CHARGED_LIST_ACK(const NETCOMMAND* packet, int n);
// 12/34 {32-bit purchase key}.
void sp_NC_ITEM_CHARGED_WITHDRAW_REQ(Player& p, const NETCOMMAND* packet, int n);
// 13/102 from the game database.
void gds_NC_ITEMDB_CHARGED_WITHDRAW_ACK(const NETCOMMAND* packet, int n);
// The answer of the pending withdrawal: 12/35, then the cells filled (4161)
// or freed.
void so_ply_ChargedWithdraw(Player& p, uint16_t lockIndex, uint16_t code);
// The login forgets the page and any withdrawal of the last session.
void ResetMallState(Player& p);

} // namespace item_mall
