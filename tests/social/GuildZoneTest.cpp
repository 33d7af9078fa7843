// The zone's copy of the world's guilds and wars, the guild information
// its members show, and the guild storages held for them: what each world
// manager, database and ring record does to them and what members are sent.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "item/ItemBoxPlayer.h"
#include "item/ItemStorage.h"
#include "social/GuildPlayer.h"
#include "social/GuildZone.h"
#include "social/PartyFixture.h"
#include "social/SocialPacketHandlers.h"
#include "server/GameDBSession.h"
#include "server/ZoneListenSession.h"
#include "world/BriefRecords.h"

namespace {

using namespace party_test;
using W = SocialWorldManagerPackets;

std::string GuildRecord(uint32_t guildNo, uint8_t warState = 0, uint32_t enemy = 0) {
    std::string r(CGuildZone::kWireBytes, '\0');
    std::memcpy(r.data(), &guildNo, 4);
    r[44] = char(warState);
    std::memcpy(r.data() + 45, &enemy, 4);
    return r;
}

std::string Pair(uint32_t a, uint32_t b) { return PartyFixture::Bytes(a) + PartyFixture::Bytes(b); }

// 29/71 with the flags and these guilds.
void List(uint8_t flags, std::initializer_list<uint32_t> guilds) {
    std::string body(1, char(flags));
    const uint16_t count = uint16_t(guilds.size());
    body += PartyFixture::Bytes(count);
    for (uint32_t g : guilds) body += GuildRecord(g);
    PartyFixture::Command(&W::wms_NC_GUILD_ZONE_LIST_ACK, 29, 71, body);
}

class Guilds : public PartyFixture {
protected:
    void SetUp() override {
        PartyFixture::SetUp();
        g_GuildZone.gz_Reset();
        GuildStorage::TheGuildStorages().gsm_Clear();
    }
    void TearDown() override {
        g_GuildZone.gz_Reset();
        GuildStorage::TheGuildStorages().gsm_Clear();
        PartyFixture::TearDown();
    }
    static uint32_t GuildOf(Player* p) { return guild::sp_GetGuildRegNum(*p); }
};

TEST_F(Guilds, WarAnswersFollowTheEntriesOnBothSides) {
    List(1, {10, 20, 30});
    struct Case {
        const char* step;
        bool ab, ba, ac, bAtWar;
    };
    // Before any war, after A starts one against B, after it ends (B stays
    // attacked until the status answer), after the status answer.
    auto check = [&](const Case& c) {
        EXPECT_EQ(g_GuildZone.IsWarGuild(10, 20), c.ab) << c.step;
        EXPECT_EQ(g_GuildZone.IsWarGuild(20, 10), c.ba) << c.step;
        EXPECT_EQ(g_GuildZone.IsWarGuild(10, 30), c.ac) << c.step;
        EXPECT_EQ(g_GuildZone.gz_IsAtWar(20), c.bAtWar) << c.step;
    };
    check({"none", false, false, false, false});
    Command(&W::wms_NC_GUILD_ZONE_WAR_START_CMD, 29, 67, Pair(10, 20));
    check({"started", true, true, false, true});
    EXPECT_EQ(g_GuildZone.FindGuildZone(20)->warState, 0);
    Command(&W::wms_NC_GUILD_ZONE_WAR_END_CMD, 29, 68, Pair(10, 0));
    check({"ended", false, false, false, true});
    Command(&W::wms_NC_GUILD_GUILDWARSTATUS_ACK, 29, 150, Bytes(uint16_t(1)) + Pair(30, 10));
    check({"status", false, false, true, false});
    // A guild without an entry is never at war, whatever others name.
    Command(&W::wms_NC_GUILD_ZONE_WAR_START_CMD, 29, 67, Pair(99, 20));
    Command(&W::wms_NC_GUILD_ZONE_WAR_START_CMD, 29, 67, Pair(20, 99));
    EXPECT_FALSE(g_GuildZone.IsWarGuild(99, 20));
    EXPECT_FALSE(g_GuildZone.IsWarGuild(20, 99));
    // 29/121: only pairs of two guilds start.
    Command(&W::wms_NC_GUILD_GUILDWARCONFIRM_ACK, 29, 121, Pair(20, 0) + Pair(20, 30));
    EXPECT_TRUE(g_GuildZone.IsWarGuild(30, 20));
    // A status answer shorter than its count rebuilds nothing.
    Command(&W::wms_NC_GUILD_GUILDWARSTATUS_ACK, 29, 150, Bytes(uint16_t(2)) + Pair(10, 20));
    EXPECT_TRUE(g_GuildZone.IsWarGuild(30, 20));
    // The combat rules ask through the service.
    EXPECT_TRUE(SocialService::Get().IsWarGuild(20, 30));
    EXPECT_TRUE(SocialService::Get().gz_IsAtWar(30));
}

TEST_F(Guilds, ListAnswersRestartOrAppendAndAFullListRefuses) {
    List(1, {10, 20});
    List(2, {10});  // appended: the first entry still answers
    EXPECT_EQ(g_GuildZone.gz_Count(), 3);
    Command(&W::wms_NC_GUILD_ZONE_WAR_START_CMD, 29, 67, Pair(10, 20));
    EXPECT_TRUE(g_GuildZone.IsWarGuild(10, 20));
    ASSERT_TRUE(g_GuildZone.gz_Remove(10));
    EXPECT_FALSE(g_GuildZone.IsWarGuild(10, 20));  // the second entry of 10 answers now
    EXPECT_NE(g_GuildZone.FindGuildZone(10), nullptr);
    List(1, {40});
    EXPECT_EQ(g_GuildZone.gz_Count(), 1);
    EXPECT_EQ(g_GuildZone.FindGuildZone(20), nullptr);
    // A count beyond the records that came adds only the whole ones.
    std::string body(1, '\0');
    body += Bytes(uint16_t(3)) + GuildRecord(50) + GuildRecord(51);
    Command(&W::wms_NC_GUILD_ZONE_LIST_ACK, 29, 71, body);
    EXPECT_EQ(g_GuildZone.gz_Count(), 3);
    // 16,384 entries and no more.
    for (int i = g_GuildZone.gz_Count(); i < CGuildZone::kEntries; ++i)
        ASSERT_EQ(g_GuildZone.AddGuildZone(reinterpret_cast<const uint8_t*>(GuildRecord(1000 + i).data())), 1);
    EXPECT_EQ(g_GuildZone.AddGuildZone(reinterpret_cast<const uint8_t*>(GuildRecord(7).data())), 0);
    EXPECT_EQ(CountInLogs("CGuildZone::ClearWar : Guild Buffer Full."), 1u);
    EXPECT_NE(g_GuildZone.FindGuildZone(1000 + CGuildZone::kEntries - 1), nullptr);
}

TEST_F(Guilds, JoiningSetsTheGuildAndDissolvingClearsGuildAndAcademy) {
    Player* a = Join(7001, "Alma");
    Player* b = Join(7002, "Bert", 520, 500);
    List(1, {10});
    // No entry for the guild: nothing changes.
    Command(&W::wms_NC_GUILD_ZONE_MEMBER_JOIN_CMD, 29, 74, Pair(11, 7001));
    EXPECT_EQ(GuildOf(a), 0u);
    Command(&W::wms_NC_GUILD_ZONE_MEMBER_JOIN_CMD, 29, 74, Pair(10, 7001));
    EXPECT_EQ(GuildOf(a), 10u);
    EXPECT_EQ(BriefRecord::Get32(a->sp_BriefRecord(), BriefRecord::Char::kGuild), 10u);
    // The players in sight get 4/110 through the map's batch: the guild
    // process test reads it over real sockets.
    guild::sp_SetAcademyRegNum(*b, 10);
    guild::so_ply_BroadcastGuildInfo(*b);
    EXPECT_EQ(b->sp_BriefRecord()[BriefRecord::Char::kGuildFlag], 1);
    guild::sp_SetAcademyRegNum(*b, 0);
    // His academy is the same guild: dissolving clears both, told twice.
    guild::sp_SetAcademyRegNum(*a, 10);
    Command(&W::wms_NC_GUILD_ZONE_DELETE_CMD, 29, 73, Bytes(uint32_t(10)));
    EXPECT_EQ(GuildOf(a), 0u);
    EXPECT_EQ(guild::sp_GetAcademyRegNum(*a), 0u);
    EXPECT_EQ(g_GuildZone.FindGuildZone(10), nullptr);
    // A member leaving: his guild goes and is shown.
    List(1, {12});
    Command(&W::wms_NC_GUILD_ZONE_MEMBER_JOIN_CMD, 29, 74, Pair(12, 7002));
    Command(&W::wms_NC_GUILD_ZONE_MEMBER_LEAVE_CMD, 29, 75, Bytes(uint32_t(7002)));
    EXPECT_EQ(GuildOf(b), 0u);
}

TEST_F(Guilds, TheFounderPaysHereAndAFounderElsewhereDoesNot) {
    Player* a = Join(7001, "Alma");
    PlayerState::Of(*a)->SetMoney(1500000);
    Command(&W::wms_NC_GUILD_ZONE_MAKE_CMD, 29, 72, Bytes(uint32_t(7001)) + GuildRecord(15));
    EXPECT_EQ(GuildOf(a), 15u);
    EXPECT_EQ(PlayerState::Of(*a)->Money(), 500000u);
    Command(&W::wms_NC_GUILD_ZONE_MAKE_CMD, 29, 72, Bytes(uint32_t(9999)) + GuildRecord(16));
    EXPECT_NE(g_GuildZone.FindGuildZone(16), nullptr);
    EXPECT_EQ(PlayerState::Of(*a)->Money(), 500000u);
}

// --- the guild storage ---

class GuildStorages : public Guilds {
protected:
    void SetUp() override {
        Guilds::SetUp();
        List(1, {10, 20});
    }
    Player* Member(int32_t charNo, const char* name, uint32_t guildNo, int32_t x = 500) {
        Player* p = Join(charNo, name, x, 500);
        if (p != nullptr) guild::sp_SetGuildRegNum(*p, guildNo);
        return p;
    }
    // 13/115 for the player: money, tokens, no items.
    static void Contents(Player* p, uint64_t money, uint64_t tokens, uint32_t charNo = 0) {
        std::string packet("\x73\x34", 2);
        packet += Bytes(uint16_t(p->so_OwnHandle())) + Bytes(charNo != 0 ? charNo : party::sp_CharNo(*p)) +
                  Bytes(money) + Bytes(tokens) + std::string(1, '\0');
        GameDBSession session;
        SocialGameDBPackets::gds_NC_ITEMDB_GUILD_STORAGE_LIST_ACK(session, packet.data(), int(packet.size()));
    }
    static uint16_t Code(const std::string& f) { return uint16_t(uint8_t(f[2]) | uint8_t(f[3]) << 8); }
    static void Close(Player* p) {
        std::string packet("\xa0\x74", 2);
        SocialClientPackets::sp_NC_ITEMDB_CLOSE_GUILD_STORAGE_CMD(*p, packet.data(), 2, 0);
    }
    static void Grade(int32_t charNo, uint16_t code, uint8_t grade) {
        Command(&W::wms_NC_GUILD_STORAGE_WITHDRAW_GRADE_ACK, 29, 159,
                Bytes(uint16_t(0)) + Bytes(charNo) + Bytes(code) + std::string(1, char(grade)));
    }
    // A 29/147 record as the ring brings it.
    static std::string Ring(uint8_t zone, uint32_t guildNo, uint8_t kind, uint8_t cell, const char* name,
                            uint64_t money) {
        std::string r("\x93\x74", 2);
        r += std::string(1, char(zone)) + Bytes(uint16_t(1)) + Bytes(uint32_t(1)) + Bytes(guildNo);
        r += std::string(1, char(kind)) + std::string(1, char(cell)) + std::string(1, '\0');
        std::string n(20, '\0');
        std::memcpy(n.data(), name, strnlen(name, 20));
        r += n + Bytes(uint16_t(0xFFFF)) + Bytes(money);
        return r;
    }
    static void FromRing(std::string r) {
        ZoneListenSession session;
        SocialZoneListenPackets::zls_NC_GUILD_STORAGEWITHDRAW_RNG(session, r.data(), int(r.size()));
    }
    static GuildStorage::GuildStorageManager& Manager() { return GuildStorage::TheGuildStorages(); }
};

TEST_F(GuildStorages, TwoMembersShareOneElementReleasedAfterTheLastCloses) {
    Player* a = Member(7001, "Alma", 10);
    Player* b = Member(7002, "Bert", 10, 520);
    Contents(a, 900, 40);
    Contents(b, 900, 40);
    const std::vector<std::string> shown = Of(Sent(b), 29, 146);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(Code(shown[0]), 4672);
    EXPECT_EQ(shown[0].size(), 21u);
    EXPECT_EQ(Manager().gsm_TakenCount(), 1);
    EXPECT_EQ(ItemStorage::StorageOf(*a).guildSlot, ItemStorage::StorageOf(*b).guildSlot);
    Close(a);
    SocialService::Get().gse_ReleaseUnusedStorages();
    EXPECT_EQ(Manager().gsm_TakenCount(), 1);
    EXPECT_EQ(ItemStorage::StorageOf(*a).guildSlot, 0xFFFF);
    Close(b);
    EXPECT_EQ(Manager().gsm_TakenCount(), 1);  // until the next round
    SocialService::Get().gse_ReleaseUnusedStorages();
    EXPECT_EQ(Manager().gsm_TakenCount(), 0);
    // An answer for another character of that handle is dropped.
    Sent(a);
    Contents(a, 900, 40, 7999);
    EXPECT_TRUE(Of(Sent(a), 29, 146).empty());
}

TEST_F(GuildStorages, LeavingTheZoneReleasesTheStorage) {
    Player* a = Member(7001, "Alma", 10);
    Contents(a, 0, 0);
    social::ObjectOps::Of(*a).sp_partylogout(*a);
    SocialService::Get().gse_ReleaseUnusedStorages();
    EXPECT_EQ(Manager().gsm_TakenCount(), 0);
}

TEST_F(GuildStorages, The301stStorageIsRefusedAndAPlayerWithoutGuildToo) {
    for (int i = 0; i < GuildStorage::GuildStorageManager::kElements; ++i)
        Manager().gsm_Open(uint32_t(1000 + i));
    Player* a = Member(7001, "Alma", 10);
    Contents(a, 5, 5);
    std::vector<std::string> got = Of(Sent(a), 29, 146);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(Code(got[0]), 4673);
    Player* c = Member(7003, "Cora", 0);
    ItemStorage::sp_NC_GUILD_STORAGEOPEN_REQ(*c);
    got = Of(Sent(c), 29, 146);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(Code(got[0]), 4674);
}

TEST_F(GuildStorages, GradesCountOnlyForThisOpeningAndThisGuild) {
    Player* a = Member(7001, "Alma", 10);
    EXPECT_FALSE(ItemStorage::sp_MayWithdrawGuildStorage(*a));  // nothing came yet
    Grade(7001, 3136, 0);
    EXPECT_FALSE(ItemStorage::sp_MayWithdrawGuildStorage(*a));
    Grade(7001, 3137, 1);
    EXPECT_FALSE(ItemStorage::sp_MayWithdrawGuildStorage(*a));
    Grade(7001, 3137, 0);
    EXPECT_TRUE(ItemStorage::sp_MayWithdrawGuildStorage(*a));
    // A new opening forgets it; so does another guild.
    ItemStorage::sp_NC_GUILD_STORAGEOPEN_REQ(*a);
    EXPECT_FALSE(ItemStorage::sp_MayWithdrawGuildStorage(*a));
    Grade(7001, 3137, 0);
    Command(&W::wms_NC_GUILD_ZONE_MEMBER_JOIN_CMD, 29, 74, Pair(20, 7001));
    EXPECT_FALSE(ItemStorage::sp_MayWithdrawGuildStorage(*a));
}

TEST_F(GuildStorages, ARingChangeIsAppliedThenToldToTheGuildHere) {
    Player* a = Member(7001, "Alma", 10);
    Player* b = Member(7002, "Bert", 10, 520);
    Player* c = Member(7003, "Cora", 20, 540);
    Contents(a, 900, 0);
    Contents(b, 900, 0);
    Sent(a), Sent(b), Sent(c);
    FromRing(Ring(3, 10, 2, 0, "Zed", 700));
    uint16_t slot = 0;
    ASSERT_NE(Manager().gsm_FindStorage(10, &slot), nullptr);
    EXPECT_EQ(Manager().gsm_FindStorage(10, &slot)->money, 700u);
    for (Player* p : {a, b}) {
        const std::vector<std::string> got = Sent(p);
        const std::vector<std::string> told = Of(got, 29, 148);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].size(), 35u);
        EXPECT_EQ(Of(got, 12, 1).size(), 1u);  // the cell, for members with it open
    }
    EXPECT_TRUE(Of(Sent(c), 29, 148).empty());
    // The actor does not get the cell again; records of this zone, or of a
    // zone number of 10 or more, are dropped.
    FromRing(Ring(3, 10, 2, 0, "Alma", 650));
    EXPECT_TRUE(Of(Sent(a), 12, 1).empty());
    EXPECT_EQ(Of(Sent(b), 12, 1).size(), 1u);
    FromRing(Ring(OwnZone(), 10, 2, 0, "Zed", 1));
    FromRing(Ring(10, 10, 2, 0, "Zed", 1));
    EXPECT_EQ(Manager().gsm_FindStorage(10, &slot)->money, 650u);
    EXPECT_TRUE(Of(Sent(b), 29, 148).empty());
    // A member whose storage went is closed and the others still hear of it.
    ItemStorage::StorageOf(*a).guildSlot = uint16_t(slot + 1);
    FromRing(Ring(3, 10, 2, 0, "Zed", 600));
    EXPECT_EQ(ItemStorage::StorageOf(*a).guildSlot, 0xFFFF);
    EXPECT_EQ(Of(Sent(b), 12, 1).size(), 1u);
}

TEST_F(GuildStorages, TokensSpentByTheWorldManager) {
    Player* a = Member(7001, "Alma", 10);
    Contents(a, 0, 300);
    auto spend = [](uint64_t spent, uint64_t left) {
        Command(&W::wms_NC_GUILD_WORLD_USE_GUILD_TOKEN_CMD, 29, 193, Bytes(uint32_t(10)) + Bytes(spent) + Bytes(left));
    };
    spend(500, 0);
    EXPECT_EQ(Manager().gsm_FindStorage(10, nullptr)->tokens, 0u);
    spend(500, 120);  // the world manager's total holds
    EXPECT_EQ(Manager().gsm_FindStorage(10, nullptr)->tokens, 120u);
    spend(20, 100);
    EXPECT_EQ(Manager().gsm_FindStorage(10, nullptr)->tokens, 100u);
}

} // namespace
