/*
 * Builds one menu packet in a static buffer over several calls and sends it to the player. The
 * title call starts the packet and clears the player's actor, the item calls append a text to the
 * packet and a function to the actor, and the opening fills in the head and sends. The buffer is
 * shared by all players, so one menu has to be finished before another is begun.
 */
#include "mob/ServerMenu.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "mob/MobPlayerState.h"
#include "server/ProtocolPacket.h"
#include "world/OrvelObject.h"

namespace ServerMenu {

namespace {

// Zeroes the whole field first, so no bytes of an earlier menu go out with a shorter text. A text
// that fills the field is sent without a terminator.
void Text(char* at, const char* text, size_t size) {
    std::memset(at, 0, size);
    if (text != nullptr)
        std::memcpy(at, text, strnlen(text, size));
}

// The menu under construction (main thread only).
PacketBuilder<kHeadLength + kItemLength * ServerMenuActor::kMaxEntries + 1>& Menu() {
    static PacketBuilder<kHeadLength + kItemLength * ServerMenuActor::kMaxEntries + 1> menu;
    return menu;
}

MenuHead* Head() { return reinterpret_cast<MenuHead*>(Menu().pp_Data()); }

} // namespace

ServerMenuActor* sp_GetServerMenuActor(OrvelObjectClass::OrvelObject& player) {
    MobPlayerState* state = MobPlayerState::Of(player);
    return state != nullptr ? &state->serverMenu : nullptr;
}

OrvelObjectClass::OrvelObject& sp_ServerMenuTitle(OrvelObjectClass::OrvelObject& player, const char* title) {
    MenuHead* head = Menu().pp_Layout<MenuHead>({DEPT_MENU, 1});
    Text(head->title, title, kTitleSize);
    // An object without this state still gets its title laid out; only the clearing is skipped.
    if (MobPlayerState* state = MobPlayerState::Of(player)) {
        state->serverMenu.sma_ClearEntries();
        state->menuWithoutRange = false;
    }
    return player;
}

OrvelObjectClass::OrvelObject& sp_ServerMenuItem(OrvelObjectClass::OrvelObject& player,
                                                 ServerMenuActor::Function function, const char* text,
                                                 const void* data, size_t length) {
    MenuHead* head = Head();
    // The count in the packet head is the running position, so items can be laid out even for an
    // object without an actor.
    const uint8_t count = head->count;
    if (count >= ServerMenuActor::kMaxEntries) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_ServerMenuItem : Too many items", count);
        return player;
    }
    // Items follow the head without gaps: the third one, at count 2, starts at byte 144 + 2 * 33 =
    // 210.
    MenuItem* item = reinterpret_cast<MenuItem*>(Menu().pp_Data() + kHeadLength + kItemLength * count);
    // The title call empties packet and actor together, so this index is also the slot where
    // sma_Regist puts the function.
    item->index = count;
    Text(item->text, text, kItemTextSize);
    head->count = uint8_t(count + 1);
    if (ServerMenuActor* actor = sp_GetServerMenuActor(player))
        actor->sma_Regist(function, data, length);
    return player;
}

OrvelObjectClass::OrvelObject& sp_ServerMenuOpen(OrvelObjectClass::OrvelObject& player, uint8_t replyKind,
                                                 uint16_t npcHandle, const LocationRecord* position,
                                                 uint16_t range) {
    ProtocolPacket& out = Menu();
    MenuHead* head = Head();
    const LocationRecord& own = *player.so_GetLocation();
    const LocationRecord& at = position != nullptr ? *position : own;
    head->replyKind = replyKind;
    head->npcHandle = npcHandle;
    head->x = at.x;
    head->y = at.y;
    head->range = range;
    // Only the used part is sent: three items give 144 + 99 = 243 bytes.
    int32_t length = kHeadLength + kItemLength * head->count;
    if (out.pp_SetPacketLen(length))
        player.so_SendProtocol(out);
    else
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_ServerMenuOpen : Packet Too Long", length);
    // Stores where the player stands, even when the packet showed another position.
    if (ServerMenuActor* actor = sp_GetServerMenuActor(player))
        actor->sma_SetOpenPosition(own.x, own.y);
    return player;
}

} // namespace ServerMenu
