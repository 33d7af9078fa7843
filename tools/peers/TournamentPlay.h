#pragma once
// The local world's part of the guild tournament. The world manager answers
// the zone's member-grade request (29/198) with 29/199 listing every stored
// character of that guild, graded by store order (the first is the guild's
// master, grade 0), and an observer request (29/217) with 29/218 (7008, or
// the code a test set); 29/200, 29/201 and 29/130 are only recorded. The
// database answers the tournament fee (29/229) with 29/230 (7232 takes it,
// another code refuses it; a test may also keep it from answering at all).
// A test starts a match by sending StartFrame from the world manager.
// Thread-safe: the peers' threads and the test's call it.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/peers/FrameCodec.h"

namespace peers {

class CharacterStore;

class TournamentPlay {
public:
    static constexpr uint16_t kGradesDone = 7000, kObserverGo = 7008, kFeeTaken = 7232;

    // 29/129: seed, the seed's type (written by the zone), duration in 48 s
    // units, the two world-manager values, guild A and guild B.
    static Frame StartFrame(uint8_t seed, uint32_t guildA, uint32_t guildB, uint16_t duration);
    // 29/227: the fee request for a character.
    static Frame FeeFrame(uint32_t charNo, uint64_t fee);
    // "SEED,A,B,DURATION"; false when it does not parse.
    static bool ParseStart(const std::string& text, Frame* out);

    void SetObserverCode(uint16_t code);
    // nullopt: the database keeps the fee request unanswered.
    void SetFeeCode(std::optional<uint16_t> code);
    std::vector<Frame> FromWorldManager(const Frame& f, const CharacterStore& store);
    std::vector<Frame> FromGameDB(const Frame& f);
    void Reset();

private:
    std::mutex lock_;
    uint16_t observerCode_ = kObserverGo;
    std::optional<uint16_t> feeCode_ = kFeeTaken;
};

TournamentPlay& TheTournamentPlay();

} // namespace peers
