/*
 * Using a card either asks the game database to open it or tells the player that it is not a
 * closed one. A closed card goes out as a 13/168 request naming the character and the item; an
 * empty cell or an item of another class is answered directly with 49/7. The item record is not
 * changed here.
 */
#include "itemfeature/UseItemCardOpen.h"

#include <cstring>

#include "foundation/CallTrace.h"
#include "item/ItemAttribute.h"
#include "item/ItemBox.h"
#include "itemfeature/UsedItemEffect.h"
#include "player/PlayerService.h"
#include "server/GameDBSession.h"
#include "server/LinkHandshake.h"
#include "server/ProtocolCommand.h"
#include "server/ServerLinkSet.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace UseEffect {

namespace {

constexpr uint8_t kClosedCardKind = 30;
constexpr uint16_t kCardOpenNotClosed = 11137;
constexpr ProtocolCommand kCardOpenAnswer{49, 7};

class UseItemCardOpen final : public UseItemNormal {
public:
    uint16_t uib_CanUseItem(Player&, ItemInventoryCell*) const override { return kUseDone; }

    bool uib_DirectUse(Player& p, uint8_t, ItemInventoryCell* cell) const override {
        const char* name = "UseEffect::UseItemCardOpen::uib_DirectUse";
        FUNCTION_TRACE(name);
        if (cell == nullptr) return true;
        const ItemRecord& item = cell->iic_Item;
        // The empty test comes first, so the class table is not asked about the id of an empty
        // cell.
        if (!item.ir_IsEmpty() && ItemAttributeClassContainer::Get()[item.ir_ItemID].iac_ItemClass() == kClosedCardKind) {
            PacketBuilder<64> out;
            PacketBuild b(out, 13, 168);
            b.u32(player::ObjectOps::Of(p).sp_GetCharNo(p)).u16(uint16_t(p.so_GetHandle()));
            // The request carries the command word of 49/7, the same command that the direct
            // refusal below uses.
            b.bytes(&item.ir_RegNo, 8).u16(kCardOpenAnswer.Word());
            if (LinkHandlers::SetLength(out, b.pb_Length(), name)) GameDBLinks().sls_SendPacket(out);
            return true;
        }
        // 49/7 {code}, 108 bytes long.
        constexpr int kLength = 108;
        PacketBuilder<kLength + 8> out;
        char* body = out.pp_SetProtocol(kCardOpenAnswer.department, kCardOpenAnswer.command);
        // The first two bytes hold the command word, so clearing starts behind them. The other 106
        // are zeroed because the code fills just two, and the rest would otherwise carry leftover
        // memory.
        std::memset(body + 2, 0, kLength - 2);
        const uint16_t code = kCardOpenNotClosed;
        std::memcpy(body + 2, &code, 2);
        LinkHandlers::AppendReply(p, out, kLength, name);
        return true;
    }
};

const UseItemCardOpen kCardOpenEffect;

} // namespace

const UseItemBase& CardOpen() { return kCardOpenEffect; }

} // namespace UseEffect
