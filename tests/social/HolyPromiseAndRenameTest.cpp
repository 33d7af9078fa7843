// The holy promise's money, the guild rename's waiting names and the
// academy commands' edges: a transfer meeting a busy lock list waits and is
// paid once the list frees; ring records back at their origin are dropped;
// reward answers are taken only by a player who asked; a withdrawal never
// wraps the money; many renames waiting at once each keep their own name;
// an academy leave closes the academy storage first; buff records whose
// count runs past the body give nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <set>
#include <string>

#include "abstate/AbstateService.h"
#include "item/AcademyStorage.h"
#include "item/ItemDB.h"
#include "item/ItemStorage.h"
#include "server/GameDBSession.h"
#include "server/WorldManagerSession.h"
#include "social/GuildAcademy.h"
#include "social/GuildPlayer.h"
#include "social/GuildRename.h"
#include "social/HolyPromise.h"
#include "social/PartyFixture.h"
#include "support/LinkCapture.h"
#include "world/BriefRecords.h"

namespace {

using namespace party_test;
namespace hp = holy_promise;

// Each test starts with one player, Anna, character 7201, holding 1000 money. The transfer manager
// is reached through its class, not through an object of the fixture, so a transfer left waiting
// by one test would still be there in the next; it is therefore emptied both before and after.
class HolyPromiseAndRename : public PartyFixture {
protected:
    void SetUp() override {
        PartyFixture::SetUp();
        hp::HolyPromiseCenTransferManager::hpctm_Clear();
        a = Open(Join(7201, "Anna"));
        PlayerState::Of(*a)->SetMoney(1000);
    }
    void TearDown() override {
        hp::HolyPromiseCenTransferManager::hpctm_Clear();
        PartyFixture::TearDown();
    }
    // What the player is sent directly (error codes, broadcasts) reaches
    // his batch too.
    static Player* Open(Player* p) {
        if (p != nullptr) p->sp_MapSinkOpen();
        return p;
    }
    // The first two bytes are the command word: the department sits above the low 10 bits and the
    // command within them. 37/54 gives 37 * 1024 + 54 = 37942, or 0x9436. A command of 1024 or
    // more would spill into the department.
    static std::string Packet(uint16_t department, uint16_t command, const std::string& body) {
        std::string p(2, '\0');
        const uint16_t word = uint16_t(department << 10 | command);
        std::memcpy(p.data(), &word, 2);
        return p + body;
    }
    // 37/54 as the ring brings it.
    static std::string Transfer(uint8_t origin, uint32_t charNo, uint32_t money, const char* giver) {
        // Body layout: origin zone at 0, six filler bytes, character number at 7, money at 11,
        // name at 15. That makes 35 bytes, or 37 with the command word.
        std::string body(1, char(origin));
        body += std::string(6, '\x5A') + Bytes(charNo) + Bytes(money);
        std::string name(20, '\0');
        // Only as many zero bytes are replaced as the giver's name has, so the field stays 20
        // bytes long and zero-padded. A giver of more than 20 characters would lengthen the
        // record.
        name.replace(0, std::strlen(giver), giver);
        return Packet(37, 54, body + name);
    }
    // Builds both database answers, 37/63 for a look and 37/67 for a withdrawal, since they share
    // one layout. The player is named by his current handle, so he must be in the zone when this
    // is called.
    static std::string RewardAck(uint16_t command, Player* p, uint16_t code, uint64_t money) {
        return Packet(37, command, Bytes(uint16_t(p->so_OwnHandle())) + Bytes(uint32_t(0)) + Bytes(code) + Bytes(money));
    }
    // The code follows the command word, low byte first: 7264 arrives as 0x60 0x1C. Without the
    // uint8_t casts a byte of 0x80 or more could be sign-extended and spoil the result.
    static uint16_t CodeOf(const std::string& f) { return uint16_t(uint8_t(f[2]) | uint8_t(f[3]) << 8); }
    // Copied byte by byte because the offset need not be aligned for a 64-bit read. The frame must
    // hold at least at + 8 bytes.
    static uint64_t MoneyAt(const std::string& f, size_t at) {
        uint64_t v = 0;
        std::memcpy(&v, f.data() + at, 8);
        return v;
    }
    Player* a = nullptr;
};

TEST_F(HolyPromiseAndRename, ATransferWaitsForABusyLockListAndIsPaidWhenItFrees) {
    // The capture collects what goes to the game database. Sent() hands over what has gathered and
    // starts afresh, so each later call sees only newer packets.
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(*a);
    ASSERT_NE(locks, nullptr);
    // The global lock makes the whole list busy. The transfer must then stay in the queue even
    // though hpctm_PayWaiting runs, with neither a database request nor a message to the player.
    locks->icl_SetGlobalLock(1);
    const std::string t = Transfer(3, 7201, 700, "Zed");
    hp::HolyPromiseCenTransferManager::hpctm_Process(t.data(), int(t.size()));
    hp::HolyPromiseCenTransferManager::hpctm_PayWaiting();
    EXPECT_TRUE(db.Sent().empty());
    EXPECT_TRUE(Of(Sent(a), 37, 27).empty());
    EXPECT_EQ(hp::HolyPromiseCenTransferManager::hpctm_WaitingCount(), 1u);

    // Freeing the list is followed by another hpctm_PayWaiting, the round that takes the transfer
    // off the queue, asks the database with 13/122 and tells the player.
    locks->icl_SetGlobalLock(0);
    hp::HolyPromiseCenTransferManager::hpctm_PayWaiting();
    EXPECT_EQ(hp::HolyPromiseCenTransferManager::hpctm_WaitingCount(), 0u);
    const std::vector<std::string> asked = db.Sent();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(uint16_t(uint8_t(asked[0][0]) | uint8_t(asked[0][1]) << 8), uint16_t(13 << 10 | 122));
    const std::vector<std::string> told = Of(Sent(a), 37, 27);
    ASSERT_EQ(told.size(), 1u);
    // After the command word come the 20-byte giver's name at 2 and the money at 22.
    ASSERT_EQ(told[0].size(), 30u);
    EXPECT_EQ(told[0].substr(2, 3), "Zed");
    uint32_t money = 0;
    std::memcpy(&money, told[0].data() + 22, 4);
    EXPECT_EQ(money, 700u);

    // Records back where they started (this zone, or 10 and above) and
    // records too short are dropped.
    for (const std::string& r : {Transfer(OwnZone(), 7201, 5, "Zed"), Transfer(10, 7201, 5, "Zed"), t.substr(0, 30)})
        hp::HolyPromiseCenTransferManager::hpctm_Process(r.data(), int(r.size()));
    // The short record is 30 of 37 bytes, cut inside the giver's name. Its character number and
    // money are still whole, so its length alone has to turn it away.
    EXPECT_TRUE(db.Sent().empty());
    EXPECT_EQ(hp::HolyPromiseCenTransferManager::hpctm_WaitingCount(), 0u);
}

TEST_F(HolyPromiseAndRename, RewardAnswersGoOnlyToWhoAskedAndAWithdrawalNeverWraps) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    // The same answer is used before and after the request, so only the player's having asked
    // decides whether it is taken.
    const std::string look = RewardAck(63, a, 7264, 900);
    // Nobody asked: dropped.
    hp::gds_NC_HOLY_PROMISE_DB_GET_CEN_REWARD_ACK(look.data(), int(look.size()));
    EXPECT_TRUE(Of(Sent(a), 37, 61).empty());
    hp::sp_NC_HOLY_PROMISE_GET_CEN_REWARD_REQ(*a);
    std::vector<std::string> asked = db.Sent();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].size(), 8u);
    // One request admits one answer: the first call uses it up and the repeat is dropped, which
    // leaves a single 37/61.
    hp::gds_NC_HOLY_PROMISE_DB_GET_CEN_REWARD_ACK(look.data(), int(look.size()));
    hp::gds_NC_HOLY_PROMISE_DB_GET_CEN_REWARD_ACK(look.data(), int(look.size()));
    std::vector<std::string> shown = Of(Sent(a), 37, 61);
    ASSERT_EQ(shown.size(), 1u);
    // 12 bytes: the command word, the code at 2 and the 64-bit money at 4.
    EXPECT_EQ(shown[0].size(), 12u);
    EXPECT_EQ(CodeOf(shown[0]), 7264);
    EXPECT_EQ(MoneyAt(shown[0], 4), 900u);

    // Paid near the top: the money stops at its maximum.
    const uint64_t top = std::numeric_limits<uint64_t>::max();
    // 100 is paid onto top - 10. Plain 64-bit addition would wrap to 89; the result has to be top
    // itself.
    PlayerState::Of(*a)->SetMoney(top - 10);
    hp::sp_NC_HOLY_PROMISE_WITHDRAW_CEN_REWARD_REQ(*a);
    // A second withdrawal while one waits is refused.
    hp::sp_NC_HOLY_PROMISE_WITHDRAW_CEN_REWARD_REQ(*a);
    // Only the first withdrawal reaches the database. The second is answered at once with 7276,
    // while the first gets its 37/65 only when the database has replied.
    EXPECT_EQ(db.Sent().size(), 1u);
    std::vector<std::string> busy = Of(Sent(a), 37, 65);
    ASSERT_EQ(busy.size(), 1u);
    EXPECT_EQ(CodeOf(busy[0]), 7276);
    const std::string paid = RewardAck(67, a, 7272, 100);
    hp::gds_NC_HOLY_PROMISE_DB_WITHDRAW_CEN_REWARD_ACK(paid.data(), int(paid.size()));
    EXPECT_EQ(PlayerState::Of(*a)->Money(), top);
    std::vector<std::string> answered = Of(Sent(a), 37, 65);
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(CodeOf(answered[0]), 7272);

    // Another code pays nothing and is still told.
    PlayerState::Of(*a)->SetMoney(50);
    // The earlier answer ended the earlier wait, so a new request is needed before another answer
    // is accepted.
    hp::sp_NC_HOLY_PROMISE_WITHDRAW_CEN_REWARD_REQ(*a);
    const std::string other = RewardAck(67, a, 7273, 100);
    hp::gds_NC_HOLY_PROMISE_DB_WITHDRAW_CEN_REWARD_ACK(other.data(), int(other.size()));
    EXPECT_EQ(PlayerState::Of(*a)->Money(), 50u);
    answered = Of(Sent(a), 37, 65);
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(CodeOf(answered[0]), 7273);
}

TEST_F(HolyPromiseAndRename, ManyRenamesWaitingAtOnceEachKeepTheirOwnName) {
    zone_test::LinkCapture<WorldManagerSession> wm(WorldManagerLinks());
    // More than a 128-entry ring would hold.
    std::vector<Player*> players{a};
    // Anna and 128 more make 129 players, one more than 128 entries could serve.
    for (int i = 1; i < 129; ++i) players.push_back(Open(Join(7300 + i, ("P" + std::to_string(i)).c_str())));
    // Every name is stored before the first success is reported. Storing and using them one by one
    // would never have more than one waiting and would not show a name being overwritten.
    for (size_t i = 0; i < players.size(); ++i) {
        uint8_t name[guild::kGuildNameBytes] = {};
        const std::string text = "Guild" + std::to_string(i);
        std::memcpy(name, text.data(), text.size());
        guild::sp_KeepGuildRename(*players[i], name);
    }
    // Reported in the order of the players, so packet i to the world manager belongs to player i.
    for (Player* p : players) guild::so_ply_GuildReNameItemUseSuccess(*p);
    const std::vector<std::string> told = wm.Sent();
    ASSERT_EQ(told.size(), players.size());
    for (size_t i = 0; i < players.size(); ++i) {
        ASSERT_EQ(told[i].size(), 24u);
        // The name field starts at 8 and fills the remaining 16 bytes; c_str() ends the comparison
        // at its first zero byte.
        EXPECT_EQ(std::string(told[i].c_str() + 8), "Guild" + std::to_string(i));
        const std::vector<std::string> answer = Of(Sent(players[i]), 29, 173);
        ASSERT_EQ(answer.size(), 1u);
        EXPECT_EQ(CodeOf(answer[0]), 6720);
    }
    // Used up once: a second success has nothing waiting and is only logged.
    guild::so_ply_GuildReNameItemUseSuccess(*a);
    guild::sp_KeepGuildRetype(*a, 3);
    guild::so_ply_GuildReTypeItemUseSuccess(*a);
    guild::so_ply_GuildReTypeItemUseSuccess(*a);
    const std::vector<std::string> after = wm.Sent();
    ASSERT_EQ(after.size(), 1u);  // the retype only
    EXPECT_EQ(after[0].size(), 9u);
    EXPECT_EQ(after[0][8], 3);
    EXPECT_EQ(CountInLogs("Guild ReName Null Anna"), 1u);
    EXPECT_EQ(CountInLogs("Guild ReType Null Anna"), 1u);
}

TEST_F(HolyPromiseAndRename, AnAcademyLeaveClosesTheStorageFirstAndBadBuffCountsGiveNothing) {
    namespace gars = GuildAcademyRewardStorage;
    // The academy storages are shared and the fixture does not clear them, so this test does so at
    // its start and end. Otherwise the taken count of 0 below could be upset by an earlier test.
    gars::TheAcademyStorages().garsm_Clear();
    guild::sp_SetAcademyRegNum(*a, 30);
    guild::so_ply_BroadcastGuildAcademyInfo(*a);
    ASSERT_EQ(a->sp_BriefRecord()[BriefRecord::Char::kGuildFlag], 1);
    // The 13/132 answer opens the storage for the player, who is named by both handle and
    // character number. Afterwards his academySlot is no longer 0xFFFF, the value for none open.
    std::string in = Packet(13, 132, Bytes(uint16_t(a->so_OwnHandle())) + Bytes(party::sp_CharNo(*a)) +
                                         Bytes(uint64_t(100)) + std::string(1, '\0') + std::string(1, '\0'));
    gars::gds_NC_ITEMDB_GUILD_ACADEMY_REWARD_STORAGE_LIST_ACK(in.data(), int(in.size()));
    ASSERT_NE(ItemStorage::StorageOf(*a).academySlot, 0xFFFF);
    Sent(a);
    Command(&SocialWorldManagerPackets::wms_NC_GUILD_ACADEMY_ZONE_MEMBER_LEAVE_CMD, 38, 119, Bytes(uint32_t(7201)));
    EXPECT_EQ(ItemStorage::StorageOf(*a).academySlot, 0xFFFF);
    // The element is free as soon as the leave is handled, with no separate release round.
    EXPECT_EQ(gars::TheAcademyStorages().garsm_TakenCount(), 0);
    EXPECT_EQ(guild::sp_GetAcademyRegNum(*a), 0u);
    // Shown as no academy: the brief's guild field and flag.
    uint32_t shownGuild = 1;
    std::memcpy(&shownGuild, a->sp_BriefRecord() + BriefRecord::Char::kGuild, 4);
    EXPECT_EQ(shownGuild, 0u);
    EXPECT_EQ(a->sp_BriefRecord()[BriefRecord::Char::kGuildFlag], 0);
    gars::TheAcademyStorages().garsm_Clear();

    // Counts that claim more than the body holds: logged, nothing looked up.
    const std::string name(32, 'S');
    const struct {
        void (*handler)(WorldManagerSession&, NETCOMMAND*, int);
        uint16_t command;
        std::string body;
        const char* line;
    } cases[] = {
        {&SocialWorldManagerPackets::wms_NC_GUILD_ACADEMY_ZONE_GUILD_BUFF_CMD, 122,
         name + Bytes(uint32_t(2)) + Bytes(uint32_t(30)), "wms_NC_GUILD_ACADEMY_ZONE_GUILD_BUFF_CMD : Wrong count"},
        {&SocialWorldManagerPackets::wms_NC_GUILD_ACADEMY_ZONE_GUILD_BUFF_CMD, 122,
         name + Bytes(uint32_t(0x40000001)), "wms_NC_GUILD_ACADEMY_ZONE_GUILD_BUFF_CMD : Wrong count"},
        {&SocialWorldManagerPackets::wms_NC_GUILD_ACADEMY_ZONE_GUILD_ACADEMY_MASTER_BUFF_CMD, 123,
         Bytes(uint32_t(2)) + name + Bytes(uint32_t(7201)),
         "wms_NC_GUILD_ACADEMY_ZONE_GUILD_ACADEMY_MASTER_BUFF_CMD : Wrong count"},
        {&SocialWorldManagerPackets::wms_NC_GUILD_ACADEMY_ZONE_GUILD_BUFF_CMD, 122, std::string(10, 'S'),
         "wms_NC_GUILD_ACADEMY_ZONE_GUILD_BUFF_CMD : Short packet"},
    };
    for (const auto& c : cases) {
        // Log lines add up over the cases, and the first two expect the same text, so each case
        // compares with the count just before it.
        const size_t before = CountInLogs(c.line);
        Command(c.handler, 38, c.command, c.body);
        EXPECT_EQ(CountInLogs(c.line), before + 1) << c.line;
        // A line from as_FromID would mean that the made-up name was looked up before the packet
        // was refused.
        EXPECT_EQ(CountInLogs("as_FromID : Invalid skill id"), 0u) << c.line;
    }
}

// The guild buff: the member is his own caster at strength 1, marked,
// told and broadcast; a member under state 298 or 300 gets nothing.
class BuffStates : public abstate::ObjectOps {
public:
    bool so_IsAbstateActive(const OrvelObjectClass::OrvelObject&, uint16_t index) override {
        return held.count(index) != 0;
    }
    // Records the call instead of applying a state. Whether the member is his own caster is judged
    // by comparing addresses.
    bool so_AbnormalState_SetDefault(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* caster,
                                     int index, uint32_t strength, bool inform) override {
        sets.push_back({index, strength, inform, caster == &self});
        return true;
    }
    struct Set {
        int index;
        uint32_t strength;
        bool inform, selfCaster;
        // Lets the test compare whole lists, so a missing, extra or differing call fails.
        bool operator==(const Set&) const = default;
    };
    std::set<uint16_t> held;
    std::vector<Set> sets;
};

TEST_F(HolyPromiseAndRename, TheGuildBuffPassesOverStates298And300) {
    BuffStates states;
    // The table keeps a pointer to a local object, so it has to be taken out again before the test
    // returns. The loop uses only EXPECT checks, which do not leave the function early.
    ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Player, &states);
    // 299 is held in one case to show that the two numbers themselves block the buff, not the
    // range between them.
    const struct {
        std::set<uint16_t> held;
        bool buffed;
    } cases[] = {{{}, true}, {{298}, false}, {{300}, false}, {{299}, true}, {{298, 300}, false}};
    for (const auto& c : cases) {
        states.held = c.held;
        states.sets.clear();
        EXPECT_EQ(academy::OrvelGuildAcademyGuildBuff(*a, 40), c.buffed);
        const std::vector<BuffStates::Set> expected =
            c.buffed ? std::vector<BuffStates::Set>{{40, 1, true, true}} : std::vector<BuffStates::Set>{};
        EXPECT_EQ(states.sets, expected);
    }
    ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Player, nullptr);
}

} // namespace
