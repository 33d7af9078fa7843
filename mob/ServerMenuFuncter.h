#pragma once
// The answer functions of server menus of general use. Each takes the
// answering player and a copy of its entry's 104-byte data.
#include <cstdint>

namespace OrvelObjectClass {
class OrvelObject;
}

struct ServerMenuFuncter {
    // "No": the open menu is dropped and the menu-without-range flag cleared.
    static void smfm_Cancel(OrvelObjectClass::OrvelObject& player, uint8_t* data);
    // "Yes" of the release question: data {kind (4), registration number (4)};
    // the dungeon of that holder is emptied here and in every zone of the ring.
    static void smfm_DeleteInstanceDungeon(OrvelObjectClass::OrvelObject& player, uint8_t* data);
};
