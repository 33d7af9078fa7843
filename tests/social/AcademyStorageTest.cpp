// The academy reward storage: opening and closing by open type, money out
// and in through the database with the answer's edge cases, and the ring
// records that keep other zones' copies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "item/AcademyStorage.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemStorage.h"
#include "server/GameDBSession.h"
#include "server/ZoneListenSession.h"
#include "social/GuildPlayer.h"
#include "social/PartyFixture.h"
#include "support/LinkCapture.h"

namespace {

using namespace party_test;
namespace gars = GuildAcademyRewardStorage;
constexpr uint32_t kAcademyGuild = 30;

// Player a belongs to the guild itself and b only to its academy, yet both reach the same storage.
// The storages live in one global manager, so it is cleared on both sides of each test.
class AcademyStorage : public PartyFixture {
protected:
    void SetUp() override {
        PartyFixture::SetUp();
        gars::TheAcademyStorages().garsm_Clear();
        a = Join(7101, "Anna");
        b = Join(7102, "Bo", 520);
        guild::sp_SetGuildRegNum(*a, kAcademyGuild);
        guild::sp_SetAcademyRegNum(*b, kAcademyGuild);  // an academy member uses the guild's storage
        PlayerState::Of(*a)->SetMoney(1000);
    }
    void TearDown() override {
        gars::TheAcademyStorages().garsm_Clear();
        PartyFixture::TearDown();
    }
    // Builds a frame by hand: the department goes above the lower ten bits of the first word and
    // the command into them. For 13 and 132 this gives 13 * 1024 + 132 = 13444.
    static std::string Packet(uint16_t department, uint16_t command, const std::string& body) {
        std::string p(2, '\0');
        const uint16_t word = uint16_t(department << 10 | command);
        std::memcpy(p.data(), &word, 2);
        return p + body;
    }
    // Feeds in the database's list answer directly, which opens the storage for the player with
    // the given money and open type.
    static void Contents(Player* p, uint64_t money, uint8_t openType) {
        std::string in = Packet(13, 132, Bytes(uint16_t(p->so_OwnHandle())) + Bytes(party::sp_CharNo(*p)) +
                                             Bytes(money) + std::string(1, char(openType)) + std::string(1, '\0'));
        gars::gds_NC_ITEMDB_GUILD_ACADEMY_REWARD_STORAGE_LIST_ACK(in.data(), int(in.size()));
    }
    static void Grade(Player* p, uint8_t grade) {
        std::string in = Packet(38, 113, Bytes(uint16_t(0)) + Bytes(party::sp_CharNo(*p)) + Bytes(uint16_t(6016)) +
                                             std::string(1, char(grade)));
        gars::wms_NC_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_GRADE_ACK(in.data(), int(in.size()));
    }
    // Sends the player's request as commands 49 and 47; the replies to look for are 50 and 48.
    static void Money(Player* p, bool deposit, uint64_t amount) {
        std::string in = Packet(12, deposit ? 49 : 47, Bytes(amount));
        if (deposit)
            gars::sp_NC_ITEM_GUILD_ACADEMY_REWARD_STORAGE_DEPOSIT_REQ(*p, in.data(), int(in.size()));
        else
            gars::sp_NC_ITEM_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_REQ(*p, in.data(), int(in.size()));
    }
    // Plays the database's answer. The lock index has to be the one read from the request, since
    // it ties the answer to what the player has under way.
    static void Answer(Player* p, bool deposit, uint16_t lockIndex, uint64_t amount, uint16_t code) {
        std::string in = Packet(13, deposit ? 136 : 134, Bytes(uint16_t(p->so_OwnHandle())) +
                                                             Bytes(party::sp_CharNo(*p)) + Bytes(lockIndex) +
                                                             Bytes(amount) + Bytes(code));
        if (deposit)
            gars::gds_NC_ITEMDB_GUILD_ACADEMY_REWARD_STORAGE_DEPOSIT_ACK(in.data(), int(in.size()));
        else
            gars::gds_NC_ITEMDB_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_ACK(in.data(), int(in.size()));
    }
    // The code of the player's last 12/48 or 12/50.
    static uint16_t LastCode(Player* p, uint16_t command) {
        // Reading takes the frames away, so a second call without a new reply returns 0. Tests use
        // that 0 as proof that nothing was sent.
        const std::vector<std::string> got = Of(Sent(p), 12, command);
        if (got.empty()) return 0;
        const std::string& f = got.back();
        // The low byte comes first; the uint8_t casts keep a byte above 127 from being
        // sign-extended into the result.
        return uint16_t(uint8_t(f[10]) | uint8_t(f[11]) << 8);
    }
    static gars::GuildAcademyRewardStorageElement* Held() {
        return gars::TheAcademyStorages().garsm_FindStorage(kAcademyGuild, nullptr);
    }
    // A 38/114 or 38/116 change record as the ring brings it.
    static std::string Ring(bool deposit, uint8_t zone, uint64_t amount, uint64_t after) {
        // The leading zone number decides whether a receiver applies the record or drops it as its
        // own. The amount and the money afterwards close the record.
        std::string r(1, char(zone));
        r += Bytes(uint16_t(1)) + Bytes(uint32_t(1)) + Bytes(kAcademyGuild);
        r += std::string{char(1), char(0), char(2), char(0)} + std::string(20, 'Z') + Bytes(uint16_t(0xFFFF)) +
             Bytes(amount) + Bytes(after);
        return Packet(38, deposit ? 116 : 114, r);
    }
    Player* a = nullptr;
    Player* b = nullptr;
};

TEST_F(AcademyStorage, OpenTypesKeepItOpenUntilTheLastClosesAndTheElementGoesAtOnce) {
    Contents(a, 3000, 0);
    Contents(a, 3000, 2);
    Contents(b, 3000, 1);
    // Three openings by two players of one guild share a single element.
    EXPECT_EQ(gars::TheAcademyStorages().garsm_TakenCount(), 1);
    const std::string close0 = Packet(38, 111, std::string(1, '\0')), close2 = Packet(38, 111, std::string(1, '\2'));
    gars::sp_NC_GUILD_ACADEMY_REWARD_STORAGE_CLOSE_CMD(*a, close0.data(), 3);
    // Type 2 is still open for a, so closing type 0 must not release his slot.
    EXPECT_NE(ItemStorage::StorageOf(*a).academySlot, 0xFFFF);
    gars::sp_NC_GUILD_ACADEMY_REWARD_STORAGE_CLOSE_CMD(*a, close2.data(), 3);
    EXPECT_EQ(ItemStorage::StorageOf(*a).academySlot, 0xFFFF);
    EXPECT_EQ(gars::TheAcademyStorages().garsm_TakenCount(), 1);  // B still has it
    const std::string close1 = Packet(38, 111, std::string(1, '\1'));
    gars::sp_NC_GUILD_ACADEMY_REWARD_STORAGE_CLOSE_CMD(*b, close1.data(), 3);
    EXPECT_EQ(gars::TheAcademyStorages().garsm_TakenCount(), 0);
    // 300 storages held: the next is refused.
    for (int i = 0; i < gars::GuildAcademyRewardStorageManager::kElements; ++i)
        gars::TheAcademyStorages().garsm_Element(gars::TheAcademyStorages().garsm_TakeFreeSlot())->guildNo = 900 + i;
    Sent(a);
    Contents(a, 1, 0);
    const std::vector<std::string> refused = Of(Sent(a), 38, 110);
    ASSERT_EQ(refused.size(), 1u);
    // The guild has no element left from before and the free ones are used up, so the opening is
    // refused with 6105.
    EXPECT_EQ(uint8_t(refused[0][2]) | uint8_t(refused[0][3]) << 8, 6105);
}

TEST_F(AcademyStorage, WithdrawalsAreCutToTheStorageAndWaitForTheGrade) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    Contents(a, 3000, 0);
    Sent(a);
    Money(a, false, 5000);
    EXPECT_EQ(LastCode(a, 48), 6117);  // no grade yet for this opening
    Grade(a, 0);
    Money(a, false, 5000);
    std::vector<std::string> asked = db.Sent();
    ASSERT_EQ(asked.size(), 1u);
    // The lock index lies at byte 8 and the amount at byte 14, so the eight bytes of the amount
    // end the frame at 14 + 8 = 22.
    ASSERT_EQ(asked[0].size(), 22u);
    uint64_t amount = 0;
    std::memcpy(&amount, asked[0].data() + 14, 8);
    // The player asked for 5000, but the storage holds 3000, and the request to the database
    // carries the smaller figure.
    EXPECT_EQ(amount, 3000u);
    uint16_t lockIndex = 0;
    std::memcpy(&lockIndex, asked[0].data() + 8, 2);
    // The storage went meanwhile: the database moved the money all the same.
    gars::GuildAcademyRewardStorageElement* held = Held();
    ASSERT_NE(held, nullptr);
    // Renumbering the element makes the lookup by guild miss it, as if the storage had been
    // released while the database was working. The player must still get his money: 1000 + 3000 =
    // 4000.
    held->guildNo = 999;
    Answer(a, false, lockIndex, 3000, 6112);
    EXPECT_EQ(PlayerState::Of(*a)->Money(), 4000u);
    EXPECT_EQ(LastCode(a, 48), 6112);
    // An empty storage has nothing to give; a request for 0 gets no answer.
    held->guildNo = kAcademyGuild;
    held->money = 0;
    Money(a, false, 10);
    EXPECT_EQ(LastCode(a, 48), 6116);
    Money(a, false, 0);
    // The 6116 was consumed by the check before, so 0 here means no reply at all.
    EXPECT_EQ(LastCode(a, 48), 0);
}

TEST_F(AcademyStorage, DepositsAndRefusalsMoveMoneyOnlyOnSuccess) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    Contents(a, 100, 0);
    Sent(a);
    Money(a, true, 5000);  // cut to what he carries
    std::vector<std::string> asked = db.Sent();
    ASSERT_EQ(asked.size(), 1u);
    uint64_t amount = 0;
    uint16_t lockIndex = 0;
    std::memcpy(&amount, asked[0].data() + 14, 8);
    std::memcpy(&lockIndex, asked[0].data() + 8, 2);
    // He carries 1000, so the request for 5000 is cut to that before it goes to the database.
    EXPECT_EQ(amount, 1000u);
    Answer(a, true, lockIndex, 1000, 6120);  // refused: nothing moves
    EXPECT_EQ(PlayerState::Of(*a)->Money(), 1000u);
    EXPECT_EQ(Held()->money, 100u);
    EXPECT_EQ(LastCode(a, 50), 6120);
    Money(a, true, 400);
    asked = db.Sent();
    ASSERT_EQ(asked.size(), 1u);
    std::memcpy(&lockIndex, asked[0].data() + 8, 2);
    // An answer naming another character of that handle is dropped.
    std::string other = Packet(13, 136, Bytes(uint16_t(a->so_OwnHandle())) + Bytes(uint32_t(9)) + Bytes(lockIndex) +
                                            Bytes(uint64_t(400)) + Bytes(uint16_t(6560)));
    // The handle is right but character 9 is not a's 7101. Without this check a late answer could
    // change the money of whoever got the handle next.
    gars::gds_NC_ITEMDB_GUILD_ACADEMY_REWARD_STORAGE_DEPOSIT_ACK(other.data(), int(other.size()));
    EXPECT_EQ(Held()->money, 100u);
    Answer(a, true, lockIndex, 400, 6560);
    // The 400 moves only now: 1000 - 400 = 600 for the player and 100 + 400 = 500 in the storage.
    EXPECT_EQ(PlayerState::Of(*a)->Money(), 600u);
    EXPECT_EQ(Held()->money, 500u);
    EXPECT_EQ(LastCode(a, 50), 6560);
    // The members here are told (38/117), the academy member included.
    EXPECT_EQ(Of(Sent(b), 38, 117).size(), 1u);
}

TEST_F(AcademyStorage, RingRecordsFromOtherZonesAreAppliedAndOwnOnesDropped) {
    Contents(b, 3000, 0);
    Sent(b);
    std::string w = Ring(false, 3, 500, 2500);
    gars::zls_NC_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_RNG(w.data(), int(w.size()));
    // 3000 - 500 equals the record's own closing figure of 2500, so this step alone does not tell
    // which of the two was used.
    EXPECT_EQ(Held()->money, 2500u);
    std::string d = Ring(true, 3, 700, 0);
    gars::zls_NC_GUILD_ACADEMY_REWARD_STORAGE_DEPOSIT_RNG(d.data(), int(d.size()));
    // The record's closing figure is 0 here, so the result shows that a deposit adds its amount:
    // 2500 + 700 = 3200.
    EXPECT_EQ(Held()->money, 3200u);
    const std::vector<std::string> got = Sent(b);
    EXPECT_EQ(Of(got, 38, 115).size(), 1u);
    EXPECT_EQ(Of(got, 38, 117).size(), 1u);
    EXPECT_EQ(Of(got, 38, 115)[0].size(), 43u);
    // Both zone numbers count as this zone's own. Applying such a record would count the deposit
    // twice and give 3900.
    for (uint8_t zone : {OwnZone(), uint8_t(10)}) {
        std::string again = Ring(true, zone, 700, 0);
        gars::zls_NC_GUILD_ACADEMY_REWARD_STORAGE_DEPOSIT_RNG(again.data(), int(again.size()));
    }
    EXPECT_EQ(Held()->money, 3200u);
    // A deposit never wraps the money.
    Held()->money = ~uint64_t(0) - 5;
    gars::zls_NC_GUILD_ACADEMY_REWARD_STORAGE_DEPOSIT_RNG(d.data(), int(d.size()));
    // Adding 700 to a value five below the maximum would wrap round to 694; the sum is held at the
    // maximum instead.
    EXPECT_EQ(Held()->money, ~uint64_t(0));
}

} // namespace
