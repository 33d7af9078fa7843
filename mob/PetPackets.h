/*
 * Defines the byte layouts and codes of the pet packets exchanged with the client, the game
 * database and the world manager. The structs are packed and start with the command word, and the
 * list after them pairs each with its byte size. A request names the player by handle and the
 * stored pet by its regist number, which lets an answer be matched to the record that asked.
 */
#pragma once
// Department 53 (pets): the pet's records in the game database, the naming
// talk with the client and the pet that follows its master to another zone.
#include <cstdint>

#include "server/PacketFrame.h"
#include "server/PacketReader.h"

namespace pets {

constexpr uint8_t kDept = 53;
// A name of the full 16 bytes has no terminator, so readers must bound its length.
constexpr int kNameBytes = 16;

#pragma pack(push, 1)
struct SetTendencyDbReq {   // 53/1
    uint16_t command;
    uint16_t player;
    int32_t regist;
    uint8_t mind;
    uint8_t stress;
};
// The answer 53/4 carries no regist number, so the naming state of the player's record decides
// whether it is accepted.
struct SetNameDbReq {       // 53/3
    uint16_t command;
    uint16_t player;
    int32_t regist;
    char name[kNameBytes];
};
struct SetNameDbAck {       // 53/4 (at least these bytes)
    uint16_t command;
    uint16_t result;
    uint16_t player;
};
// newPet is 1 for a pet created during this summon and 0 for one loaded from the database.
struct AskNewNameReq {      // 53/5
    uint16_t command;
    uint16_t pet;
    int32_t petId;
    uint8_t newPet;
};
struct AskNewNameAck {      // 53/6
    uint16_t command;
    uint16_t answer;
    uint16_t pet;
};
struct SetNameReq {         // 53/7
    uint16_t command;
    uint16_t pet;
    char name[kNameBytes];
};
struct ResultPetId {        // 53/8, 53/10
    uint16_t command;
    uint16_t result;
    int32_t petId;
};
struct SetNameCancelReq {   // 53/9
    uint16_t command;
    uint16_t pet;
};
struct LoadInfoDbReq {      // 53/11
    uint16_t command;
    uint16_t player;
    int32_t regist;
};
struct LoadInfoDbAck {      // 53/12
    uint16_t command;
    uint16_t result;
    uint16_t player;
    int32_t regist;
    char name[kNameBytes];
    uint8_t mind;
    uint8_t stress;
};
// Sent with an empty name; the pet gets one later through the naming talk.
struct CreateDbReq {        // 53/13
    uint16_t command;
    uint16_t player;
    uint32_t charNo;
    char name[kNameBytes];
    uint8_t mind;
    uint8_t stress;
};
// regist is the number under which the new pet is stored; an answer holding -1 is ignored.
struct CreateDbAck {        // 53/14
    uint16_t command;
    uint16_t result;
    uint16_t player;
    int32_t regist;
};
struct UseItemFailAck {     // 53/17
    uint16_t command;
    uint16_t code;
};
// Packed size is 2 + 4 + 1 + 8 + 2 + 4 + 4 = 25. Without packing the 8-byte check would be padded
// to an aligned offset.
struct LinkResummonCmd {    // 53/18 from the world manager; 16/51 to it
    uint16_t command;
    uint32_t charNo;
    uint8_t flag;
    uint64_t check;
    uint16_t summonedCell;
    int32_t petId;
    int32_t regist;
};
struct NameNotice {         // 53/19, around the master
    uint16_t command;
    uint16_t pet;
    char name[kNameBytes];
};
struct CastStart {          // 8/71
    uint16_t command;
    uint16_t ms;
};
struct ItemUseAck {         // 12/22
    uint16_t command;
    uint16_t code;
    uint16_t cell;
    uint8_t kind;
};
#pragma pack(pop)
// The number is the packed size, here 2 + 2 + 4 + 1 + 1 = 10, and must change with the struct.
ZONE_PACKET_LAYOUT(SetTendencyDbReq, 10);
ZONE_PACKET_LAYOUT(SetNameDbReq, 24);
ZONE_PACKET_LAYOUT(SetNameDbAck, 6);
ZONE_PACKET_LAYOUT(AskNewNameReq, 9);
ZONE_PACKET_LAYOUT(AskNewNameAck, 6);
ZONE_PACKET_LAYOUT(SetNameReq, 20);
ZONE_PACKET_LAYOUT(ResultPetId, 8);
ZONE_PACKET_LAYOUT(SetNameCancelReq, 4);
ZONE_PACKET_LAYOUT(LoadInfoDbReq, 8);
ZONE_PACKET_LAYOUT(LoadInfoDbAck, 28);
ZONE_PACKET_LAYOUT(CreateDbReq, 26);
ZONE_PACKET_LAYOUT(CreateDbAck, 10);
ZONE_PACKET_LAYOUT(UseItemFailAck, 4);
ZONE_PACKET_LAYOUT(LinkResummonCmd, 25);
ZONE_PACKET_LAYOUT(NameNotice, 20);
ZONE_PACKET_LAYOUT(CastStart, 4);
ZONE_PACKET_LAYOUT(ItemUseAck, 7);

// Result and error codes.
constexpr uint16_t kUseDone = 1792, kUseNotNow = 1793, kUseInvalid = 1794, kUseEmpty = 1795;
constexpr uint8_t kUseKind = 9;
constexpr uint16_t kAlreadySummoned = 13400, kCannotPlace = 13406, kNoPetObject = 13441, kNotAPet = 13442;
// The handlers treat a result other than the matching one of these as a failure.
constexpr uint16_t kCreateOk = 13320, kSetNameOk = 13336, kLoadInfoOk = 13344;
// kNamedOrCancelled is sent both after a stored name and after a cancel; the command, 53/8 or
// 53/10, tells them apart.
constexpr uint16_t kWillName = 13504, kNamedOrCancelled = 13520;

} // namespace pets
