/*
 * Plays the social requests of the world manager and the game database from codes, points and
 * rewards kept in one shared object. The world manager's and the reward's frames are answered
 * directly as lists, empty when a frame is unknown or short. Friend-point purchases go through a
 * rule in the item play, which reaches the points through the same shared object. Its methods lock
 * one non-recursive mutex, so code that already holds it must use the maps directly.
 */
#include "tools/peers/SocialPlay.h"

#include "tools/peers/PlayBytes.h"

namespace peers {

namespace {

using namespace play;

// The record opens with an eight-byte regNo and a two-byte item id, which leaves 101 of its 111
// bytes for the attribute form. A whole request body is 12 + 111 = 123 bytes.
constexpr size_t kFriendRecordAt = 12, kFriendRecordBytes = 111;

Frame SocialFrame(uint32_t department, uint32_t command) {
    Frame a;
    a.command = Word(department, command);
    return a;
}

} // namespace

SocialPlay& TheSocialPlay() {
    static SocialPlay play;
    return play;
}

void SocialPlay::SetRenameCode(uint16_t code) {
    std::lock_guard<std::mutex> hold(lock_);
    renameCode_ = code;
}

void SocialPlay::SetRetypeCode(uint16_t code) {
    std::lock_guard<std::mutex> hold(lock_);
    retypeCode_ = code;
}

void SocialPlay::SetFriendPoints(uint32_t charNo, uint32_t points) {
    std::lock_guard<std::mutex> hold(lock_);
    points_[charNo] = points;
}

uint32_t SocialPlay::FriendPoints(uint32_t charNo) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = points_.find(charNo);
    // Reading does not create an entry; a character without one is simply reported at the starting
    // points.
    return it != points_.end() ? it->second : kStartPoints;
}

bool SocialPlay::HasFriendPoints(uint32_t charNo, uint32_t points) { return FriendPoints(charNo) >= points; }

bool SocialPlay::TakeFriendPoints(uint32_t charNo, uint32_t points) {
    std::lock_guard<std::mutex> hold(lock_);
    // emplace inserts the starting points just when there is no entry. Check and subtraction share
    // one lock hold, so 30 taken from a fresh character leaves 70, and asking for 101 leaves his
    // 100 untouched.
    auto it = points_.emplace(charNo, kStartPoints).first;
    if (it->second < points) return false;
    it->second -= points;
    return true;
}

void SocialPlay::SetCenReward(uint32_t charNo, uint64_t money) {
    std::lock_guard<std::mutex> hold(lock_);
    rewards_[charNo] = money;
}

uint64_t SocialPlay::CenReward(uint32_t charNo) {
    std::lock_guard<std::mutex> hold(lock_);
    // An unset reward reads as 0, and the lookup leaves that zero entry in the map.
    return rewards_[charNo];
}

void SocialPlay::SetWithdrawCode(uint16_t code) {
    std::lock_guard<std::mutex> hold(lock_);
    withdrawCode_ = code;
}

void SocialPlay::Reset() {
    std::lock_guard<std::mutex> hold(lock_);
    renameCode_ = kRenameAgreed, retypeCode_ = kRetypeAgreed, withdrawCode_ = kRewardPaid;
    points_.clear();
    rewards_.clear();
}

std::vector<Frame> SocialPlay::FromWorldManager(const Frame& f) {
    std::vector<Frame> out;
    std::lock_guard<std::mutex> hold(lock_);
    // The 23 bytes are 2 + 4 + 1 + 16, so the copy below finds the whole name.
    if (f.command == Word(29, 175) && f.body.size() >= 23) {
        // {handle, charNo, slot, name (16)} -> {0, charNo, slot, name, code}
        Frame a = SocialFrame(29, 176);
        Put<uint16_t>(a.body, 0);
        // Copying from offset 2 drops the request's handle, which the answer replaces with 0.
        a.body.append(f.body, 2, 4 + 1 + 16);
        Put<uint16_t>(a.body, renameCode_);
        out.push_back(a);
    } else if (f.command == Word(29, 183) && f.body.size() >= 8) {
        // {handle, charNo, slot, type} -> {0, charNo, slot, type, code}
        Frame a = SocialFrame(29, 184);
        Put<uint16_t>(a.body, 0);
        a.body.append(f.body, 2, 4 + 1 + 1);
        Put<uint16_t>(a.body, retypeCode_);
        out.push_back(a);
    }
    return out;
}

std::vector<Frame> SocialPlay::FromGameDB(const Frame& f) {
    std::vector<Frame> out;
    const bool look = f.command == Word(37, 62), withdraw = f.command == Word(37, 66);
    if ((!look && !withdraw) || f.body.size() < 6) return out;
    // {handle, charNo} -> {handle, 4 not read, code, money}
    const uint32_t charNo = Field<uint32_t>(f.body, 2);
    std::lock_guard<std::mutex> hold(lock_);
    // A reference into the map, so clearing it below changes the stored reward; it is used under
    // the lock throughout.
    uint64_t& reward = rewards_[charNo];
    Frame a = SocialFrame(37, look ? 63 : 67);
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, 0));
    Put<uint32_t>(a.body, charNo);
    const uint16_t code = look ? kRewardShown : withdrawCode_;
    Put<uint16_t>(a.body, code);
    Put<uint64_t>(a.body, reward);
    // Cleared after the amount is in the answer: a paid withdrawal reports what it paid and the
    // next one reports 0. With another withdraw code set the reward stays.
    if (withdraw && code == kRewardPaid) reward = 0;
    out.push_back(a);
    return out;
}

void TeachFriendPointRequests(ItemDBPlay& play) {
    // 13/191 {handle, charNo, cell 6, points 8, lock 10, record 12 (111)}:
    // the item into its cell and the points taken, or neither.
    ItemDBPlay::Rule use;
    use.character = [](const Frame& f, uint32_t* charNo) {
        return CharAt2(f, charNo, kFriendRecordAt + kFriendRecordBytes);
    };
    use.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        const uint32_t charNo = Field<uint32_t>(f.body, 2);
        const uint16_t points = Field<uint16_t>(f.body, 8), cell = Field<uint16_t>(f.body, 6);
        // The points are checked first but taken last, after the item is in, so an occupied cell,
        // a regNo already present or a failed Add costs no points.
        if (!TheSocialPlay().HasFriendPoints(charNo, points)) return *code = SocialPlay::kFriendPointShort, false;
        const uint64_t regNo = Field<uint64_t>(f.body, kFriendRecordAt);
        if (At(items, cell) != nullptr || ByRegNo(items, regNo) != nullptr)
            return *code = SocialPlay::kFriendPointShort, false;
        std::vector<uint8_t> form(f.body.begin() + long(kFriendRecordAt + 10),
                                  f.body.begin() + long(kFriendRecordAt + kFriendRecordBytes));
        // The cell word holds the box above its low ten bits and the slot in them: 9221 is box 9,
        // slot 5.
        StoredItem s{uint8_t(cell >> 10), uint16_t(cell & 0x3FF), regNo, Field<uint16_t>(f.body, kFriendRecordAt + 8),
                     form};
        if (!items.Add(s, nullptr)) return *code = SocialPlay::kFriendPointShort, false;
        TheSocialPlay().TakeFriendPoints(charNo, points);
        return true;
    };
    // {handle, charNo, code, item id, cell, lock index, flag}
    auto answer = [](const Frame& f, uint16_t code) {
        Frame a = Head(f, 192);
        Put<uint16_t>(a.body, code);
        Put<uint16_t>(a.body, Field<uint16_t>(f.body, kFriendRecordAt + 8));
        Put<uint16_t>(a.body, Field<uint16_t>(f.body, 6));
        Put<uint16_t>(a.body, Field<uint16_t>(f.body, 10));
        a.body.push_back(char(0));
        return a;
    };
    // One builder serves both outcomes, since the code is the one field that does not come from
    // the request or stay fixed.
    use.success = [answer](const Frame& f, const CharacterItems&) { return answer(f, SocialPlay::kFriendPointDone); };
    use.failure = answer;
    play.Teach(Word(13, 191), use);
}

} // namespace peers
