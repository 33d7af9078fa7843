#pragma once
// WholeSaver: writes a character to the game database (every 600 s while it
// plays, after a level-up, at a zone link and when it leaves) and, on a zone
// change, hands the whole character to the world manager. It keeps no
// per-character state; each record is built alone in its send buffer, and
// one that does not fit is logged and skipped while the others still go.
#include <cstdint>

#include "player/CharacterSavePackets.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

class WholeSaver {
public:
    using Player = OrvelObjectClass::OrvelPlayer;
    // Ticks from entering the zone, and from every database save, to the
    // next periodic save.
    static constexpr uint32_t kPeriodicSaveTicks = 6000;
    enum Reason : uint8_t {
        kZoneLink = 2, kRemoved = 3, kBan = 4, kDropped = 7, kLevelUp = 8, kLogout = 9, kPeriodic = 10,
    };
    // A chunk of 16/18 holds at most this many skills.
    static constexpr int kSkillChunk = 500;
    // A part of 16/19 carries at most this many bytes of items.
    static constexpr int kItemPartBytes = 8000;

    // The database save; a light save leaves out the quest and spam records.
    void ws_save2DB(Player& player, bool light, int reason);
    // The whole hand-over to the world manager (after a full save with reason 2).
    void ws_save2worldmanager(Player& player);
    // 16/14 alone: at level-up before the database save, and first in the hand-over.
    void ws_savelevel2worldmamager(Player& player);
    // The player's routine: the periodic light save once its tick has come.
    void ws_PeriodicCheck(Player& player);
    // The periodic save's first tick, when the character has entered the zone.
    void ws_StartPeriodic(Player& player);
};

extern WholeSaver g_WholeSaver;

// The player's save blocks, each written at out; the length the saver uses.
namespace CharacterSave {
using Player = OrvelObjectClass::OrvelPlayer;
int so_SaveLevel(Player& player, layout::CharSaveLevelBlock* out);
// 0 without writing when the player is on no map (or on a tournament map
// without a map-table row); a dead character's HP becomes a third of its
// maximum when it is saved in town or on a tournament map.
int so_SaveLocation(Player& player, layout::CharSaveLocationBlock* out);
int so_SaveStat(Player& player, layout::CharSaveStatBlock* out);
// The title counters changed since the last save as 9-byte entries (their
// marks cleared); the count.
int so_SaveTitleCounters(Player& player, layout::TitleCounterEntry* out);
// "VesN" at (6445, 8630): where a character goes when its place is unusable.
extern const char kFallbackMap[];
constexpr uint32_t kFallbackX = 6445, kFallbackY = 8630;
} // namespace CharacterSave
