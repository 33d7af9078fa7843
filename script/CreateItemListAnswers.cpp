/*
 * Settles item-creation requests once the game database replies. Both handlers check the packet
 * length, find the player by the handle at offset 2 and the character number at offset 4, and pass
 * the lock index at offset 8 to ItemDB. A success applies what was locked and then runs the NPC
 * reaction; a failure only frees the locks.
 */
#include "script/CreateItemListAnswers.h"

#include "foundation/CallTrace.h"
#include "item/ItemDB.h"
#include "mob/NPCConversation.h"
#include "server/PacketReader.h"
#include "world/OrvelPlayer.h"

namespace create_item_list {

namespace {
// {handle, character number, lock index}.
constexpr int kAnswerLength = 10;
} // namespace

void gds_NC_ITEMDB_CREATEITEMLISTSUC_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_CREATEITEMLISTSUC_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, kAnswerLength)) return;
    OrvelObjectClass::OrvelPlayer* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    // No matching player for this handle and character number means there are no locks to settle
    // here, so the answer is dropped.
    if (p == nullptr) return;
    ItemDB::Apply(*p, PacketField<uint16_t>(packet, 8), name);
    // Runs after Apply so the reaction sees the player with the new items already in place.
    NPCConversation::so_ply_NpcReaction(*p, 1);
}

void gds_NC_ITEMDB_CREATEITEMLISTFAIL_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_CREATEITEMLISTFAIL_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, kAnswerLength)) return;
    OrvelObjectClass::OrvelPlayer* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    ItemDB::Free(*p, PacketField<uint16_t>(packet, 8));
}

} // namespace create_item_list
