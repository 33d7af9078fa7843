/*
 * Sets up a zone's services for each test, puts players into it and exchanges raw packets with
 * them. Commands go in through Form and Command, which build a packet and call the handler
 * directly; Round runs a player's party sending, and Sent with Of picks the resulting frames out
 * of his output batch. Party records, raids, the object manager and the installed services are
 * process-wide, so SetUp and TearDown must mirror each other or one test's state reaches the next.
 */
#pragma once
// Players of the global object manager with the player and social
// subsystems' own state and operations, standing on a test map: the party
// and raid records bind them, and what they are sent is read back from
// their output batches.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ServerTick.h"
#include "player/PlayerPoints.h"
#include "player/PlayerServiceImpl.h"
#include "player/PlayerState.h"
#include "server/ClientSession.h"
#include "server/WorldManagerSession.h"
#include "server/ZoneServer.h"
#include "social/PartyManufacture.h"
#include "social/PartyPlayer.h"
#include "social/RaidTask.h"
#include "social/SocialPacketHandlers.h"
#include "social/SocialServiceImpl.h"
#include "support/LogFiles.h"
#include "support/PacketBytes.h"
#include "support/TempDir.h"
#include "world/BehaviourTestSupport.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/WorldServiceImpl.h"

namespace party_test {

using Player = OrvelObjectClass::OrvelPlayer;

class PartyFixture : public ::testing::Test {
public:
    void SetUp() override {
        // The clock stands at 1000 for the whole test, so nothing falls due because of how long
        // the test takes to run.
        ServerTick::SetSource(&Tick);
        InstallWorldService();
        InstallPlayerService();
        InstallSocialService();
        points::SetMaxCalculators(&MaxHP, &MaxSP);
        g_PartyManufacture.Clear();
        RaidTask::rt_GetRaidSystem().Clear();
        // A fatal failure here makes gtest skip the test body, but TearDown still runs.
        ASSERT_TRUE(zone.loaded);
    }
    void TearDown() override {
        // Players are freed first, while the services are still installed. Each lets go of his
        // session before that, because he holds only a raw pointer to it.
        for (Player* p : players_) {
            p->so_Unmark(0, false, 3);
            p->so_ply_SetClientSession(nullptr);
            g_OrvelObjectManager.som_FreeObject(p->so_OwnHandle(), 0, 0);
        }
        // Member entries keep pointers to player objects, which have just been freed.
        g_PartyManufacture.Clear();
        RaidTask::rt_GetRaidSystem().Clear();
        // From here on SetUp is undone in reverse: calculators, social, player, world, and the
        // clock last.
        points::SetMaxCalculators(nullptr, nullptr);
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::Social, ObjectKind::Player, nullptr);
        ObjectOpsTable<social::ObjectOps>::Install(ObjectKind::Player, nullptr);
        SocialService::Install(nullptr);
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::Player, ObjectKind::Player, nullptr);
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, nullptr);
        PlayerService::Install(nullptr);
        WorldService::Install(nullptr);
        ServerTick::SetSource(nullptr);
    }

    // A player in play at the point of the test map, with his number and name.
    Player* Join(int32_t charNo, const char* name, int32_t x = 500, int32_t y = 500) {
        ObjectHandle h = kNoObject;
        auto* p = static_cast<Player*>(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Player));
        EXPECT_NE(p, nullptr);
        // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded
        // and the caller gets null.
        if (p == nullptr) return nullptr;
        p->so_FirstActionAfterSocketConnect();
        // Held by unique_ptr so that a session keeps its address when the vector grows.
        sessions_.push_back(std::make_unique<ClientSession>());
        p->so_ply_SetClientSession(sessions_.back().get());
        PlayerState* s = PlayerState::Of(*p);
        s->nCharRegNo = uint32_t(charNo);
        std::memset(s->base.charID, 0, sizeof s->base.charID);
        // A name that fills the field has no terminating zero, which is why NameOf reads it back
        // with a length limit.
        std::memcpy(s->base.charID, name, strnlen(name, sizeof s->base.charID));
        s->baseStored = true;
        s->base.level = 10;
        s->SetHP(100);
        s->SetSP(50);
        p->so_SetMode(1);
        behaviour_test::MapZone::Place(p, zone.First(), x, y);
        // Drops whatever joining has queued, so that the first Sent starts from an empty batch.
        p->sp_OutputBatch().pcb_Clear();
        players_.push_back(p);
        return p;
    }
    // The world manager's member record of a player (here when he is).
    static party::PartyMemberData Data(int32_t charNo, const char* name, const Player* here = nullptr) {
        party::PartyMemberData m;
        m.charNo = charNo;
        // strncpy fills the rest of the field with zeros, so no stray bytes of the name get into a
        // packet.
        std::strncpy(m.name, name, sizeof m.name);
        m.level = 10;
        // 255 and 0xFFFF mark a member who is not in this zone, the same values a logout leaves in
        // his entry.
        m.zoneNo = here != nullptr ? OwnZone() : 255;
        m.zoneHandle = here != nullptr ? uint16_t(here->so_OwnHandle()) : 0xFFFF;
        return m;
    }
    static uint8_t OwnZone() { return uint8_t(TheZoneServer().zs_MyServerInfo().zone); }
    static std::string Bytes(const void* data, size_t n) { return std::string(static_cast<const char*>(data), n); }
    // Copies the value's memory, so the argument's type sets the field width: uint16_t(17) gives
    // two bytes, a plain 17 four. Only for trivially copyable types.
    template <class T>
    static std::string Bytes(const T& v) {
        return Bytes(&v, sizeof v);
    }
    // A world manager's command as it arrives.
    static void Command(void (*handler)(WorldManagerSession&, NETCOMMAND*, int), uint16_t department,
                        uint16_t command, const std::string& body) {
        std::string packet(2, '\0');
        // The department sits above the ten command bits: 14/8 is 14 * 1024 + 8 = 0x3808.
        const uint16_t word = uint16_t(department << 10 | command);
        std::memcpy(packet.data(), &word, 2);
        packet += body;
        WorldManagerSession session;
        // The length passed includes the two bytes of the command word.
        handler(session, packet.data(), int(packet.size()));
    }
    // 14/1 then 14/8: the party of these players, the first the master.
    void Form(uint16_t partyNo, const std::vector<Player*>& members) {
        using W = SocialWorldManagerPackets;
        auto data = [&](Player* p) { return Bytes(Data(party::sp_CharNo(*p), NameOf(p).c_str(), p)); };
        // Needs at least two players, since 14/1 carries exactly two records; each further one
        // arrives by his own 14/8.
        Command(&W::wms_NC_PARTY_FUNDAMENTAL_CMD, 14, 1, Bytes(partyNo) + data(members[0]) + data(members[1]));
        for (size_t i = 2; i < members.size(); ++i)
            Command(&W::wms_NC_PARTY_JOIN_CMD, 14, 8, Bytes(partyNo) + data(members[i]));
    }
    static std::string NameOf(const Player* p) { return std::string(PlayerState::Of(*p)->base.charID, strnlen(PlayerState::Of(*p)->base.charID, 20)); }
    // The frames sent to the player since the last call.
    static std::vector<std::string> Sent(Player* p) {
        // Reading empties the batch, so keep the result when several checks need the same frames.
        std::vector<std::string> frames = zone_test::BatchFrames(p->sp_OutputBatch());
        p->sp_OutputBatch().pcb_Clear();
        return frames;
    }
    // The frames of one command word among them.
    static std::vector<std::string> Of(const std::vector<std::string>& frames, uint16_t department, uint16_t command) {
        std::vector<std::string> out;
        const uint16_t word = uint16_t(department << 10 | command);
        // The bytes go through uint8_t because a low byte of 0x80 or more would otherwise
        // sign-extend over the high one. Frames too short for a command word are passed over.
        for (const std::string& f : frames)
            if (f.size() >= 2 && uint16_t(uint8_t(f[0]) | uint8_t(f[1]) << 8) == word) out.push_back(f);
        return out;
    }
    // How often the logs hold the text.
    static size_t CountInLogs(const std::string& what) {
        const std::string all = zone_test::AllLogText();
        size_t n = 0;
        // Continues behind each match, so overlapping occurrences count once.
        for (size_t at = all.find(what); at != std::string::npos; at = all.find(what, at + what.size())) ++n;
        return n;
    }
    // The routine's party steps of one round.
    static void Round(Player* p) {
        social::ObjectOps::Of(*p).sp_SendPartyMemberInform(*p);
        social::ObjectOps::Of(*p).sp_SendMyInform2PartyMember(*p);
    }

    zone_test::ScopedTempDir dir;
    behaviour_test::MapZone zone;

private:
    // Both maxima lie above the 100 HP and 50 SP that Join gives.
    static int32_t MaxHP(Player&) { return 300; }
    static int32_t MaxSP(Player&) { return 150; }
    static uint32_t Tick() { return 1000; }
    std::vector<std::unique_ptr<ClientSession>> sessions_;
    // Borrowed pointers: the object manager owns the players, and TearDown frees them through it.
    std::vector<Player*> players_;
};

} // namespace party_test
