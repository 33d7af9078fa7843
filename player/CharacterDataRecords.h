#pragma once
// The character records the world manager sends between 4/28 and 4/29. Each
// layout in namespace layout is the whole packet, command word first, named
// as its command word in proto::; every one starts with the common head
// (zone handle, character number). Counted records have the fixed part here
// and their entries follow it.
#include <cstdint>

#include "server/PacketReader.h"

namespace layout {

struct __attribute__((packed)) CharRecordHead {
    uint16_t command;
    uint16_t zoneHandle;
    uint32_t nCharRegNo;
};
static_assert(sizeof(CharRecordHead) == 8);

// The character's base values, kept whole by the player.
struct __attribute__((packed)) CharBaseRecord {
    uint32_t nCharRegNo;
    char charID[20];
    uint8_t unused24;
    uint8_t level;
    uint64_t exp;
    uint16_t statCounter1;
    uint16_t statCounter2;
    uint16_t hpStones;
    uint16_t spStones;
    uint32_t hp;
    uint32_t sp;
    uint32_t unused50;
    uint32_t fame;
    uint64_t money;
    char mapName[12];
    uint32_t x;
    uint32_t y;
    uint8_t direction;
    uint8_t statPoints[5];  // STR, END, DEX, INT, SPR
    uint8_t statPointCounter;
    uint8_t unused93;
    uint32_t pkCount;
    uint16_t prisonMinutes;
    uint8_t adminLevel;
    uint32_t skillListValue;
};
static_assert(sizeof(CharBaseRecord) == 105);

// 4/31
struct __attribute__((packed)) NC_CHAR_ZONE_BASE_CMD {
    CharRecordHead head;
    CharBaseRecord base;
};
ZONE_PACKET_LAYOUT(NC_CHAR_ZONE_BASE_CMD, 113);

// 4/32: bits 2 to 6 of the shape's first byte are the class.
struct __attribute__((packed)) NC_CHAR_ZONE_SHAPE_CMD {
    CharRecordHead head;
    uint32_t shape;
};
ZONE_PACKET_LAYOUT(NC_CHAR_ZONE_SHAPE_CMD, 12);

// 4/33, then count quest records of 32 bytes.
struct __attribute__((packed)) NC_CHAR_ZONE_QUEST_DOING_CMD {
    CharRecordHead head;
    uint32_t nCharRegNo;
    uint8_t firstPart;
    uint8_t count;
};
ZONE_PACKET_LAYOUT(NC_CHAR_ZONE_QUEST_DOING_CMD, 14);

// 4/34, then count records of 10 bytes.
struct __attribute__((packed)) NC_CHAR_ZONE__DONE_CMD {
    CharRecordHead head;
    uint32_t nCharRegNo;
    uint32_t value;
    uint16_t count;
    uint16_t value2;
};
ZONE_PACKET_LAYOUT(NC_CHAR_ZONE__DONE_CMD, 20);

// 4/205, then count 16-bit quest ids.
struct __attribute__((packed)) NC_CHAR_ZONE_QUEST_READ_CMD {
    CharRecordHead head;
    uint32_t nCharRegNo;
    uint16_t count;
};
ZONE_PACKET_LAYOUT(NC_CHAR_ZONE_QUEST_READ_CMD, 14);

// 4/214, then count records of 32 bytes.
struct __attribute__((packed)) NC_CHAR_ZONE_QUEST_REPEAT_CMD {
    CharRecordHead head;
    uint32_t nCharRegNo;
    uint16_t count;
};
ZONE_PACKET_LAYOUT(NC_CHAR_ZONE_QUEST_REPEAT_CMD, 14);

// 4/35, then count abnormal-state save entries of 36 bytes.
struct __attribute__((packed)) NC_CHAR_ZONE_ABSTATE_CMD {
    CharRecordHead head;
    uint32_t nCharRegNo;
    uint16_t count;
};
ZONE_PACKET_LAYOUT(NC_CHAR_ZONE_ABSTATE_CMD, 14);

// 4/36, one part of the learned skills, then count records of 16 bytes.
struct __attribute__((packed)) NC_CHAR_ZONE_SKILL_CMD {
    CharRecordHead head;
    uint32_t nCharRegNo;
    uint8_t partFlags;
    uint16_t total;
    uint16_t count;
};
ZONE_PACKET_LAYOUT(NC_CHAR_ZONE_SKILL_CMD, 17);

// 4/37, then count 16-bit passive ids.
struct __attribute__((packed)) NC_CHAR_ZONE_PASSIVE_CMD {
    CharRecordHead head;
    uint16_t count;
};
ZONE_PACKET_LAYOUT(NC_CHAR_ZONE_PASSIVE_CMD, 10);

// 4/41
struct __attribute__((packed)) NC_CHAR_ZONE_GUILD_CMD {
    CharRecordHead head;
    uint32_t guildNo;
};
ZONE_PACKET_LAYOUT(NC_CHAR_ZONE_GUILD_CMD, 12);

// 4/152
struct __attribute__((packed)) NC_CHAR_GUILD_ACADEMY_ZONE_CMD {
    CharRecordHead head;
    uint32_t academyNo;
};
ZONE_PACKET_LAYOUT(NC_CHAR_GUILD_ACADEMY_ZONE_CMD, 12);

// 4/46, then count item records. The selector's first set bit names the
// box: bit 2 inventory, 3 equipment, 4 mini house, 5 action items.
struct __attribute__((packed)) NC_CHAR_ZONE_ITEM_CMD {
    CharRecordHead head;
    uint8_t sendFlag;  // bit 7: forward the box to the client
    uint8_t boxSelector;
    uint8_t count;
};
ZONE_PACKET_LAYOUT(NC_CHAR_ZONE_ITEM_CMD, 11);

// 4/47, then count 16-bit chest locations.
struct __attribute__((packed)) NC_CHAR_ZONE_CHESTINFO_CMD {
    CharRecordHead head;
    uint16_t count;
};
ZONE_PACKET_LAYOUT(NC_CHAR_ZONE_CHESTINFO_CMD, 10);

// 4/48
struct __attribute__((packed)) NC_CHAR_ZONE_GAME_CMD {
    CharRecordHead head;
    uint8_t operatorChat;
    uint16_t partyNo;  // 0xFFFF none
    uint16_t raidNo;   // 0xFFFF none
};
ZONE_PACKET_LAYOUT(NC_CHAR_ZONE_GAME_CMD, 13);

// 4/50, then count records of 14 bytes.
struct __attribute__((packed)) NC_CHAR_ZONE_CHARGEDBUFF_CMD {
    CharRecordHead head;
    uint16_t count;
};
ZONE_PACKET_LAYOUT(NC_CHAR_ZONE_CHARGEDBUFF_CMD, 10);

// 4/203: a delay of 0 makes the second value the block's end (wall clock).
struct __attribute__((packed)) NC_CHAR_GET_CHAT_BLOCK_SPAMMER_CMD {
    CharRecordHead head;
    uint32_t delaySeconds;
    uint32_t durationOrEnd;
};
ZONE_PACKET_LAYOUT(NC_CHAR_GET_CHAT_BLOCK_SPAMMER_CMD, 16);

// 4/208, then count records of 10 bytes.
struct __attribute__((packed)) NC_CHAR_ITEMACTIONCOOLTIME_ZONE_CMD {
    CharRecordHead head;
    uint16_t count;
};
ZONE_PACKET_LAYOUT(NC_CHAR_ITEMACTIONCOOLTIME_ZONE_CMD, 10);

// 4/227, 4/230 and 4/233 share a head, then count entries.
struct __attribute__((packed)) CardCollectRecord {
    CharRecordHead head;
    uint32_t nCharRegNo;
    uint16_t count;
};
ZONE_PACKET_LAYOUT(CardCollectRecord, 14);

// 4/277: a state of 0 sends the character to the tutorial map.
struct __attribute__((packed)) NC_CHAR_TUTORIAL_INFO_ZONE_CMD {
    CharRecordHead head;
    uint32_t tutorialState;
    uint8_t tutorialStep;
};
ZONE_PACKET_LAYOUT(NC_CHAR_TUTORIAL_INFO_ZONE_CMD, 13);

// 4/287
struct __attribute__((packed)) NC_CHAR_ZONE_CHAT_COLOR_CMD {
    CharRecordHead head;
    uint8_t color1;
    uint8_t color2;
};
ZONE_PACKET_LAYOUT(NC_CHAR_ZONE_CHAT_COLOR_CMD, 10);

} // namespace layout
