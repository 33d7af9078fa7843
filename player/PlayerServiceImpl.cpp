/*
 * Answers questions about a player from the PlayerState kept in his feature slot.
 * InstallPlayerService registers the service and the state maker; the object manager then has
 * states built through MakeState, and later calls reach them through PlayerState::Of. A missing
 * state is logged there and the caller falls back to a default or does nothing, except in the ban
 * check, which refuses the player. The title, level-cap and world-event calls need no player and
 * go to global tables.
 */
#include "player/PlayerServiceImpl.h"

#include <memory>

#include "foundation/AssertClass.h"
#include "foundation/ServerTick.h"
#include "player/CharacterTitleData.h"
#include "player/Experience.h"
#include "player/OrvelCommonParameter.h"
#include "player/PlayerObjectOps.h"
#include "player/WorldEventList.h"
#include "server/ClientScramble.h"
#include "server/ClientSession.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

using OrvelObjectClass::OrvelPlayer;

namespace {

// BannedMark writes 0, 1 and 2 as bare numbers, so renumbering these constants must stop the
// build, or the broadcasts would misread the mark.
static_assert(OrvelPlayer::kCutUnknown == 0 && OrvelPlayer::kCutNo == 1 && OrvelPlayer::kCutYes == 2,
              "BannedMark writes these values");

// Made for player slots only: the state keeps its banned mark's copy there
// and watches the player's periodic marks; its scheduler is his alone.
std::unique_ptr<ObjectFeatureState> MakeState(OrvelObjectClass::OrvelObject& object) {
    auto state = std::make_unique<PlayerState>();
    // Bind writes the cell at once, so a fresh state marks its player 1 (not banned) before
    // anything else happens to him.
    state->banned.Bind(static_cast<OrvelPlayer&>(object).sp_CutMarkCell());
    state->watch.Bind(&static_cast<OrvelPlayer&>(object));
    state->scheduler.ts_Bind(&static_cast<OrvelPlayer&>(object));
    return state;
}

} // namespace

PlayerState* PlayerState::Of(const OrvelPlayer& player) {
    // The const is cast away so that read-only callers such as sp_IsBanned can share this lookup.
    auto* state = const_cast<OrvelPlayer&>(player).so_FeatureState<PlayerState>(ObjectFeature::Player);
    if (state == nullptr)
        g_Assert.ac_AssertFail("PlayerState::Of : No player state", int(player.so_OwnHandle()));
    return state;
}

void PlayerServiceImpl::wel_Routine() { g_WorldEventList.wel_Routine(); }

// The common parameters' level limit, never past the experience table.
uint8_t PlayerServiceImpl::LevelCap() {
    const uint8_t limit = g_OrvelCommonParameter.scp_LevelLimit();
    return limit < Experience::kMaxLevel ? limit : Experience::kMaxLevel;
}

const char* PlayerServiceImpl::GetCharacterTitleText(uint32_t title, uint32_t level) {
    return TitleTable::Text(title, level);
}

// A block without all counters takes only the counters that are saved.
bool PlayerServiceImpl::ct_CounterFlag(int counter) {
    // The sign is tested first: cast to uint32_t, -1 would reach the title table as counter
    // 4294967295.
    return counter >= 0 && !TitleTable::CounterNotSaved(uint32_t(counter));
}

uint16_t PlayerServiceImpl::sp_EncSeedSet(Player& player) {
    uint16_t seed = ClientScramble_NextSeed();
    // Both halves of the scramble state start from the seed that is returned. Without a state the
    // seed is still drawn and returned, but not kept.
    if (PlayerState* s = PlayerState::Of(player)) s->scramble = {seed, seed};
    return seed;
}

void PlayerServiceImpl::sp_SetClientIP(Player& player, const uint8_t address[4]) {
    if (PlayerState* s = PlayerState::Of(player))
        for (int i = 0; i < 4; ++i) s->clientIP[i] = address[i];
}

PlayerService::ScrambleState* PlayerServiceImpl::sp_ScrambleState(Player& player) {
    PlayerState* s = PlayerState::Of(player);
    return s != nullptr ? &s->scramble : nullptr;
}

// A player without its state is refused as a banned one is.
bool PlayerServiceImpl::sp_IsBanned(const Player& player) {
    const PlayerState* s = PlayerState::Of(player);
    return s == nullptr || s->banned;
}

void PlayerServiceImpl::sp_SetBanned(Player& player, int) {
    // The assignment runs through BannedMark, which also updates the copy in the player's object.
    // The code argument is not used.
    if (PlayerState* s = PlayerState::Of(player)) s->banned = true;
}

void PlayerServiceImpl::sp_LastProtocol(Player& player, uint16_t word) {
    if (PlayerState* s = PlayerState::Of(player))
        s->protocolLog.pl_Store(word, ServerTick::Now(), player.so_GetLocationX(), player.so_GetLocationY());
}

PlayerService::LogNumbers PlayerServiceImpl::sp_LogNumbers(const Player* player) {
    // A null player is allowed and gives default numbers without an assert.
    const PlayerState* s = player != nullptr ? PlayerState::Of(*player) : nullptr;
    if (s == nullptr) return {};
    // A number not given yet, 0xFFFFFFFF, becomes -1 in the signed fields.
    return {int32_t(s->nUserRegNo), int32_t(s->nCharRegNo), s->nWMSHandle};
}

void InstallPlayerService() {
    static PlayerServiceImpl service;
    PlayerService::Install(&service);
    OrvelPlayer::s_PlaceholderSession = &ClientSessionNull::Instance();
    // States are made together with the pool, so a maker registered after that would leave the
    // players without one.
    g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::Player, ObjectKind::Player, &MakeState);
    PlayerObjectOps_Install();
}
