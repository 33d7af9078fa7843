#pragma once
// The local world's part of guild renames, friend points and the holy
// promise's reward. The world manager answers 29/175 with 29/176 and 29/183
// with 29/184 (agreed, or the code a test set); 29/177 and 29/185 are only
// recorded. The database makes the friend-point item and takes the points
// together (13/191 answered by 13/192: 14016, or 14018 with too few points),
// and answers the cen reward's look (37/62 -> 37/63) and withdrawal (37/66
// -> 37/67, the reward then 0) from a reward kept per character.
// Thread-safe: the peers' threads and the test's call it.
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "tools/peers/FrameCodec.h"
#include "tools/peers/ItemDBPlay.h"

namespace peers {

class SocialPlay {
public:
    static constexpr uint16_t kRenameAgreed = 6720, kRetypeAgreed = 6744;
    static constexpr uint16_t kFriendPointDone = 14016, kFriendPointShort = 14018;
    static constexpr uint16_t kRewardShown = 7264, kRewardPaid = 7272;
    static constexpr uint32_t kStartPoints = 100;

    // The codes the world manager answers renames and retypes with.
    void SetRenameCode(uint16_t code);
    void SetRetypeCode(uint16_t code);
    // A character's friend points (kStartPoints until set).
    void SetFriendPoints(uint32_t charNo, uint32_t points);
    uint32_t FriendPoints(uint32_t charNo);
    // A character's cen reward and the code its withdrawal is answered with.
    void SetCenReward(uint32_t charNo, uint64_t money);
    uint64_t CenReward(uint32_t charNo);
    void SetWithdrawCode(uint16_t code);

    std::vector<Frame> FromWorldManager(const Frame& f);
    std::vector<Frame> FromGameDB(const Frame& f);
    // Checks and takes the points of a friend-point request (false: too few).
    bool TakeFriendPoints(uint32_t charNo, uint32_t points);
    bool HasFriendPoints(uint32_t charNo, uint32_t points);
    void Reset();

private:
    std::mutex lock_;
    uint16_t renameCode_ = kRenameAgreed, retypeCode_ = kRetypeAgreed, withdrawCode_ = kRewardPaid;
    std::map<uint32_t, uint32_t> points_;
    std::map<uint32_t, uint64_t> rewards_;
};

SocialPlay& TheSocialPlay();
// 13/191 taught to the database's item play.
void TeachFriendPointRequests(ItemDBPlay& play);

} // namespace peers
