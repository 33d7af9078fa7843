// The client's give-up through its handler: within 100 ticks of the last
// script answer it is refused with 2889 and nothing reaches the database;
// after that the database is asked. A short body or a player not up is
// dropped.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/ServerTick.h"
#include "script/CQuestData.h"
#include "script/CQuestZone.h"
#include "script/ScriptPacketHandlers.h"
#include "server/GameDBSession.h"
#include "support/LinkCapture.h"
#include "support/PacketBytes.h"
#include "support/RecordHandlerFixture.h"

namespace {

// The tick the server reads in these tests. It moves only when a test adds to it, so the delay can
// be checked to the exact tick without waiting.
uint32_t g_giveUpNow = 5000;
uint32_t GiveUpNow() { return g_giveUpNow; }

class QuestGiveUpHandler : public record_test::RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        ServerTick::SetSource(&GiveUpNow);
        CQuestData::Quest q;
        // The end byte is added by hand because a string built from a literal stops before its
        // terminator, and the script text is stored with one.
        q.start = std::string("SAY 1 NPC\nEND\n") + '\0';
        q.doing = std::string("SAY 2 NPC\nEND\n") + '\0';
        q.end = std::string("END\n") + '\0';
        q.data.StartWithoutNPC = 1;
        const std::vector<uint8_t> bytes = CQuestData::BuildFile({{1, q}});
        std::ofstream("QuestData.orv", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        ASSERT_EQ(data.Load("QuestData.orv", 0), 1);
        alice->so_SetMode(1);
        alice->sp_MapSinkOpen();
        zone = static_cast<CQuestZone*>(&CQuest::OfPlayer(*alice));
        zone->SetQuestData(&data);
        zone->InitNewPlayer();
        ASSERT_TRUE(zone->Reserve(8));
        QuestRecord r{};
        r.QuestID = 1;
        r.State = QuestState::Doing;
        ASSERT_TRUE(zone->PutRecord(r));
    }
    void TearDown() override {
        // Taken back here so that later tests in the same process do not go on reading this file's
        // tick.
        ServerTick::SetSource(nullptr);
        RecordFixture::TearDown();
    }
    // Calls the handler directly, so the command number does not choose it and the caller must
    // pair the two. The size handed over counts the two-byte command word: quest1 alone makes a
    // packet of 4.
    void Send(void (*handler)(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t), uint16_t command,
              const std::string& body) {
        std::string packet(2, '\0');
        const uint16_t word = MakeCommandWord(17, command);
        std::memcpy(packet.data(), &word, 2);
        packet += body;
        handler(*alice, packet.data(), int(packet.size()), 0);
    }
    // The 17/8 codes alice was sent since the last call.
    std::vector<uint16_t> GiveUpAnswers() {
        std::vector<uint16_t> codes;
        // The code sits at offset 4, so a frame needs at least 6 bytes to hold it. Clearing the
        // batch afterwards is what limits the next call to new packets.
        for (const std::string& f : record_test::Packets(*alice))
            if (zone_test::U16(f, 0) == MakeCommandWord(17, 8) && f.size() >= 6) codes.push_back(zone_test::U16(f, 4));
        alice->sp_OutputBatch().pcb_Clear();
        return codes;
    }

    CQuestData data;
    CQuestZone* zone = nullptr;
};

TEST_F(QuestGiveUpHandler, TooSoonAfterTheLastAnswerIsRefusedWith2889) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    ASSERT_EQ(zone->QuestDoing(1), 1);
    zone->QuestNext();
    const std::string quest1("\x01\x00", 2);
    Send(&ScriptClientPackets::sp_NC_QUEST_SCRIPT_CMD_ACK, 2, quest1 + std::string(1, '\x02') + std::string(4, '\0'));
    // The result is dropped on purpose: the call empties the batch, so the next one sees the
    // refusal alone.
    GiveUpAnswers();

    g_giveUpNow += QuestCode::kGiveUpDelay - 1;
    Send(&ScriptClientPackets::sp_NC_QUEST_GIVE_UP_REQ, 7, quest1);
    EXPECT_EQ(GiveUpAnswers(), std::vector<uint16_t>{QuestCode::kGiveUpTooSoon});
    EXPECT_TRUE(db.Sent().empty());

    // A short body, and a player who is not up: nothing.
    g_giveUpNow += 1;
    // One byte cannot hold the two-byte quest id. The full delay has passed by now, so the silence
    // comes from the short body and not from the tick.
    Send(&ScriptClientPackets::sp_NC_QUEST_GIVE_UP_REQ, 7, std::string(1, '\x01'));
    alice->so_SetMode(5);  // keeping a booth
    Send(&ScriptClientPackets::sp_NC_QUEST_GIVE_UP_REQ, 7, quest1);
    EXPECT_TRUE(GiveUpAnswers().empty());
    EXPECT_TRUE(db.Sent().empty());

    // Same packet and same tick as the dropped one, so only the mode decides. Exactly one captured
    // message also shows that the earlier attempts sent nothing.
    alice->so_SetMode(1);
    Send(&ScriptClientPackets::sp_NC_QUEST_GIVE_UP_REQ, 7, quest1);
    const std::vector<std::string> asked = db.Sent();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(zone_test::U16(asked[0], 0), MakeCommandWord(17, 9));
}

} // namespace
