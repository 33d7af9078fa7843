/*
 * Connects the session layer to the player objects: handles are resolved through the object
 * manager, and what a connection needs is kept in the player's feature slot. A player is
 * allocated, reset by the first action after connect, and then given its seed, session and
 * address; that reset must come before the seed and address, because it wipes them. Later calls
 * read the ban mark and scramble state, log protocols, and finally disconnect or free the player.
 */
#include "player/PlayerClientPort.h"

#include <cstring>
#include <memory>

#include "foundation/AssertClass.h"
#include "foundation/ServerTick.h"
#include "foundation/TextLog.h"
#include "server/ClientScramble.h"
#include "server/ClientSession.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

using OrvelObjectClass::OrvelPlayer;

namespace {
PlayerClientPort g_port;
// Players made before the maker was installed still get a state.
PlayerClientState g_fallbackState;

std::unique_ptr<ObjectFeatureState> MakeState(OrvelObjectClass::OrvelObject&) {
    return std::make_unique<PlayerClientState>();
}
} // namespace

// Callers need no null check. Players without a slot of their own share the one fallback state, so
// a value written for one is seen by the others.
PlayerClientState& PlayerClientPort::State(OrvelPlayer& player) {
    auto* state = player.so_FeatureState<PlayerClientState>(ObjectFeature::Player);
    return state != nullptr ? *state : g_fallbackState;
}

// On failure the handle is set to 0xFFFF as well as null being returned.
OrvelPlayer* PlayerClientPort::cpp_AllocPlayer(uint16_t* handle) {
    ObjectHandle h = 0xFFFF;
    OrvelPlayer* player = CastToPlayer(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Player));
    *handle = player != nullptr ? uint16_t(h) : 0xFFFF;
    return player;
}

void PlayerClientPort::cpp_FirstActionAfterSocketConnect(OrvelPlayer& player) {
    player.so_FirstActionAfterSocketConnect();
    PlayerClientState& s = State(player);
    // A player object can serve one connection after another; without this the ban mark, numbers
    // and seed of the last one would carry over.
    s = PlayerClientState{};
    s.protocolLog.pl_Clear();
}

void PlayerClientPort::cpp_SetClientSession(OrvelPlayer& player, ClientSession* session) {
    player.so_ply_SetClientSession(session);
}

uint16_t PlayerClientPort::cpp_EncSeedSet(OrvelPlayer& player) {
    uint16_t seed = ClientScramble_NextSeed();
    // Both members start from the seed that is handed back to the caller.
    State(player).scramble = {seed, seed};
    return seed;
}

void PlayerClientPort::cpp_SetClientIP(OrvelPlayer& player, const uint8_t* address) {
    for (int i = 0; i < 4; ++i) State(player).clientIP[i] = address[i];
}

void PlayerClientPort::cpp_FreePlayer(uint16_t handle) { g_OrvelObjectManager.som_FreeObject(handle, 0, 0); }

OrvelPlayer* PlayerClientPort::cpp_FindPlayer(uint16_t handle) {
    return CastToPlayer(g_OrvelObjectManager.som_GetObject(handle));
}

bool PlayerClientPort::cpp_IsBanned(OrvelPlayer& player) { return State(player).banned; }

ClientScrambleState& PlayerClientPort::cpp_ScrambleState(OrvelPlayer& player) { return State(player).scramble; }

void PlayerClientPort::cpp_LastProtocol(OrvelPlayer& player, uint16_t word) {
    State(player).protocolLog.pl_Store(word, ServerTick::Now(), player.so_GetLocationX(), player.so_GetLocationY());
}

PlayerLogNumbers PlayerClientPort::cpp_LogNumbers(OrvelPlayer* player) {
    if (player == nullptr) return {};
    const PlayerClientState& s = State(*player);
    return {s.userNumber, s.characterNumber, s.wmsHandle};
}

void PlayerClientPort::cpp_Disconnect(OrvelPlayer& player, int code) {
    if (code != 1665) g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_Disconnect", code);
    // One zeroed byte more than the name ends the text even when the name fills its whole field.
    char name[sizeof(Name5) + 1] = {};
    memcpy(name, &player.so_GetName(), sizeof(Name5));
    Logs::MoreDisconnectLog << "Char so_Disconnect " << name << " " << code << TextLog::endl;
    State(player).banned = true;
    // The placeholder session is not a real one and must not be set closing.
    if (ClientSession* session = player.so_ply_GetClientSession(); session != nullptr && session->cs_IsRealSession())
        session->zbs_SetState(ZoneBaseSession::kClosing);
}

void PlayerClientPort_Install() {
    OrvelPlayer::s_PlaceholderSession = &ClientSessionNull::Instance();
    g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::Player, ObjectKind::Player, &MakeState);
    ClientPlayerPort_Install(&g_port);
}
