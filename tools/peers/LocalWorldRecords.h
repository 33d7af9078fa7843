#pragma once
// What the local world's world manager answers, built from the character
// store: 4/76 for a 4/75, and for a 4/28 the character's records then 4/29
// (4/30 alone when the store has no such character).
#include <string>
#include <vector>

#include "player/CharacterDataRecords.h"
#include "player/MapLoginPackets.h"
#include "player/WorldEventPackets.h"
#include "player/RegistNumberCheck.h"
#include "tools/peers/CharacterStore.h"
#include "tools/peers/FrameCodec.h"
#include "tools/peers/ItemStore.h"

namespace peers {

// The ID of a 20-byte field: its bytes up to the first NUL.
std::string FieldText(const char* field, size_t size);

// The 4/76 for a 4/75: the stored character of that ID, or registration
// numbers 0xFFFFFFFF when there is none (the zone then refuses the login).
Frame RegistNumberAnswer(const CharacterStore& store, const layout::NC_CHAR_REGISTNUMBER_REQ& request);

// The answer to a 4/28: the records of the character of that number in the
// order the zone relies on (base and shape first), then 4/29; 4/30 alone
// when the number or the ID is not the store's.
// The items, money and fame come from the item store when it holds the
// character.
std::vector<Frame> CharacterDataAnswer(const CharacterStore& store, const layout::NC_CHAR_ZONE_CHARDATA_REQ& request,
                                       const ItemStore* items = nullptr);

// A timed world event for every player (no level, class or map filter)
// giving one state from start to end (seconds since 1970).
layout::WorldEventRecord WorldEventFor(uint16_t id, int32_t start, int32_t end, uint16_t abstateID);
// 52/11 with the record, 52/12 with the id.
Frame WorldEventAdd(const layout::WorldEventRecord& record);
Frame WorldEventDelete(uint16_t id);
// The game database's 4/180 for a 4/179: result 1 when the store's character
// of that ID has that number, else 0.
Frame RegistVerifyAnswer(const CharacterStore& store, const layout::NC_CHAR_REGNUM_VARIFICATION_REQ& request);

// The layout of a received frame, or null when the frame is too short.
template <class T>
const T* FrameLayout(const Frame& f, std::string& packet) {
    packet.assign(1, char(f.command & 0xff));
    packet.push_back(char(f.command >> 8));
    packet += f.body;
    return PacketLayout<T>(packet.data(), int(packet.size()));
}

} // namespace peers
