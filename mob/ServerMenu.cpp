#include "mob/ServerMenu.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "mob/MobPlayerState.h"
#include "server/ProtocolPacket.h"
#include "world/OrvelObject.h"

namespace ServerMenu {

namespace {
constexpr int kReplyKind = 130;
constexpr int kNPC = 131;
constexpr int kX = 133;
constexpr int kY = 137;
constexpr int kRange = 141;
constexpr int kCount = 143;

void Text(char* at, const char* text, size_t size) {
    std::memset(at, 0, size);
    if (text != nullptr)
        std::memcpy(at, text, strnlen(text, size));
}
} // namespace

ServerMenuActor* sp_GetServerMenuActor(OrvelObjectClass::OrvelObject& player) {
    MobPlayerState* state = MobPlayerState::Of(player);
    return state != nullptr ? &state->serverMenu : nullptr;
}

OrvelObjectClass::OrvelObject& sp_ServerMenuTitle(OrvelObjectClass::OrvelObject& player, const char* title) {
    char* p = ProtocolPacket::pp_Shared().pp_SetProtocol(15, 1);
    Text(p + 2, title, kTitleSize);
    p[kCount] = 0;
    if (MobPlayerState* state = MobPlayerState::Of(player)) {
        state->serverMenu.sma_ClearEntries();
        state->menuWithoutRange = false;
    }
    return player;
}

OrvelObjectClass::OrvelObject& sp_ServerMenuItem(OrvelObjectClass::OrvelObject& player,
                                                 ServerMenuActor::Function function, const char* text,
                                                 const void* data, size_t length) {
    char* p = ProtocolPacket::pp_Shared().pp_Data();
    uint8_t count = uint8_t(p[kCount]);
    if (count >= ServerMenuActor::kMaxEntries) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_ServerMenuItem : Too many items", count);
        return player;
    }
    char* item = p + kHeadLength + kItemLength * count;
    item[0] = char(count);
    Text(item + 1, text, kItemTextSize);
    p[kCount] = char(count + 1);
    if (ServerMenuActor* actor = sp_GetServerMenuActor(player))
        actor->sma_Regist(function, data, length);
    return player;
}

OrvelObjectClass::OrvelObject& sp_ServerMenuOpen(OrvelObjectClass::OrvelObject& player, uint8_t replyKind,
                                                 uint16_t npcHandle, const LocationRecord* position,
                                                 uint16_t range) {
    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    char* p = out.pp_Data();
    const LocationRecord& own = *player.so_GetLocation();
    const LocationRecord& at = position != nullptr ? *position : own;
    p[kReplyKind] = char(replyKind);
    std::memcpy(p + kNPC, &npcHandle, 2);
    std::memcpy(p + kX, &at.x, 4);
    std::memcpy(p + kY, &at.y, 4);
    std::memcpy(p + kRange, &range, 2);
    int32_t length = kHeadLength + kItemLength * uint8_t(p[kCount]);
    if (out.pp_SetPacketLen(length))
        player.so_SendProtocol(out);
    else
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_ServerMenuOpen : Packet Too Long", length);
    if (ServerMenuActor* actor = sp_GetServerMenuActor(player))
        actor->sma_SetOpenPosition(own.x, own.y);
    return player;
}

} // namespace ServerMenu
