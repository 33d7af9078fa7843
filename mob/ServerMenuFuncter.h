#pragma once
// The answer functions of server menus of general use. Each takes the
// answering player and a copy of its entry's 104-byte data.
#include <cstdint>

namespace OrvelObjectClass {
class OrvelObject;
}

struct ServerMenuFuncter {
#pragma pack(push, 1)
    // The entry of a script's menu item: its owner, the owner's function
    // (cut to 20 bytes) and the owner's pool serial, so an item picked after
    // the owner left never runs the function of an object that reused its slot.
    struct LuaMenuEntry {
        uint16_t owner;
        char function[20];
        uint32_t ownerSerial;
    };
#pragma pack(pop)

    // "No": the NPC conversation ends with the menu dropped, and the
    // menu-without-range flag is cleared.
    static void smfm_Cancel(OrvelObjectClass::OrvelObject& player, uint8_t* data);
    // "Yes" of a gate: data {link (97), 1 when a level range follows, lowest,
    // highest}. The player moves only while the open NPC's role allows the link.
    static void smfm_Link(OrvelObjectClass::OrvelObject& player, uint8_t* data);
    // data {link}: only while the menu-without-range flag holds.
    static void smfm_LinkWithoutNPC(OrvelObjectClass::OrvelObject& player, uint8_t* data);
    // data {owner number, key (20), byte 24, owner kind at 28}: the ring
    // looks for the dungeon of that key.
    static void smfm_LinkToDungeon(OrvelObjectClass::OrvelObject& player, uint8_t* data);
    // "Yes" of the release question: data {kind (4), registration number (4)};
    // the dungeon of that holder is emptied here and in every zone of the ring.
    static void smfm_DeleteInstanceDungeon(OrvelObjectClass::OrvelObject& player, uint8_t* data);
    // data {LuaMenuEntry}: the owner, while it is still the same object,
    // runs its script function with (owner, player, "").
    static void smfm_LuaFuncExec(OrvelObjectClass::OrvelObject& player, uint8_t* data);
};
