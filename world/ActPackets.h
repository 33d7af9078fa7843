#pragma once
// The packets of the client's actions besides moving: mode changes, jumps,
// tents, emotions, actions by item, chat and shouts, with the codes they
// are answered with. Little-endian and packed; each starts with its
// command word.
#include <cstdint>

#include "server/PacketReader.h"

// Answers of the tent requests (8/40 to pitching, 8/43 to folding).
enum TentAnswer : uint16_t {
    kTentDone = 2689,
    kTentModeRefused = 2690,
    kTentPointRefused = 2691,  // an object near refuses a tent there
    kTentNotOnThisMap = 2692,
    kTentLookFailed = 2693,
    kTentHeld = 2694,          // feared or held
};

// Answers of an action by item (8/104).
enum ItemActionAnswer : uint16_t {
    kItemActionDone = 7208,
    kItemActionRefused = 7209,  // mode or map
    kItemActionNoItem = 7210,
    kItemActionNone = 7211,     // the item has no action
};

#pragma pack(push, 1)

// 8/8: the mode asked for.
struct ActChangeModeRequest {
    uint16_t command;
    uint8_t mode;
};
ZONE_PACKET_LAYOUT(ActChangeModeRequest, 3);

// 8/9 mode changed (no protocol name).
struct ActModeShown {
    uint16_t command;
    uint16_t handle;
    uint8_t mode;
};
ZONE_PACKET_LAYOUT(ActModeShown, 5);

// 8/37 jumped (no protocol name).
struct ActJumpShown {
    uint16_t command;
    uint16_t handle;
};
ZONE_PACKET_LAYOUT(ActJumpShown, 4);

// 8/41 tent pitched (no protocol name): the tent look.
struct ActTentShown {
    uint16_t command;
    uint16_t handle;
    uint8_t look[12];
};
ZONE_PACKET_LAYOUT(ActTentShown, 16);

// 8/44 tent folded (no protocol name): the normal look block.
struct ActTentFoldShown {
    uint16_t command;
    uint16_t handle;
    uint8_t look[43];
};
ZONE_PACKET_LAYOUT(ActTentFoldShown, 47);

// 8/32: the emotion asked for; 8/103: the inventory slot of the item.
struct ActByteRequest {
    uint16_t command;
    uint8_t value;
};
ZONE_PACKET_LAYOUT(ActByteRequest, 3);

// 8/33 emotion shown (no protocol name).
struct ActEmotionShown {
    uint16_t command;
    uint16_t handle;
    uint8_t emotion;
};
ZONE_PACKET_LAYOUT(ActEmotionShown, 5);

// 8/34: the emotion to stop.
struct ActEmotionStopRequest {
    uint16_t command;
    uint16_t word;
    uint8_t emotion;
};
ZONE_PACKET_LAYOUT(ActEmotionStopRequest, 5);

// 8/35 emotion stopped (no protocol name).
struct ActEmotionStopShown {
    uint16_t command;
    uint16_t handle;
    uint16_t word;
    uint8_t emotion;
};
ZONE_PACKET_LAYOUT(ActEmotionStopShown, 7);

// 8/104 (no protocol name): the answer to an action by item.
struct ActItemActionAnswer {
    uint16_t command;
    uint16_t code;
    uint8_t action;
};
ZONE_PACKET_LAYOUT(ActItemActionAnswer, 5);

// 8/1 chat, 8/30 shout: length bytes of text follow.
struct ActTextRequestHead {
    uint16_t command;
    uint8_t length;
};
ZONE_PACKET_LAYOUT(ActTextRequestHead, 3);

// 8/2 chat shown (no protocol name): length bytes of text follow.
struct ActChatShownHead {
    uint16_t command;
    uint16_t handle;
    uint8_t length;
    uint8_t flags;  // bit 0 the speaker's chat flag, bit 1 the flag given
    uint8_t colour1;
    uint8_t colour2;
};
ZONE_PACKET_LAYOUT(ActChatShownHead, 8);

// NC_ACT_SOMEONESHOUT_CMD: length bytes of text follow.
struct ActShoutShownHead {
    uint16_t command;
    uint8_t speaker[20];  // a name, or a monster's id with flags bit 1
    uint8_t flags;
    uint8_t length;
};
ZONE_PACKET_LAYOUT(ActShoutShownHead, 24);

#pragma pack(pop)
