// The dispatch table template, the server's own registrations and the
// parsers and dummy handlers of the server sessions.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "foundation/AssertClass.h"
#include "server/DispatchTables.h"
#include "server/GameDBSession.h"
#include "server/GameLogSession.h"
#include "server/OPToolSession.h"
#include "server/PacketRegistry.h"
#include "server/WorldManagerSession.h"
#include "server/ZoneListenSession.h"
#include "support/TempDir.h"

namespace {

// Every file in the current folder whose name starts with prefix.
std::string DispatchTableFilesStartingWith(const std::string& prefix) {
    // The files come in no fixed order, so tests look for parts of the text or count its lines.
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::current_path()))
        if (e.path().filename().string().rfind(prefix, 0) == 0) all += zone_test::ReadFile(e.path());
    return all;
}

struct Receiver {};
int g_dispatchTableCalls = 0;
int g_lastN = -1;
void Dummy(Receiver&, NETCOMMAND*, int) {}
void HandlerA(Receiver&, NETCOMMAND*, int n) { ++g_dispatchTableCalls, g_lastN = n; }
void HandlerB(Receiver&, NETCOMMAND*, int) {}
using TestHandler = void (*)(Receiver&, NETCOMMAND*, int);

TEST(DispatchTable, RowsAreMadeOnFirstStoreAndShared) {
    // The handler given here is the fallback that a lookup answers for pairs without an entry, so
    // callers always get something to call.
    PROTOCOLFUNCTIONTEMPLETE<TestHandler> t(&Dummy);
    EXPECT_EQ(t.pft_RowCount(), 0u);
    EXPECT_EQ(t.pft_Lookup(MakeCommandWord(13, 11)), &Dummy);
    EXPECT_FALSE(t.pft_IsRegistered(MakeCommandWord(13, 11)));

    t.pft_Store(13, 11, &HandlerA);
    t.pft_Store(13, 12, &HandlerB);
    EXPECT_EQ(t.pft_RowCount(), 2u);
    // A row belongs to a command number and holds its departments. Keeping the address shows below
    // that storing 4/11 uses the row made for 13/11 and does not replace it.
    const auto* row11 = t.pft_Row(11);
    t.pft_Store(4, 11, &HandlerB);
    EXPECT_EQ(t.pft_RowCount(), 2u);
    EXPECT_EQ(t.pft_Row(11), row11);

    EXPECT_EQ(t.pft_Lookup(MakeCommandWord(13, 11)), &HandlerA);
    EXPECT_EQ(t.pft_Lookup(MakeCommandWord(4, 11)), &HandlerB);
    // A command with a row of its own, but another department.
    EXPECT_EQ(t.pft_Lookup(MakeCommandWord(5, 11)), &Dummy);
    EXPECT_FALSE(t.pft_IsRegistered(MakeCommandWord(5, 11)));
    EXPECT_TRUE(t.pft_IsRegistered(MakeCommandWord(4, 11)));
    // The cast picks the overload that reads a packet; a null packet counts as not registered.
    EXPECT_FALSE(t.pft_IsRegistered(static_cast<const void*>(nullptr)));
    // The word lies low byte first, with the command in the lower ten bits and the department in
    // the upper six. The bytes 11 and 13 << 2 = 52 give 52 * 256 + 11 = 13323, which is 13/11.
    const char packet[2] = {char(11), char(13 << 2)};
    EXPECT_TRUE(t.pft_IsRegistered(static_cast<const void*>(packet)));
    // Counts stored pairs, not rows: 13/11, 13/12 and 4/11 lie in two rows.
    EXPECT_EQ(t.pft_Count(), 3u);
    EXPECT_EQ(t.pft_CountDepartment(13), 2u);

    // The same handler may serve several pairs.
    t.pft_Store(63, 1023, &HandlerA);
    // 63/1023 is the highest pair the word can hold, all sixteen bits set, so this also tests the
    // upper edge of both ranges.
    EXPECT_EQ(t.pft_Lookup(0xFFFF), &HandlerA);
    t.pft_Clear();
    EXPECT_EQ(t.pft_RowCount(), 0u);
    EXPECT_EQ(t.pft_Lookup(0xFFFF), &Dummy);
}

TEST(DispatchTableDeathTest, DuplicateStoreEndsTheStart) {
    zone_test::ScopedTempDir dir;
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            PROTOCOLFUNCTIONTEMPLETE<TestHandler> t(&Dummy);
            t.pft_Store(13, 11, &HandlerA);
            t.pft_Store(13, 11, &HandlerB);
        },
        ::testing::ExitedWithCode(kFatalExitStatus), "");
    // The exit happened in a forked child, but its log files lie in the shared temporary folder
    // and can be read here.
    EXPECT_NE(DispatchTableFilesStartingWith("Assert").find("PROTOCOLFUNCTIONTEMPLETE<T>::pft_Store : Duplicate protocol set"),
              std::string::npos);
    EXPECT_NE(DispatchTableFilesStartingWith("ExitLog").find("PROTOCOLFUNCTIONTEMPLETE<T>::pft_Store"), std::string::npos);
}

// The server subsystem's own list: the two link tables it serves alone are
// complete, and each of its pairs is stored once.
TEST(PacketRegistry, ServerListFillsTheOperatorToolAndLogTables) {
    // Filling tables that already hold the pairs would end the process as a duplicate store, so
    // the reset has to come first.
    PacketRegistry::pr_Reset();
    PacketRegistry::pr_FillServer();
    EXPECT_EQ(g_OPToolProtocol.pft_Count(), PacketRegistry::kOPToolCount);
    EXPECT_EQ(g_OPToolProtocol.pft_CountDepartment(10), 1u);
    EXPECT_EQ(g_GameLogProtocol.pft_Count(), PacketRegistry::kGameLogCount);
    EXPECT_TRUE(g_ClientProtocol.pft_IsRegistered(MakeCommandWord(2, 5)));
    EXPECT_TRUE(g_WorldManagerProtocol.pft_IsRegistered(MakeCommandWord(44, 31)));
    EXPECT_FALSE(g_WorldManagerProtocol.pft_IsRegistered(MakeCommandWord(2, 99)));
    // Leaves the global tables empty for whichever test runs next.
    PacketRegistry::pr_Reset();
}

// A server session with one frame in its receive buffer.
template <class Session>
void Receive(Session& s, const std::string& packet) {
    // Server links carry plain frames: a length byte that does not count itself, then the packet,
    // with no scrambling as on the client side.
    CPacket& p = s.Packet();
    p.cp_Reset();
    std::string frame = std::string(1, char(packet.size())) + packet;
    memcpy(p.WriteArea(), frame.data(), frame.size());
    p.cp_AddFill(int32_t(frame.size()));
}

// Builds the command word low byte first and puts the body behind it.
std::string Packet(uint32_t department, uint32_t command, const std::string& body = {}) {
    uint16_t word = MakeCommandWord(department, command);
    return std::string{char(word & 0xff), char(word >> 8)} + body;
}

TEST(ServerSessionParsing, UnknownPacketsReachTheDummyOfTheirClass) {
    zone_test::ScopedTempDir dir;
    PacketRegistry::pr_Reset();
    PacketRegistry::pr_FillServer();
    WorldManagerSession wms;
    Receive(wms, Packet(2, 99, "abc"));
    // Server parsers expect no player, so null is the normal case here and must not add a line.
    wms.zbs_Parsing(nullptr, 0xFFFF);
    GameDBSession gds;
    Receive(gds, Packet(13, 1000));
    gds.zbs_Parsing(nullptr, 0xFFFF);
    GameLogSession gls;
    Receive(gls, Packet(1, 1));
    gls.zbs_Parsing(nullptr, 0xFFFF);
    OPToolSession opts;
    Receive(opts, Packet(10, 8));
    opts.zbs_Parsing(nullptr, 0xFFFF);
    ZoneListenSession zls;
    Receive(zls, Packet(4, 109));
    zls.zbs_Parsing(nullptr, 0xFFFF);

    std::string log = DispatchTableFilesStartingWith("Assert");
    // The last number is the packet size with the command word: 2 + 3 bytes of "abc" make 5, and a
    // packet without a body shows 2.
    EXPECT_NE(log.find("WorldManagerSession::wms_DummyFunction[2/99:5]"), std::string::npos) << log;
    EXPECT_NE(log.find("GameDBSession::gds_DummyFunction[13/1000:2]"), std::string::npos);
    EXPECT_NE(log.find("GameLogSession::gls_DummyFunction[1/1:2]"), std::string::npos);
    EXPECT_NE(log.find("OPToolSession::opts_DummyFunction[10/8]"), std::string::npos);
    EXPECT_NE(log.find("ZoneListenSession::zls_DummyFunction[4/109]"), std::string::npos);
    // Nothing else: no line of another kind, nothing answered.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 5);
    PacketRegistry::pr_Reset();
}

TEST(ServerSessionParsing, APlayerPassedToAServerParserIsLoggedAndParsingGoesOn) {
    zone_test::ScopedTempDir dir;
    PacketRegistry::pr_Reset();
    // The tables stay empty in this test, so 2/99 is bound to reach the dummy.
    GameDBSession gds;
    Receive(gds, Packet(2, 99));
    // Only an address that is not null is needed. An int lies behind it, so the parser may report
    // the pointer but must not read through it.
    int fakePlayer = 0;
    gds.zbs_Parsing(reinterpret_cast<OrvelObjectClass::OrvelPlayer*>(&fakePlayer), 0);
    std::string log = DispatchTableFilesStartingWith("Assert");
    // Both lines must be there: the complaint about the player does not stop the packet from being
    // dispatched.
    EXPECT_NE(log.find("GameDBSession::zbs_Parsing : sp entry!!![0]"), std::string::npos) << log;
    EXPECT_NE(log.find("GameDBSession::gds_DummyFunction[2/99:2]"), std::string::npos);
}

} // namespace
