/*
 * Keeps, for each running kingdom quest, a list of players and their kill counts in one global
 * list. A quest needs an entry from kqcl_NewKQ first, because kills sent for an unknown handle are
 * dropped. A player joins a quest's list at his first kqcl_SendMobKill, which also reports the new
 * count to him.
 */
#include "script/KQContribute.h"

#include <algorithm>
#include <cstring>

#include "foundation/AssertClass.h"
#include "player/PlayerService.h"
#include "server/ProtocolPacket.h"
#include "world/OrvelObject.h"

namespace KQContribute {

KQContributeList g_KQContributeList;

KQEntry* KQContributeList::kqcl_FindKQ(int32_t handle) {
    for (KQEntry& q : quests_)
        if (q.handle == handle) return &q;
    return nullptr;
}

// Keeps at most one entry for a handle: a known quest is emptied in place, so lookups by handle
// stay unambiguous.
void KQContributeList::kqcl_NewKQ(int32_t handle) {
    if (KQEntry* q = kqcl_FindKQ(handle)) {
        q->players.clear();
        return;
    }
    quests_.push_back(KQEntry{handle, {}});
}

void KQContributeList::kqpl_EndOfKQ(int32_t handle) {
    quests_.erase(std::remove_if(quests_.begin(), quests_.end(), [&](const KQEntry& q) { return q.handle == handle; }),
                  quests_.end());
}

uint32_t KQContributeList::kqcl_GetMobKill(int32_t handle, uint32_t charNo) {
    KQEntry* q = kqcl_FindKQ(handle);
    if (q == nullptr) return 0;
    for (const Contribution& c : q->players)
        if (c.charNo == charNo) return c.kills;
    return 0;
}

uint32_t KQContributeList::kqcl_SendMobKill(int32_t handle, OrvelObjectClass::OrvelObject& player, uint16_t questId,
                                            uint32_t added) {
    KQEntry* q = kqcl_FindKQ(handle);
    if (q == nullptr) return 0;
    const uint32_t charNo = player::ObjectOps::Of(player).sp_GetCharNo(player);
    Contribution* mine = nullptr;
    for (Contribution& c : q->players)
        if (c.charNo == charNo) mine = &c;
    if (mine == nullptr) {
        q->players.push_back(Contribution{charNo, 0});
        // Taken after push_back, since growing the vector can move its elements and leave an
        // earlier pointer dangling.
        mine = &q->players.back();
    }
    // The test is made on the room left, so the addition cannot wrap: with 4294967290 kills and 10
    // added the room is 5, and the count stays at 4294967295.
    mine->kills = added > UINT32_MAX - mine->kills ? UINT32_MAX : mine->kills + added;
    // The packet carries 16 bits: a count past them shows as the most.
    PacketBuilder<16> out;
    char* p = out.pp_SetProtocol(22, 34);
    // 70000 kills are shown as 65535, while the stored and returned count stays 70000.
    const uint16_t shown = uint16_t(std::min<uint32_t>(mine->kills, 0xFFFF));
    std::memcpy(p + 2, &shown, 2);
    std::memcpy(p + 4, &questId, 2);
    // Two bytes of command, two of count and two of quest id make the length of 6.
    if (out.pp_SetPacketLen(6))
        player.so_SendProtocol(out);
    else
        g_Assert.ac_AssertFail("KQContribute::KQContributeList::kqcl_SendMobKill : Packet Too Long", 6);
    return mine->kills;
}

} // namespace KQContribute
