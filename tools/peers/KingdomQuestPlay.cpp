/*
 * Builds the bodies and frames of the kingdom quest messages, all under command group 22.
 * KQRecord::Bytes lays out the fixed record that KQMake sends as it is and KQStart extends with a
 * player list; the other builders fill small zeroed bodies. KingdomQuestFromWorldManager answers
 * one request with a destroy frame.
 */
#include "tools/peers/KingdomQuestPlay.h"

#include <algorithm>
#include <cstring>

#include "tools/worldgen/KingdomQuestWorld.h"

namespace peers {

namespace {

template <class T>
void KqpPut(std::string& body, size_t at, T v) {
    // Copies bytes because many offsets are not aligned for their type. The body must already be
    // long enough, and the type of v decides how many bytes are written, so changing a field's
    // type can run into its neighbour.
    std::memcpy(&body[at], &v, sizeof v);
}

void KqpText(std::string& body, size_t at, const std::string& text, size_t width) {
    // Cuts text at width and writes no terminator; shorter text ends in the zeros already there.
    std::memcpy(&body[at], text.data(), std::min(text.size(), width));
}

Frame KqpFrame(uint16_t command, std::string body) {
    Frame f;
    f.command = uint16_t(22 << 10 | command);
    f.body = std::move(body);
    return f;
}

} // namespace

std::string KQRecord::Bytes() const {
    // Zero-filled, so places not written below go out as zeros. The last field starts at 373 and
    // ends the record at 377.
    std::string b(377, '\0');
    KqpPut(b, 0, handle);
    KqpPut(b, 7, number);
    // The 63 bytes end at 71, so byte 72 stays zero and ends even a full title before the minutes
    // at 73.
    KqpText(b, 9, title, 63);
    KqpPut(b, 73, minutes);
    b[126] = char(reviveMode);
    b[127] = char(reviveCount);
    KqpPut(b, 149, questId);
    KqpPut(b, 151, rewardId);
    KqpPut(b, 153, requiredKills);
    KqpText(b, 192 + 1, indexMap, 12);
    // The two map names touch, at 193 to 204 and 205 to 216, so a name of 12 characters has no
    // zero after it.
    KqpText(b, 192 + 13, fieldMap, 12);
    KqpText(b, 296, scenario, 31);
    KqpText(b, 328, argument, 31);
    KqpPut(b, 361, side0X);
    KqpPut(b, 365, side0Y);
    KqpPut(b, 369, side1X);
    KqpPut(b, 373, side1Y);
    return b;
}

Frame KQMake(const KQRecord& r) { return KqpFrame(13, r.Bytes()); }

Frame KQStart(const KQRecord& r, const std::vector<std::pair<uint32_t, uint8_t>>& players) {
    std::string b = r.Bytes();
    const uint16_t count = uint16_t(players.size());
    b.append(2, '\0');
    KqpPut(b, 377, count);
    for (const auto& [charNo, side] : players) {
        // Taken before the append, so it is the start of this player's five bytes. Two players
        // make 377 + 2 + 10 = 389 bytes.
        const size_t at = b.size();
        b.append(5, '\0');
        KqpPut(b, at, charNo);
        b[at + 4] = char(side);
    }
    return KqpFrame(15, b);
}

Frame KQDestroy(int32_t handle) {
    std::string b(4, '\0');
    KqpPut(b, 0, handle);
    return KqpFrame(17, b);
}

Frame KQBan(uint32_t charNo, const std::vector<std::string>& maps) {
    std::string b(52, '\0');
    KqpPut(b, 0, charNo);
    // Four names of 12 bytes after the character number fill the 52 bytes; further maps are
    // dropped and unused places stay zero.
    for (size_t i = 0; i < maps.size() && i < 4; ++i) KqpText(b, 4 + i * 12, maps[i], 12);
    return KqpFrame(51, b);
}

Frame KQDrop(int32_t handle, uint32_t charNo) {
    std::string b(8, '\0');
    KqpPut(b, 0, handle);
    KqpPut(b, 4, charNo);
    return KqpFrame(59, b);
}

// Returns only the body; the caller has to supply the command.
std::string KQEntryAnswer(bool accept, uint32_t key) {
    std::string b(5, '\0');
    b[0] = accept ? 1 : 0;
    KqpPut(b, 1, key);
    return b;
}

KQRecord SampleHunt(int32_t handle, uint32_t seconds) {
    namespace kq = worldgen::kq;
    KQRecord r;
    r.handle = handle;
    // Keeps the low 16 bits, so handles 65536 apart share a number.
    r.number = uint16_t(handle);
    r.minutes = 10;
    r.questId = 9;
    r.rewardId = kq::kRewardId;
    r.requiredKills = 1;
    r.indexMap = kq::kMap;
    r.fieldMap = kq::kMap;
    r.scenario = kq::kScenario;
    r.argument = std::to_string(seconds);
    r.side0X = kq::kSide0X, r.side0Y = kq::kSide0Y;
    r.side1X = kq::kSide1X, r.side1Y = kq::kSide1Y;
    return r;
}

Frame KQStartAll(const KQRecord& r, const std::vector<uint32_t>& charNos) {
    std::vector<std::pair<uint32_t, uint8_t>> players;
    // Sides alternate by position: the first player gets 0, the second 1, the third 0 again.
    for (size_t i = 0; i < charNos.size(); ++i) players.emplace_back(charNos[i], uint8_t(i % 2));
    return KQStart(r, players);
}

std::vector<Frame> KingdomQuestFromWorldManager(const Frame& f) {
    // The size test guards the four-byte copy below; another command or a shorter body gets no
    // answer.
    if (f.command != uint16_t(22 << 10 | 16) || f.body.size() < 4) return {};
    int32_t handle = 0;
    std::memcpy(&handle, f.body.data(), 4);
    return {KQDestroy(handle)};
}

} // namespace peers
