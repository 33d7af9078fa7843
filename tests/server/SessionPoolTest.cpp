/*
 * Exercises a fixed pool of client sessions and the lists of pending sessions the manager keeps
 * for each peer address. Each test builds its own manager and sizes it with csm_Init before taking
 * a session, as the takes draw on that pool. A taken session joins a pending list only through
 * csm_AddPending; the tests then read the list back by address and watch the cut counters of the
 * sessions. No network is involved.
 */
#include <gtest/gtest.h>

#include <string>

#include "server/ClientSessionManager.h"
#include "support/LogFiles.h"
#include "support/TempDir.h"

namespace {

namespace net = platform::net;

net::SocketAddress Address(const char* ip, uint32_t port = 4000) {
    net::SocketAddress a;
    net::MakeAddress(ip, port, &a);
    return a;
}

// A session taken for a (socket-less) connection from ip.
ClientSession* Take(ClientSessionManager& m, const char* ip, uint32_t port = 4000) {
    ZoneBaseSessionManager::Node* node = m.zsm_Take(-1, Address(ip, port));
    // An exhausted pool gives a null node, passed on as a null session so that a test can check
    // for the refusal.
    return node == nullptr ? nullptr : static_cast<ClientSession*>(node->session);
}

TEST(ClientSessionManager, TakesFreeSessionsAndRefusesWhenAllAreUsed) {
    zone_test::ScopedTempDir dir;
    ClientSessionManager m;
    ASSERT_TRUE(m.csm_Init(3));
    EXPECT_EQ(m.zsm_Capacity(), 3u);
    ClientSession* a = Take(m, "10.0.0.1");
    ClientSession* b = Take(m, "10.0.0.2");
    ClientSession* c = Take(m, "10.0.0.3");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->cs_GetIndex(), 0);
    EXPECT_EQ(c->cs_GetIndex(), 2);
    EXPECT_EQ(a->zbs_GetState(), ZoneBaseSession::kConnected);
    EXPECT_EQ(b->PeerAddress().Byte(3), 2);
    EXPECT_EQ(m.zsm_UsedCount(), 3u);
    EXPECT_EQ(m.zsm_UsedHead()->session, c);  // newest first
    EXPECT_EQ(Take(m, "10.0.0.4"), nullptr);
    EXPECT_NE(zone_test::AllLogText().find("* ACCEPT NO SESSION BUFFER - ERROR *"), std::string::npos);

    // Indices run from 0 in the order of taking in a fresh pool, so node 1 belongs to b.
    ZoneBaseSessionManager::Node* nodeB = m.zsm_NodeAt(1);
    EXPECT_EQ(m.zsm_GiveBack(nodeB), nodeB);
    EXPECT_EQ(m.zsm_GiveBack(nodeB), nullptr);  // already free
    EXPECT_EQ(m.zsm_UsedCount(), 2u);
    EXPECT_EQ(Take(m, "10.0.0.5"), b);  // the freed one comes back first
}

TEST(ClientSessionManager, TenthPendingSessionFromOneAddressCutsAllTen) {
    ClientSessionManager m;
    ASSERT_TRUE(m.csm_Init(30));
    std::vector<ClientSession*> same;
    for (int i = 0; i < 9; ++i) {
        // The ports 5000 to 5008 differ, yet the nine sessions share one list, because lists are
        // kept by host.
        same.push_back(Take(m, "10.1.1.1", 5000 + i));
        m.csm_AddPending(same.back());
    }
    ClientSession* other = Take(m, "10.1.1.2");
    m.csm_AddPending(other);
    EXPECT_EQ(m.csm_PendingListCount(), 2u);
    for (ClientSession* s : same)
        EXPECT_EQ(s->cs_GetNumberCut(), 0u);

    // This makes 9 + 1 = 10 pending sessions, and the cut includes the newcomer.
    same.push_back(Take(m, "10.1.1.1", 6000));
    m.csm_AddPending(same.back());
    for (ClientSession* s : same)
        EXPECT_EQ(s->cs_GetNumberCut(), 1u);
    EXPECT_EQ(other->cs_GetNumberCut(), 0u);
    EXPECT_EQ(m.csm_PendingOf(Address("10.1.1.1")), nullptr);
    EXPECT_EQ(m.csm_PendingListCount(), 1u);
    // Forgotten, so their release finds nothing to remove.
    EXPECT_EQ(m.csm_RemovePending(same[0]), 0);

    // The eleventh starts a new list.
    ClientSession* eleventh = Take(m, "10.1.1.1", 7000);
    m.csm_AddPending(eleventh);
    const auto* list = m.csm_PendingOf(Address("10.1.1.1"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ((*list)[0], eleventh);
    // A null entry marks the end of a list.
    EXPECT_EQ((*list)[1], nullptr);
    EXPECT_EQ(eleventh->cs_GetNumberCut(), 0u);
}

TEST(ClientSessionManager, LeavingThePendingListShiftsItAndTheLastFreesIt) {
    ClientSessionManager m;
    ASSERT_TRUE(m.csm_Init(5));
    ClientSession* a = Take(m, "10.2.2.2", 1);
    ClientSession* b = Take(m, "10.2.2.2", 2);
    ClientSession* c = Take(m, "10.2.2.2", 3);
    for (ClientSession* s : {a, b, c})
        m.csm_AddPending(s);
    // The first leaves (login finished): the others move down.
    EXPECT_EQ(m.csm_RemovePending(a), 1);
    const auto* list = m.csm_PendingOf(Address("10.2.2.2"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ((*list)[0], b);
    EXPECT_EQ((*list)[1], c);
    EXPECT_EQ((*list)[2], nullptr);
    EXPECT_EQ(m.csm_RemovePending(a), 0);
    // Removal works from the end as well as from the front; b is then the last entry, and its
    // leaving drops the list.
    EXPECT_EQ(m.csm_RemovePending(c), 1);
    EXPECT_EQ(m.csm_RemovePending(b), 1);
    EXPECT_EQ(m.csm_PendingListCount(), 0u);
    EXPECT_EQ(m.csm_PendingOf(Address("10.2.2.2")), nullptr);
}

} // namespace
