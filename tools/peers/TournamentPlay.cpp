/*
 * Builds the tournament frames and answers requests on behalf of two peers. FromWorldManager and
 * FromGameDB return the frames to send back, and an empty vector means no answer. The answer codes
 * are shared state that a test may change at any time, so they are read and written under lock_;
 * the frame builders and the parser touch no state.
 */
#include "tools/peers/TournamentPlay.h"

#include <cstdlib>
#include <map>

#include "tools/peers/CharacterStore.h"
#include "tools/peers/PlayBytes.h"

namespace peers {

namespace {

using namespace play;

Frame TournamentFrame(uint32_t command, std::string body = {}) {
    Frame f;
    f.command = Word(29, command);
    f.body = std::move(body);
    return f;
}

} // namespace

TournamentPlay& TheTournamentPlay() {
    // Built on the first call and shared by every caller, so codes set by one test last until
    // Reset or another setter.
    static TournamentPlay play;
    return play;
}

// The fields make 17 bytes: duration at offset 3, guild A at 9 and guild B at 13.
Frame TournamentPlay::StartFrame(uint8_t seed, uint32_t guildA, uint32_t guildB, uint16_t duration) {
    std::string body;
    Put<uint8_t>(body, seed);
    Put<uint16_t>(body, 0);
    Put<uint16_t>(body, duration);
    Put<uint16_t>(body, 0);
    Put<uint16_t>(body, 0);
    Put<uint32_t>(body, guildA);
    Put<uint32_t>(body, guildB);
    return TournamentFrame(129, body);
}

Frame TournamentPlay::FeeFrame(uint32_t charNo, uint64_t fee) {
    std::string body;
    Put<uint16_t>(body, 1);
    Put<uint32_t>(body, charNo);
    Put<uint32_t>(body, 0);
    Put<uint32_t>(body, 0);
    Put<uint8_t>(body, 0);
    Put<uint16_t>(body, 0);
    Put<uint64_t>(body, fee);
    return TournamentFrame(227, body);
}

bool TournamentPlay::ParseStart(const std::string& text, Frame* out) {
    unsigned long v[4];
    const char* at = text.c_str();
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        v[i] = strtoul(at, &end, 10);
        // Each number needs at least one digit, a comma after the first three and the end of the
        // text after the last: "1,20,30,5" gives seed 1, guilds 20 and 30, duration 5.
        if (end == at || (i < 3 ? *end != ',' : *end != 0)) return false;
        at = end + 1;
    }
    if (v[0] > 255 || v[3] > 0xFFFF) return false;
    *out = StartFrame(uint8_t(v[0]), uint32_t(v[1]), uint32_t(v[2]), uint16_t(v[3]));
    return true;
}

void TournamentPlay::SetObserverCode(uint16_t code) {
    std::lock_guard<std::mutex> hold(lock_);
    observerCode_ = code;
}

void TournamentPlay::SetFeeCode(std::optional<uint16_t> code) {
    std::lock_guard<std::mutex> hold(lock_);
    feeCode_ = code;
}

void TournamentPlay::Reset() {
    std::lock_guard<std::mutex> hold(lock_);
    observerCode_ = kObserverGo;
    feeCode_ = kFeeTaken;
}

std::vector<Frame> TournamentPlay::FromWorldManager(const Frame& f, const CharacterStore& store) {
    std::vector<Frame> out;
    if (f.command == Word(29, 198) && f.body.size() >= 5) {
        const uint32_t guild = Field<uint32_t>(f.body, 1);
        std::string records;
        uint16_t count = 0;
        uint8_t grade = 0;
        for (const StoredCharacter& c : store.Characters()) {
            // Guild 0 stands for no guild and matches nobody; the answer still goes out, with a
            // count of 0.
            if (guild == 0 || c.guildNo != guild) continue;
            Put<uint32_t>(records, c.charNo);
            // Grades rise to 6 and stay there: eight members get 0, 1, 2, 3, 4, 5, 6, 6.
            Put<uint8_t>(records, grade < 6 ? grade++ : grade);
            ++count;
        }
        std::string body;
        Put<uint16_t>(body, kGradesDone);
        body.append(5, '\0');
        Put<uint16_t>(body, count);
        // The records are gathered first because the count ahead of them is known only after the
        // loop.
        out.push_back(TournamentFrame(199, body + records));
    } else if (f.command == Word(29, 217) && f.body.size() >= 3) {
        std::lock_guard<std::mutex> hold(lock_);
        std::string body;
        Put<uint16_t>(body, observerCode_);
        Put<uint8_t>(body, uint8_t(f.body[0]));
        Put<uint16_t>(body, Field<uint16_t>(f.body, 1));
        out.push_back(TournamentFrame(218, body));
    }
    return out;
}

std::vector<Frame> TournamentPlay::FromGameDB(const Frame& f) {
    std::vector<Frame> out;
    // {handle, char number, lock index, V, 12 bytes, X, Y, fee}
    if (f.command != Word(29, 229) || f.body.size() < 33) return out;
    std::lock_guard<std::mutex> hold(lock_);
    // With no code set the request stays unanswered.
    if (!feeCode_) return out;
    // The code is inserted after the first eight bytes and the rest follows unchanged, so a
    // 33-byte request gives a 35-byte answer.
    std::string body = f.body.substr(0, 8);
    Put<uint16_t>(body, *feeCode_);
    body += f.body.substr(8);
    out.push_back(TournamentFrame(230, body));
    return out;
}

} // namespace peers
