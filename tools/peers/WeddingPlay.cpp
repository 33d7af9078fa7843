/*
 * Plays wedding requests against records held in memory. Play is the way in: it looks for a cut
 * first, then lets FromGameDB change the records and build the answers, and last parts them into
 * those sent now and those held. Refusals, holds and cuts are marks keyed by the answer's number,
 * set beforehand and erased by the first request or answer that meets them. One mutex guards all
 * this state; it is not recursive, so Play must let it go before calling FromGameDB, which takes
 * it again.
 */
#include "tools/peers/WeddingPlay.h"

#include "tools/peers/PlayBytes.h"

namespace peers {

namespace {

using play::Field;
using play::Put;
using play::Word;

Frame Make(uint32_t command) {
    Frame f;
    f.command = Word(4, command);
    return f;
}

// Writes the 43 bytes that 4/130 later reads back by fixed offset: status at 8, the second limit
// at 13, partner at 37, forced count at 42. Changing a width here moves those offsets.
std::string RecordBody(uint16_t handle, uint32_t charNo, const WeddingPlay::Record& r) {
    std::string b;
    Put<uint16_t>(b, handle);
    Put<uint32_t>(b, charNo);
    Put<uint16_t>(b, 0);
    // Stage sits in the low four bits and divorce state in the high four: stage 3 with divorce
    // state 3 gives 0x33.
    Put<uint8_t>(b, uint8_t((r.stage & 0x0F) | r.divorceState << 4));
    Put<uint32_t>(b, r.limit);
    Put<uint32_t>(b, r.limit);
    b.append(20, '\0');
    Put<uint32_t>(b, r.partner);
    Put<uint8_t>(b, 0);
    Put<uint8_t>(b, r.forcedCount);
    return b;
}

// {handle, character number, result, other}.
Frame Common(uint32_t command, uint16_t handle, uint32_t charNo, uint32_t result, uint32_t other) {
    Frame a = Make(command);
    Put<uint16_t>(a.body, handle);
    Put<uint32_t>(a.body, charNo);
    Put<uint32_t>(a.body, result);
    Put<uint32_t>(a.body, other);
    return a;
}

} // namespace

void WeddingPlay::Set(uint32_t charNo, const Record& r) {
    std::lock_guard<std::mutex> hold(lock_);
    records_[charNo] = r;
}

// Asking for an unknown character also creates its default record, stage 0 with partner
// 0xFFFFFFFF.
WeddingPlay::Record WeddingPlay::Get(uint32_t charNo) {
    std::lock_guard<std::mutex> hold(lock_);
    return records_[charNo];
}

void WeddingPlay::RefuseAnswer(uint16_t answer) {
    std::lock_guard<std::mutex> hold(lock_);
    refused_.insert(answer);
}

void WeddingPlay::HoldAnswer(uint16_t answer) {
    std::lock_guard<std::mutex> hold(lock_);
    holding_.insert(answer);
}

// Only raises a flag; the answers leave with the next TakeReleased, including those held between
// the two calls.
void WeddingPlay::ReleaseHeld() {
    std::lock_guard<std::mutex> hold(lock_);
    released_ = true;
}

void WeddingPlay::CutBefore(uint16_t answer) {
    std::lock_guard<std::mutex> hold(lock_);
    cutting_.insert(answer);
}

// Answers still held are dropped, not sent.
void WeddingPlay::Reset() {
    std::lock_guard<std::mutex> hold(lock_);
    records_.clear();
    refused_.clear();
    holding_.clear();
    cutting_.clear();
    held_.clear();
    released_ = false;
}

std::vector<Frame> WeddingPlay::Play(int connection, const Frame& f, bool* cut) {
    *cut = false;
    if (f.Department() == 4 && f.Number() >= 128 && f.Number() <= 147) {
        std::lock_guard<std::mutex> hold(lock_);
        // Marks carry the answer's number, so a cut before 132 catches request 131. Returning
        // here, ahead of FromGameDB, is what keeps the records unchanged.
        if (cutting_.erase(uint16_t(f.Number() + 1)) != 0) {
            *cut = true;
            return {};
        }
    }
    std::vector<Frame> answers = FromGameDB(f), now;
    std::lock_guard<std::mutex> hold(lock_);
    for (Frame& a : answers) {
        // The request has already been applied; only its answer waits, kept with the connection it
        // belongs to.
        if (holding_.erase(uint16_t(a.Number())) != 0)
            held_.push_back({connection, std::move(a)});
        else
            now.push_back(std::move(a));
    }
    return now;
}

std::vector<WeddingPlay::Due> WeddingPlay::TakeReleased() {
    std::lock_guard<std::mutex> hold(lock_);
    if (!released_) return {};
    released_ = false;
    std::vector<Due> out;
    out.swap(held_);
    return out;
}

std::vector<Frame> WeddingPlay::FromGameDB(const Frame& f) {
    std::vector<Frame> out;
    if (f.Department() != 4 || f.Number() < 128 || f.Number() > 147) return out;
    const uint32_t command = f.Number();
    // Other even numbers stop here, before they can use up a refusal mark.
    if (command % 2 != 1 && command != 128 && command != 130) return out;
    std::lock_guard<std::mutex> hold(lock_);
    const uint16_t handle = Field<uint16_t>(f.body, 0);
    const uint32_t first = Field<uint32_t>(f.body, 2), second = Field<uint32_t>(f.body, 6);
    const uint16_t answer = uint16_t(command + 1);
    // The mark is spent by this one request, even in the cases that don't look at it (128, 130 and
    // 147). Elsewhere a refused request changes no record and answers result 0.
    const bool refused = refused_.erase(answer) != 0;
    const uint32_t result = refused ? 0 : 1;
    auto reply = [&](Frame a) { out.push_back(std::move(a)); };
    switch (command) {
    case 128: {
        if (f.body.size() < 6) return out;
        Frame a = Make(129);
        a.body = RecordBody(handle, first, records_[first]);
        out.push_back(a);
        return out;
    }
    case 130: {
        // The highest offset read is 42, so a shorter body is ignored whole. Either way this
        // request gets no answer.
        if (f.body.size() < 43) return out;
        Record& r = records_[first];
        // Undoes the packing of RecordBody: 0x21 becomes stage 1 and divorce state 2.
        const uint8_t status = uint8_t(f.body[8]);
        r.stage = status & 0x0F;
        r.divorceState = uint8_t(status >> 4);
        r.limit = Field<uint32_t>(f.body, 13);
        r.partner = Field<uint32_t>(f.body, 37);
        r.forcedCount = uint8_t(f.body[42]);
        return out;
    }
    case 131:  // {handle, acceptor, proposer}
        if (!refused) {
            // Both records change under the same lock, so Get cannot see one character engaged
            // without the other.
            records_[first] = Record{1, 0, kNever, second, 0};
            records_[second] = Record{1, 0, kNever, first, 0};
        }
        reply(Common(132, handle, first, result, second));
        return out;
    case 133:
    case 135:
        // Only the first character's record returns to the defaults; the second's stays as it is.
        if (!refused) records_[first] = Record{};
        reply(Common(answer, handle, first, result, second));
        return out;
    case 137:  // agreement asked: {handle, own, partner}
        // The agreement's deadline replaces the limit.
        if (!refused) {
            records_[first].divorceState = 1;
            records_[second].divorceState = 2;
            records_[first].limit = records_[second].limit = kNever;
        }
        reply(Common(138, handle, first, result, second));
        return out;
    case 139:  // forced: the partner may refuse
        if (!refused) {
            // The asker gets 3 and the partner 4, which tells this from an agreement's 1 and 2.
            records_[first].divorceState = 3;
            records_[second].divorceState = 4;
            records_[first].limit = records_[second].limit = kNever;
        }
        reply(Common(140, handle, first, result, second));
        return out;
    case 141:  // executed: both wait
        // The whole record is replaced, so the partner and the forced count are lost as well.
        if (!refused)
            for (uint32_t c : {first, second}) records_[c] = Record{3, 3, kNever, 0xFFFFFFFFu, 0};
        reply(Common(142, handle, first, result, second));
        return out;
    case 143: {  // cancelled
        // Only the divorce state is cleared; stage, partner and limit stay.
        if (!refused)
            for (uint32_t c : {first, second}) records_[c].divorceState = 0;
        Frame a = Make(144);
        Put<uint16_t>(a.body, handle);
        Put<uint32_t>(a.body, first);
        Put<uint32_t>(a.body, result);
        // Echoes the byte after the handle and the two numbers (2 + 4 + 4 = 10), or 0 when the
        // request ends before it. It stands ahead of the second number, so Common cannot build
        // this answer.
        Put<uint8_t>(a.body, f.body.size() > 10 ? uint8_t(f.body[10]) : 0);
        Put<uint32_t>(a.body, second);
        reply(a);
        return out;
    }
    case 145:  // the ceremony done: {handle, A, B}
        if (!refused) {
            records_[first] = Record{2, 0, kPast, second, 0};
            records_[second] = Record{2, 0, kPast, first, 0};
        }
        reply(Common(146, handle, first, result, second));
        return out;
    case 147: {  // the partner offline: {handle, own, partner}
        // Reads and changes no record: the answer is the same 12-byte form whatever the stage.
        Frame a = Make(148);
        Put<uint16_t>(a.body, handle);
        Put<uint32_t>(a.body, first);
        Put<uint8_t>(a.body, 1);
        Put<uint8_t>(a.body, 0);
        a.body.append(4, '\0');
        reply(a);
        return out;
    }
    default: return out;
    }
}

Frame WeddingHallCancel(uint32_t charNo) {
    Frame f = Make(178);
    Put<uint32_t>(f.body, charNo);
    return f;
}

WeddingPlay& TheWeddingPlay() {
    // Built on the first call and shared by all callers, so marks and records last until Reset.
    static WeddingPlay play;
    return play;
}

} // namespace peers
