/*
 * Checks how a server finds its own identity, its listening entries and its link peers in a
 * definition text. Info puts the formats and a fixed OWN entry (kind 6, world 1, zone 3) before
 * the SERVER entries of a test, parses the result and keeps both reader and identity. The lookups
 * then run against that pair, so expected matches follow from those three numbers.
 */
#include "server/ServerInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* kFormats =
    "#DEFINE OWN <STRING> <STRING> <INTEGER> <INTEGER> <INTEGER> #ENDDEFINE\n"
    "#DEFINE GROUP <STRING> #ENDDEFINE\n"
    "#DEFINE WORLD <INTEGER> <STRING> <STRING> #ENDDEFINE\n"
    "#DEFINE SERVER <STRING> <INTEGER> <INTEGER> <INTEGER> <INTEGER> <STRING> <INTEGER> <INTEGER> <INTEGER> "
    "#ENDDEFINE\n";

struct Info {
    explicit Info(const std::string& entries) {
        std::string text = std::string(kFormats) + "OWN \"Zone03\" \"Zone 03\" 6 1 3\n" + entries + "#END\n";
        // The identity is looked up only if the text parsed, so tests must check ok before using
        // own.
        ok = reader.df_ReadText(text.c_str()) && ServerInfo::si_MyServerInfo(reader, &own);
    }
    DefineFile reader;
    ServerInfo::MyServerInfo own;
    bool ok = false;
};

TEST(ServerInfoLookups, OwnBindAndClientListenEntries) {
    Info i("SERVER \"clients\" 6 1 3 20 \"10.0.0.1\" 9000 100 1500\n"
           "SERVER \"ring\" 6 1 3 6 \"10.0.0.2\" 9001 16 0\n"
           "SERVER \"other zone\" 6 1 4 6 \"10.0.0.9\" 9101 16 0\n"
           "SERVER \"tool\" 6 1 3 8 \"10.0.0.3\" 9002 4 0\n");
    ASSERT_TRUE(i.ok);
    EXPECT_STREQ(i.own.serviceName, "Zone03");
    EXPECT_STREQ(i.own.displayName, "Zone 03");
    EXPECT_EQ(i.own.serverKind, 6);
    EXPECT_EQ(i.own.zone, 3);
    DefineFile::Entry e;
    ASSERT_TRUE(ServerInfo::si_BindEntry(i.reader, i.own, &e));
    EXPECT_STREQ(e.address, "10.0.0.2");
    ASSERT_TRUE(ServerInfo::si_ClientListenEntry(i.reader, i.own, &e));
    EXPECT_EQ(e.count, 1500);
    // Matches keep file order. The zone 4 entry is dropped although its kind and world fit,
    // leaving served kinds 20, 6 and 8.
    auto listen = ServerInfo::si_ListenEntries(i.reader, i.own);
    ASSERT_EQ(listen.size(), 3u);
    EXPECT_EQ(listen[0].served, 20);
    EXPECT_EQ(listen[1].served, 6);
    EXPECT_EQ(listen[2].served, 8);
}

// The cases have kind 5 for the peer sought. For zone 3 and kind 6, an entry for zone 3 serving 0
// beats one for zone 0 serving 6: the zone match outweighs the served kind.
TEST(ServerInfoLookups, LinkPeerFallsBackToZoneZeroAndServedKindZero) {
    struct Case {
        const char* entries;
        const char* expected; // address found, or "" for none
    };
    const Case cases[] = {
        // exact entry first, whatever the order in the file
        {"SERVER \"a\" 5 1 0 0 \"1.1.1.4\" 1 1 0\nSERVER \"b\" 5 1 3 6 \"1.1.1.1\" 1 1 0\n", "1.1.1.1"},
        {"SERVER \"a\" 5 1 0 6 \"1.1.1.3\" 1 1 0\nSERVER \"b\" 5 1 3 0 \"1.1.1.2\" 1 1 0\n", "1.1.1.2"},
        // zone 0 serves every zone of the world
        {"SERVER \"a\" 5 1 0 6 \"1.1.1.3\" 1 1 0\n", "1.1.1.3"},
        // served kind 0 serves every kind
        {"SERVER \"a\" 5 1 0 0 \"1.1.1.4\" 1 1 0\n", "1.1.1.4"},
        // another world, another zone or another served kind does not
        {"SERVER \"a\" 5 2 0 0 \"x\" 1 1 0\nSERVER \"b\" 5 1 4 6 \"x\" 1 1 0\nSERVER \"c\" 5 1 0 8 \"x\" 1 1 0\n", ""},
    };
    for (const Case& c : cases) {
        Info i(c.entries);
        ASSERT_TRUE(i.ok) << c.entries;
        DefineFile::Entry e;
        bool found = ServerInfo::si_LinkPeer(i.reader, i.own, ServerInfo::kWorldManager, &e);
        EXPECT_EQ(found, *c.expected != 0) << c.entries;
        // The address is compared only after a hit, since a failed lookup gives no entry to
        // inspect.
        if (found) {
            EXPECT_STREQ(e.address, c.expected) << c.entries;
        }
    }
}

} // namespace
