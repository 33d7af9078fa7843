#pragma once
// The character-save records: what the zone writes to the game database on
// every save (department 16, with the game-log record 1/16) and hands to the
// world manager on a zone change, and the database's answer 16/2. Each
// layout in namespace layout is the head of the whole packet, command word
// first; counted records have their entries after it.
#include <cstdint>

#include "server/PacketReader.h"
#include "server/ProtocolCommand.h"

namespace proto {
inline constexpr ProtocolCommand NC_CHARSAVE_ALL_REQ{DEPT_CHARSAVE, 1};
inline constexpr ProtocolCommand NC_CHARSAVE_QUEST_DOING_REQ{DEPT_CHARSAVE, 5};
inline constexpr ProtocolCommand NC_CHARSAVE_ABSTATE_REQ{DEPT_CHARSAVE, 7};
inline constexpr ProtocolCommand NC_CHARSAVE_SKILL_REQ{DEPT_CHARSAVE, 9};
inline constexpr ProtocolCommand NC_CHARSAVE_TITLE_REQ{DEPT_CHARSAVE, 11};
inline constexpr ProtocolCommand NC_CHARSAVE_2WLDMAN_LEVEL_CMD{DEPT_CHARSAVE, 14};
inline constexpr ProtocolCommand NC_CHARSAVE_2WLDMAN_QUEST_DOING_CMD{DEPT_CHARSAVE, 15};
inline constexpr ProtocolCommand NC_CHARSAVE_2WLDMAN_ABSTATE_CMD{DEPT_CHARSAVE, 17};
inline constexpr ProtocolCommand NC_CHARSAVE_2WLDMAN_SKILL_CMD{DEPT_CHARSAVE, 18};
inline constexpr ProtocolCommand NC_CHARSAVE_2WLDMAN_ITEM_CMD{DEPT_CHARSAVE, 19};
inline constexpr ProtocolCommand NC_CHARSAVE_2WLDMAN_CHESTINFO_CMD{DEPT_CHARSAVE, 20};
inline constexpr ProtocolCommand NC_CHARSAVE_2WLDMAN_GAME_CMD{DEPT_CHARSAVE, 21};
inline constexpr ProtocolCommand NC_CHARSAVE_2WLDMAN_TITLE_CMD{DEPT_CHARSAVE, 22};
inline constexpr ProtocolCommand NC_CHARSAVE_2WLDMAN_MISC_CMD{DEPT_CHARSAVE, 23};
inline constexpr ProtocolCommand NC_CHARSAVE_PKCOUNT_REQ{DEPT_CHARSAVE, 24};
inline constexpr ProtocolCommand NC_CHARSAVE_REST_EXP_LAST_EXEC_TIME_SAVE_REQ{DEPT_CHARSAVE, 26};
inline constexpr ProtocolCommand NC_CHARSAVE_2WLDMAN_QUEST_READ_CMD{DEPT_CHARSAVE, 41};
inline constexpr ProtocolCommand NC_CHARSAVE_2WLDMAN_QUEST_REPEAT_CMD{DEPT_CHARSAVE, 43};
inline constexpr ProtocolCommand NC_LOG_GAME_CHARSAVE{DEPT_GAMELOG, 16};
inline constexpr ProtocolCommand NC_GUILD_CHARSAVE_HIGHLEVEL_CMD{DEPT_GUILD, 268};
} // namespace proto

namespace layout {

// The key of every record: a reserved word (0) and the character number.
struct __attribute__((packed)) CharSaveKey {
    uint16_t reserved;
    uint32_t nCharRegNo;
};
static_assert(sizeof(CharSaveKey) == 6);

struct __attribute__((packed)) CharSaveLevelBlock {
    uint32_t nCharRegNo;
    uint8_t level;
    uint64_t exp;
    uint32_t fame;
};
static_assert(sizeof(CharSaveLevelBlock) == 17);

// Where the character appears at its next login, then where it stands now.
struct __attribute__((packed)) CharSaveLocationBlock {
    uint32_t nCharRegNo;
    char saveMap[12];
    uint32_t saveX;
    uint32_t saveY;
    uint32_t kqHandle;
    char currentMap[12];
    uint32_t currentX;
    uint32_t currentY;
};
static_assert(sizeof(CharSaveLocationBlock) == 48);

struct __attribute__((packed)) CharSaveStatBlock {
    uint32_t nCharRegNo;
    uint32_t statCounter1;
    uint32_t statCounter2;
    uint32_t hpStones;
    uint32_t spStones;
    uint32_t hp;
    uint32_t sp;
    uint8_t statPoints[5];
    uint8_t statPointCounter;
};
static_assert(sizeof(CharSaveStatBlock) == 34);

// 16/24
struct __attribute__((packed)) NC_CHARSAVE_PKCOUNT_REQ {
    uint16_t command;
    uint16_t handle;
    uint32_t nCharRegNo;
    uint32_t nCharRegNo2;
    uint32_t pkCount;
};
ZONE_PACKET_LAYOUT(NC_CHARSAVE_PKCOUNT_REQ, 16);

// 16/1
struct __attribute__((packed)) NC_CHARSAVE_ALL_REQ {
    uint16_t command;
    uint16_t handle;
    uint32_t nCharRegNo;
    CharSaveKey key;
    CharSaveLevelBlock level;
    CharSaveLocationBlock location;
    CharSaveStatBlock stat;
};
ZONE_PACKET_LAYOUT(NC_CHARSAVE_ALL_REQ, 113);

// 16/5, then count quest records of 32 bytes.
struct __attribute__((packed)) NC_CHARSAVE_QUEST_DOING_REQ {
    uint16_t command;
    uint16_t handle;
    uint32_t nCharRegNo;
    CharSaveKey key;
    uint8_t one;
    uint8_t count;
};
ZONE_PACKET_LAYOUT(NC_CHARSAVE_QUEST_DOING_REQ, 16);

// 16/7, 16/9 and 16/11, then count entries (36, 16 and 9 bytes).
struct __attribute__((packed)) NC_CHARSAVE_LIST_REQ {
    uint16_t command;
    uint16_t handle;
    uint32_t nCharRegNo;
    CharSaveKey key;
    uint16_t count;
};
ZONE_PACKET_LAYOUT(NC_CHARSAVE_LIST_REQ, 16);

// 16/26
struct __attribute__((packed)) NC_CHARSAVE_REST_EXP_LAST_EXEC_TIME_SAVE_REQ {
    uint16_t command;
    CharSaveKey key;
};
ZONE_PACKET_LAYOUT(NC_CHARSAVE_REST_EXP_LAST_EXEC_TIME_SAVE_REQ, 8);

// 1/16, to the game log with every database save.
struct __attribute__((packed)) NC_LOG_GAME_CHARSAVE {
    uint16_t command;
    uint32_t nCharRegNo;
    char map[12];
    uint32_t x;
    uint32_t y;
    uint8_t reason;
    uint64_t exp;
    uint64_t money;
};
ZONE_PACKET_LAYOUT(NC_LOG_GAME_CHARSAVE, 43);

// 16/14
struct __attribute__((packed)) NC_CHARSAVE_2WLDMAN_LEVEL_CMD {
    uint16_t command;
    uint16_t nWMSHandle;
    CharSaveKey key;
    CharSaveLevelBlock level;
    CharSaveLocationBlock location;
    CharSaveStatBlock stat;
};
ZONE_PACKET_LAYOUT(NC_CHARSAVE_2WLDMAN_LEVEL_CMD, 109);

// 16/15, then count quest records of 32 bytes.
struct __attribute__((packed)) NC_CHARSAVE_2WLDMAN_QUEST_DOING_CMD {
    uint16_t command;
    uint16_t nWMSHandle;
    uint32_t nCharRegNo;
    uint8_t one;
    uint8_t count;
};
ZONE_PACKET_LAYOUT(NC_CHARSAVE_2WLDMAN_QUEST_DOING_CMD, 10);

// 16/41 (16-bit quest ids) and 16/43 (32-byte records).
struct __attribute__((packed)) NC_CHARSAVE_2WLDMAN_QUEST_LIST_CMD {
    uint16_t command;
    uint16_t nWMSHandle;
    uint32_t nCharRegNo;
    uint16_t count;
};
ZONE_PACKET_LAYOUT(NC_CHARSAVE_2WLDMAN_QUEST_LIST_CMD, 10);

// 16/17 (36-byte state entries) and 16/20 (16-bit chest indices).
struct __attribute__((packed)) NC_CHARSAVE_2WLDMAN_LIST_CMD {
    uint16_t command;
    uint16_t nWMSHandle;
    CharSaveKey key;
    uint16_t count;
};
ZONE_PACKET_LAYOUT(NC_CHARSAVE_2WLDMAN_LIST_CMD, 12);

// 16/18, one chunk of at most 500 skill save entries.
struct __attribute__((packed)) NC_CHARSAVE_2WLDMAN_SKILL_CMD {
    uint16_t command;
    uint16_t nWMSHandle;
    uint8_t chunkFlags;  // bit 0 first, bit 1 last, bits 2-7 the chunk number
    uint16_t total;
    uint16_t unused;     // sent as 0
    uint32_t nCharRegNo;
    uint16_t count;
};
ZONE_PACKET_LAYOUT(NC_CHARSAVE_2WLDMAN_SKILL_CMD, 15);

// 16/19, one part of an item box: count items of {length, location, data}.
struct __attribute__((packed)) NC_CHARSAVE_2WLDMAN_ITEM_CMD {
    uint16_t command;
    uint16_t nWMSHandle;
    uint32_t nCharRegNo;
    uint8_t part;  // bits 0-6 the part number, bit 7 the box's last part
    uint8_t boxFlags;
    uint8_t count;
};
ZONE_PACKET_LAYOUT(NC_CHARSAVE_2WLDMAN_ITEM_CMD, 11);

// 16/21
struct __attribute__((packed)) NC_CHARSAVE_2WLDMAN_GAME_CMD {
    uint16_t command;
    uint16_t nWMSHandle;
    uint32_t nCharRegNo;
    uint8_t game[5];
};
ZONE_PACKET_LAYOUT(NC_CHARSAVE_2WLDMAN_GAME_CMD, 13);

// 16/22: the title block of 4/49 from its byte 8, then count title pairs.
struct __attribute__((packed)) NC_CHARSAVE_2WLDMAN_TITLE_CMD {
    uint16_t command;
    uint16_t nWMSHandle;
    uint32_t nCharRegNo;
    uint8_t allCounters;  // always 1
    uint8_t currentType;
    uint8_t currentElement;
    uint16_t currentValue;
    uint64_t counters[128];
    uint16_t count;
};
ZONE_PACKET_LAYOUT(NC_CHARSAVE_2WLDMAN_TITLE_CMD, 1039);

// 16/23
struct __attribute__((packed)) NC_CHARSAVE_2WLDMAN_MISC_CMD {
    uint16_t command;
    uint16_t nWMSHandle;
    uint64_t money;
    uint32_t fame;
    uint32_t nCharRegNo;
};
ZONE_PACKET_LAYOUT(NC_CHARSAVE_2WLDMAN_MISC_CMD, 20);

// 16/2: the character number at body offset 8.
struct __attribute__((packed)) NC_CHARSAVE_ALL_ACK {
    uint16_t command;
    uint8_t head[8];
    uint32_t nCharRegNo;
};
ZONE_PACKET_LAYOUT(NC_CHARSAVE_ALL_ACK, 14);

// 29/268 to the world manager: a character of level 60 or more was saved.
struct __attribute__((packed)) NC_GUILD_CHARSAVE_HIGHLEVEL_CMD {
    uint16_t command;
    uint32_t nCharRegNo;
};
ZONE_PACKET_LAYOUT(NC_GUILD_CHARSAVE_HIGHLEVEL_CMD, 6);

// The 16-byte skill save entry (16/9, 16/18).
struct __attribute__((packed)) SkillSaveEntry {
    uint32_t saveTime;  // wall-clock seconds
    uint16_t skillID;
    uint32_t coolSeconds;
    uint16_t empower;
    uint32_t mastery;
};
static_assert(sizeof(SkillSaveEntry) == 16);

// The 9-byte title-counter entry (16/11).
struct __attribute__((packed)) TitleCounterEntry {
    uint8_t title;
    uint64_t counter;
};
static_assert(sizeof(TitleCounterEntry) == 9);

} // namespace layout
