/*
 * Runs requests about a named player, and bonus rate changes, across the zones of the ring. A
 * player request first looks for the name here; a hit normally goes straight to the success or
 * failure operation, with a record laid out like the ring packet. Otherwise the request goes to
 * the next zone under a head naming the asker. Outgoing packets are built in one shared buffer, so
 * each must be sent before the next is begun. Players and maps are reached through ZoneRingPort.
 */
#include "server/ZoneRingPackets.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "server/ProtocolPacket.h"
#include "server/ZoneRing.h"

ZoneRingPacketFindPlayer g_ZoneRingPacketFindPlayer;
ZoneRingPacketSummonPlayer g_ZoneRingPacketSummonPlayer;
ZoneRingPacketKickPlayerOut g_ZoneRingPacketKickPlayerOut;
ZoneRingPacketExpBonus g_ZoneRingPacketExpBonus;
ZoneRingPacketItemBonus g_ZoneRingPacketItemBonus;
ZoneRingPacketFindPlayerByNormalUser g_ZoneRingPacketFindPlayerByNormalUser;

namespace {

using Player = ZoneRingPort::Player;
using ZoneRing::RingHead;

ZoneRingPort& Port() { return ZoneRingPort::Get(); }

// The caller must have checked that the record covers the offset plus the whole name.
template <class N>
N NameAt(const NETCOMMAND* p, int offset) {
    N n;
    memcpy(n.fn_Bytes, p + offset, sizeof n.fn_Bytes);
    return n;
}

// The extra byte terminates a name that fills its field. The result points into the caller's
// buffer, so two names in one line need two buffers.
template <class N>
const char* Text(const N& name, char (&buffer)[sizeof(N) + 1]) {
    memcpy(buffer, name.fn_Bytes, sizeof name.fn_Bytes);
    buffer[sizeof name.fn_Bytes] = 0;
    return buffer;
}

void Notice(Player* player, const char* format, ...) {
    // A null player means nobody is there to tell, so callers may pass one on unchecked. Text
    // beyond 255 characters is cut.
    if (player == nullptr) return;
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Port().so_ply_Notice(*player, text);
}

void NotInGame(Player* player, const Name5& name) {
    char b[21];
    Notice(player, "%s is not in game", Text(name, b));
}

// The shared send buffer with the command word and a zeroed body.
char* Begin(uint32_t department, uint32_t command, int n) {
    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    // Clears what the previous packet left behind. This has to come before the command word is
    // set, since the word lies in the cleared bytes.
    memset(out.pp_Data(), 0, size_t(n));
    return out.pp_SetProtocol(department, command);
}

RingHead AskerHead(Player* player) {
    if (player == nullptr) return ZoneRing::zr_OwnHead(ZoneRing::kNoHandle, 0);
    // Handle and character number go out together, because zls_GetOriginPlayer needs both to tell
    // the asker from a later owner of the handle.
    return ZoneRing::zr_OwnHead(Port().so_GetHandle(*player), Port().sp_GetCharNo(*player));
}

// A place takes 20 bytes: map name 12, x 4, y 4. Written at offset 9 it fills bytes 9 to 28, which
// is why the name in a found answer starts at 29.
void PutPlace(char* p, int offset, const RingPlace& place) {
    memcpy(p + offset, place.map.fn_Bytes, 12);
    memcpy(p + offset + 12, &place.x, 4);
    memcpy(p + offset + 16, &place.y, 4);
}

RingPlace PlaceAt(const NETCOMMAND* p, int offset) {
    RingPlace place;
    place.map = NameAt<Name3>(p, offset);
    memcpy(&place.x, p + offset + 12, 4);
    memcpy(&place.y, p + offset + 16, 4);
    return place;
}

// Builds a "found" answer (4/105 or 4/174) about the player, with the head kept.
void SendFound(uint32_t command, int n, const NETCOMMAND* request, const RingPlace& place, const Name5& name,
               int allowed) {
    // The request must not lie in the shared buffer: Begin would wipe its head before it is
    // copied.
    char* p = Begin(4, command, n);
    // Bytes 2 to 8 are the origin zone, handle and character number. Keeping them lets the answer
    // be recognised in the asker's zone, not in this one.
    memcpy(p + 2, request + 2, 7);
    PutPlace(p, 9, place);
    memcpy(p + 29, name.fn_Bytes, 20);
    // A negative value leaves the flag out. It sits right behind the name (bytes 29 to 48), so n
    // must be at least 50 when it is given.
    if (allowed >= 0) p[49] = char(allowed);
    ZoneRing::zr_Send(n);
}

void ApplyBonus(bool exp, const NETCOMMAND* record) {
    uint16_t rate;
    memcpy(&rate, record + 9, 2);
    if (exp)
        Port().fc_SetExpBonusAll(rate);
    else
        Port().fc_SetItemBonusAll(rate);
}

void RequestBonus(Player* player, const NETCOMMAND* record, int n, uint32_t command) {
    if (n < RingLength::kBonus) return;
    char* p = Begin(6, command, RingLength::kBonus);
    ZoneRing::zr_WriteHead(p, AskerHead(player));
    memcpy(p + 9, record + 9, 2);
    // The rate goes to the other zones and is then set here as well, so this zone does not depend
    // on the packet coming back.
    ZoneRing::zr_Send(RingLength::kBonus);
    // Command 16 sets the experience rate; any other command reaching this line sets the item
    // rate.
    ApplyBonus(command == 16, record);
}

} // namespace

// ---- find ----

void ZoneRingPacketFindPlayer::zrpb_Request(Player* player, const NETCOMMAND* record, int n) {
    if (n < RingLength::kPlayerSearch) return;
    Name5 name = NameAt<Name5>(record, 9);
    if (Player* found = Port().som_FindPlayerByName(name)) {
        RingPlace place;
        // A player who is found but has no place is reported to the asker as not in game, and the
        // ring is not asked.
        if (!Port().so_GetPlace(*found, true, &place)) {
            zrpb_Faulure(player, record, n);
            return;
        }
        // Built like the ring's answer so that one success operation serves both. The command word
        // and head stay zero, as zrpb_Success reads from byte 9 on.
        char answer[RingLength::kPlayerFound] = {};
        PutPlace(answer, 9, place);
        memcpy(answer + 29, name.fn_Bytes, 20);
        zrpb_Success(player, answer, RingLength::kPlayerFound);
        return;
    }
    char* p = Begin(4, 104, RingLength::kPlayerSearch);
    ZoneRing::zr_WriteHead(p, AskerHead(player));
    memcpy(p + 9, name.fn_Bytes, 20);
    ZoneRing::zr_Send(RingLength::kPlayerSearch);
}

void ZoneRingPacketFindPlayer::zrpb_Success(Player* player, const NETCOMMAND* record, int n) {
    // The asker may have left while the request was travelling; the answer is then ignored.
    if (player == nullptr || n < RingLength::kPlayerFound) return;
    RingPlace place = PlaceAt(record, 9);
    char b1[21], b2[13];
    Notice(player, "%s is at %s %d/%d", Text(NameAt<Name5>(record, 29), b1), Text(place.map, b2), place.x,
           place.y);
    Port().so_ply_BriefLink(*player, place);
}

void ZoneRingPacketFindPlayer::zrpb_Faulure(Player* player, const NETCOMMAND* record, int n) {
    // The record here is the request, not an answer, so the name is at 9 instead of 29.
    if (n >= RingLength::kPlayerSearch) NotInGame(player, NameAt<Name5>(record, 9));
}

// ---- summon ----

void ZoneRingPacketSummonPlayer::zrpb_Request(Player* player, const NETCOMMAND* record, int n) {
    if (n < RingLength::kPlayerSummon) return;
    Name5 name = NameAt<Name5>(record, 9);
    if (Player* found = Port().som_FindPlayerByName(name)) {
        RingPlace here;
        // The place is fetched just to learn whether the player has one; the destination comes
        // from the record.
        if (Port().so_GetPlace(*found, false, &here))
            zrpb_Success(found, record, n);
        else
            zrpb_Faulure(player, record, n);
        return;
    }
    char* p = Begin(4, 106, RingLength::kPlayerSummon);
    // Everything behind the head travels unchanged: the name from byte 9 and the destination from
    // byte 29.
    memcpy(p + 9, record + 9, size_t(RingLength::kPlayerSummon - 9));
    ZoneRing::zr_WriteHead(p, AskerHead(player));
    ZoneRing::zr_Send(RingLength::kPlayerSummon);
}

void ZoneRingPacketSummonPlayer::zrpb_Success(Player* player, const NETCOMMAND* record, int n) {
    if (player == nullptr || n < RingLength::kPlayerSummon) return;
    // Here the player is the one summoned, unlike in the find kinds, where it is the asker.
    Port().so_ply_BriefLink(*player, PlaceAt(record, 29));
}

void ZoneRingPacketSummonPlayer::zrpb_Faulure(Player* player, const NETCOMMAND* record, int n) {
    if (n >= RingLength::kPlayerSummon) NotInGame(player, NameAt<Name5>(record, 9));
}

// ---- kick ----

void ZoneRingPacketKickPlayerOut::zrpb_Request(Player* player, const NETCOMMAND* record, int n) {
    if (n < RingLength::kKickPlayerOut) return;
    // The name starts at 10 in this request; byte 9 is not read here but is passed on with the
    // rest.
    Name5 name = NameAt<Name5>(record, 10);
    RingPlace place;
    Player* found = Port().som_FindPlayerByName(name);
    // A player found without a place is not kicked here: the request goes round the ring instead,
    // unlike find and summon, which fail at once.
    if (found != nullptr && Port().so_GetPlace(*found, false, &place)) {
        Port().so_Disconnect(*found, kKickReason);
        char banned[RingLength::kPlayerBanned] = {};
        // The answer has its name at 9, one byte earlier than the request. It uses the copy taken
        // before the disconnect, so the player object is not needed any more.
        memcpy(banned + 9, name.fn_Bytes, 20);
        zrpb_Success(player, banned, RingLength::kPlayerBanned);
        return;
    }
    char* p = Begin(4, 107, RingLength::kKickPlayerOut);
    memcpy(p + 9, record + 9, size_t(RingLength::kKickPlayerOut - 9));
    ZoneRing::zr_WriteHead(p, AskerHead(player));
    ZoneRing::zr_Send(RingLength::kKickPlayerOut);
}

void ZoneRingPacketKickPlayerOut::zrpb_Success(Player* player, const NETCOMMAND* record, int n) {
    // No null test is needed for the player, since Notice makes it.
    if (n < RingLength::kPlayerBanned) return;
    char b[21];
    Notice(player, "%s is banned", Text(NameAt<Name5>(record, 9), b));
}

void ZoneRingPacketKickPlayerOut::zrpb_Faulure(Player* player, const NETCOMMAND* record, int n) {
    if (n >= RingLength::kKickPlayerOut) NotInGame(player, NameAt<Name5>(record, 10));
}

// ---- bonus ----

void ZoneRingPacketExpBonus::zrpb_Request(Player* player, const NETCOMMAND* record, int n) {
    RequestBonus(player, record, n, 16);
}
void ZoneRingPacketExpBonus::zrpb_Success(Player*, const NETCOMMAND* record, int n) {
    // Sets the rate carried by the record in this zone; the player plays no part.
    if (n >= RingLength::kBonus) ApplyBonus(true, record);
}
void ZoneRingPacketItemBonus::zrpb_Request(Player* player, const NETCOMMAND* record, int n) {
    RequestBonus(player, record, n, 17);
}
void ZoneRingPacketItemBonus::zrpb_Success(Player*, const NETCOMMAND* record, int n) {
    if (n >= RingLength::kBonus) ApplyBonus(false, record);
}

// ---- search by a normal user ----

void ZoneRingPacketFindPlayerByNormalUser::zrpb_Request(Player* player, const NETCOMMAND* record, int n) {
    if (n < RingLength::kSearchByNormalUser) return;
    Name5 name = NameAt<Name5>(record, 9);
    if (Player* found = Port().som_FindPlayerByName(name)) {
        RingPlace place;
        if (!Port().so_GetPlace(*found, false, &place)) {
            zrpb_Faulure(player, record, n);
            return;
        }
        char answer[RingLength::kFoundByNormalUser] = {};
        PutPlace(answer, 9, place);
        memcpy(answer + 29, name.fn_Bytes, 20);
        // Records whether the found player passes the map search check, because the asker's zone
        // cannot ask that about a player it does not hold.
        answer[49] = Port().sp_MapSearchCheck(*found) ? 1 : 0;
        zrpb_Success(player, answer, RingLength::kFoundByNormalUser);
        return;
    }
    char* p = Begin(4, 173, RingLength::kSearchByNormalUser);
    ZoneRing::zr_WriteHead(p, AskerHead(player));
    memcpy(p + 9, name.fn_Bytes, 20);
    ZoneRing::zr_Send(RingLength::kSearchByNormalUser);
}

void ZoneRingPacketFindPlayerByNormalUser::zrpb_Success(Player* player, const NETCOMMAND* record, int n) {
    if (player == nullptr || n < RingLength::kFoundByNormalUser) return;
    // Both sides must pass: byte 49 speaks for the found player and the second check for the
    // asker. If either fails, the asker is told nothing.
    if (record[49] != 1 || !Port().sp_MapSearchCheck(*player)) return;
    Port().so_ply_BriefLink(*player, PlaceAt(record, 9));
}

void ZoneRingPacketFindPlayerByNormalUser::zrpb_Faulure(Player* player, const NETCOMMAND* record, int n) {
    if (n >= RingLength::kSearchByNormalUser) NotInGame(player, NameAt<Name5>(record, 9));
}

// ---- link test ----

void ZoneRing_LinkTest(Player* player) {
    char* p = Begin(2, 17, RingLength::kLinkTestBase);
    // The head names the asker, so the test packet can be matched to that player once it has come
    // round.
    ZoneRing::zr_WriteHead(p, AskerHead(player));
    p[9] = 0;
    ZoneRing::zr_Send(RingLength::kLinkTestBase);
}

// Used by the listen session's handlers.
void ZoneRing_SendFound(uint32_t command, int n, const NETCOMMAND* request, const RingPlace& place,
                        const Name5& name, int allowed) {
    // Makes the file-local builder available to other files; request must cover the nine-byte
    // head.
    SendFound(command, n, request, place, name, allowed);
}
