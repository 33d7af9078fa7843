#include "platform/CompletionPort.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>

#include "platform/IoRing.h"
#include "platform/NetSocket.h"
#include "platform/SpinLock.h"
#include "support/Loopback.h"

namespace {

using platform::ChannelRef;
using platform::CompletionEvent;
using platform::CompletionPort;
namespace net = platform::net;

// A connected pair: `ours` is registered with the port, `peer` stays a plain
// blocking socket driven by the test.
struct Pair {
    int ours = -1;
    int peer = -1;
    Pair() {
        zone_test::LoopbackListener l;
        peer = zone_test::ConnectLoopback(l.port);
        ours = l.Accept();
    }
    ~Pair() {
        if (ours != -1)
            net::Close(ours);
        if (peer != -1)
            net::Close(peer);
    }
};

// Waits for one completion, marking it handled.
bool Next(CompletionPort& port, CompletionEvent& ev, int timeoutMs = 5000) {
    if (port.Wait(ev, timeoutMs) != CompletionPort::kEvent)
        return false;
    port.Done(ev);
    return true;
}

TEST(CompletionPort, ReadCompletesWithTheBytesAndThenTheEndOfStream) {
    CompletionPort port;
    ASSERT_TRUE(port.Create());
    Pair p;
    ChannelRef ch = port.Associate(p.ours, 7, 42);
    ASSERT_TRUE(ch.valid());
    char buffer[64] = {};
    int tag = 0;
    ASSERT_TRUE(port.Read(ch, buffer, sizeof buffer, &tag, nullptr));
    // One read at a time.
    int error = 0;
    EXPECT_FALSE(port.Read(ch, buffer, sizeof buffer, &tag, &error));
    ASSERT_TRUE(net::SendAll(p.peer, "hello", 5));
    CompletionEvent ev;
    ASSERT_TRUE(Next(port, ev));
    EXPECT_EQ(ev.op, CompletionEvent::kRead);
    EXPECT_EQ(ev.key, 7u);
    EXPECT_EQ(ev.generation, 42u);
    EXPECT_EQ(ev.bytes, 5u);
    EXPECT_EQ(ev.error, 0);
    EXPECT_EQ(ev.context, &tag);
    EXPECT_EQ(std::string(buffer, 5), "hello");

    ASSERT_TRUE(port.Read(ch, buffer, sizeof buffer, &tag, nullptr));
    net::ShutdownSend(p.peer);
    ASSERT_TRUE(Next(port, ev));
    EXPECT_EQ(ev.op, CompletionEvent::kRead);
    EXPECT_EQ(ev.bytes, 0u);
    EXPECT_EQ(ev.error, 0);
    port.Dissociate(ch);
}

// A deferred write leaves with the lane's next wait, not on the writer's
// thread; one not sent yet goes at SendDeferred (before a shutdown); one of
// an ended registration never goes.
TEST(CompletionPort, DeferredWriteIsSentByTheLaneOrOnRequestAndNeverAfterTheEnd) {
    enum Then { kWait, kSendNow, kDissociate };
    for (Then then : {kWait, kSendNow, kDissociate}) {
        SCOPED_TRACE(int(then));
        CompletionPort port;
        ASSERT_TRUE(port.Create());
        Pair p;
        ChannelRef ch = port.Associate(p.ours, 1, 1);
        ASSERT_TRUE(ch.valid());
        int tag = 0;
        ASSERT_TRUE(port.Write(ch, "defer", 5, &tag, nullptr, true));
        int error = 0;
        EXPECT_FALSE(port.Write(ch, "x", 1, &tag, &error, true));
        EXPECT_EQ(error, EBUSY);
        char in[8] = {};
        EXPECT_EQ(net::Receive(p.peer, in, sizeof in, 50), -2) << "sent before anyone took it";
        if (then == kDissociate) {
            port.Dissociate(ch);
            CompletionEvent ev;
            EXPECT_EQ(port.Wait(ev, 50), CompletionPort::kTimeout);
            EXPECT_EQ(net::Receive(p.peer, in, sizeof in, 50), -2);
            continue;
        }
        if (then == kSendNow) {
            port.SendDeferred(ch);
            ASSERT_EQ(net::Receive(p.peer, in, sizeof in, 5000), 5);
        }
        CompletionEvent ev;
        ASSERT_TRUE(Next(port, ev));
        EXPECT_EQ(ev.op, CompletionEvent::kWrite);
        EXPECT_EQ(ev.bytes, 5u);
        EXPECT_EQ(ev.context, &tag);
        if (then == kWait) {
            ASSERT_EQ(net::Receive(p.peer, in, sizeof in, 5000), 5);
        }
        EXPECT_EQ(std::string(in, 5), "defer");
        // Sent once: the lane's list no longer holds it.
        EXPECT_EQ(port.Wait(ev, 50), CompletionPort::kTimeout);
        port.Dissociate(ch);
    }
}

TEST(CompletionPort, LargeWriteToASlowReaderCompletesOnceWithEveryByte) {
    CompletionPort port;
    ASSERT_TRUE(port.Create());
    Pair p;
    // Small system buffers: the system takes the write in many pieces.
    net::SetSendBuffer(p.ours, 16384);
    net::SetReceiveBuffer(p.peer, 16384);
    net::SetNoDelay(p.ours);
    ChannelRef ch = port.Associate(p.ours, 1, 1);
    std::vector<char> data(1 << 20);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = char(i * 7 + i / 251);
    ASSERT_TRUE(port.Write(ch, data.data(), uint32_t(data.size()), nullptr, nullptr));
    std::atomic<bool> done{false};
    CompletionEvent ev;
    std::thread worker([&] {
        while (!done.load())
            if (port.Wait(ev, 50) == CompletionPort::kEvent) {
                port.Done(ev);
                done = true;
            }
    });
    std::string got = zone_test::ReceiveExactly(p.peer, data.size(), 20000);
    worker.join();
    EXPECT_EQ(ev.op, CompletionEvent::kWrite);
    EXPECT_EQ(ev.bytes, data.size());
    EXPECT_EQ(ev.error, 0);
    ASSERT_EQ(got.size(), data.size());
    EXPECT_EQ(0, memcmp(got.data(), data.data(), data.size()));
    port.Dissociate(ch);
}

TEST(CompletionPort, WriteToAResetConnectionCompletesWithAnError) {
    CompletionPort port;
    ASSERT_TRUE(port.Create());
    Pair p;
    ChannelRef ch = port.Associate(p.ours, 1, 1);
    net::Close(p.peer);
    p.peer = -1;
    std::vector<char> data(256 * 1024, 'x');
    CompletionEvent ev;
    // The first write may still be taken by the system; a later one fails.
    bool failed = false;
    for (int i = 0; i < 20 && !failed; ++i) {
        ASSERT_TRUE(port.Write(ch, data.data(), uint32_t(data.size()), nullptr, nullptr));
        ASSERT_TRUE(Next(port, ev));
        EXPECT_EQ(ev.op, CompletionEvent::kWrite);
        failed = ev.error != 0;
    }
    EXPECT_TRUE(failed);
    EXPECT_TRUE(net::IsConnectionGone(ev.error)) << ev.error;
    port.Dissociate(ch);
}

TEST(CompletionPort, NothingOfAnEndedRegistrationIsDeliveredOrWritten) {
    CompletionPort port;
    ASSERT_TRUE(port.Create());
    Pair p;
    ChannelRef old = port.Associate(p.ours, 3, 1);
    char buffer[32];
    memset(buffer, '.', sizeof buffer);
    int postTag = 0, writeTag = 0;
    // Queued before the end: a posted close and a finished write.
    ASSERT_TRUE(port.Post(old, &postTag, 0));
    ASSERT_TRUE(port.Write(old, "abc", 3, &writeTag, nullptr));
    ASSERT_TRUE(port.Read(old, buffer, sizeof buffer, nullptr, nullptr));
    port.Dissociate(old);
    EXPECT_FALSE(port.Post(old, &postTag, 0));
    EXPECT_FALSE(port.Read(old, buffer, sizeof buffer, nullptr, nullptr));

    // The same slot's next connection.
    ChannelRef next = port.Associate(p.ours, 3, 2);
    ASSERT_TRUE(next.valid());
    ASSERT_TRUE(net::SendAll(p.peer, "data", 4));
    CompletionEvent ev;
    EXPECT_EQ(port.Wait(ev, 200), CompletionPort::kTimeout);
    EXPECT_EQ(buffer[0], '.');  // the old read never ran
    port.Dissociate(next);
}

TEST(CompletionPort, DissociateWaitsForTheCompletionBeingHandled) {
    CompletionPort port;
    ASSERT_TRUE(port.Create());
    Pair p;
    ChannelRef ch = port.Associate(p.ours, 1, 1);
    ASSERT_TRUE(port.Post(ch, nullptr, 0));
    CompletionEvent ev;
    ASSERT_EQ(port.Wait(ev, 1000), CompletionPort::kEvent);
    std::atomic<bool> handled{false}, dissociated{false};
    std::thread closer([&] {
        port.Dissociate(ch);
        dissociated = true;
        EXPECT_TRUE(handled.load());
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(dissociated.load());
    handled = true;
    port.Done(ev);
    closer.join();
    EXPECT_TRUE(dissociated.load());
}

TEST(CompletionPort, PostWithoutSocketAndWaitTimesOut) {
    CompletionPort port;
    ASSERT_TRUE(port.Create());
    CompletionEvent ev;
    EXPECT_EQ(port.Wait(ev, 10), CompletionPort::kTimeout);
    int tag = 0;
    ASSERT_TRUE(port.Post({}, &tag, 9));
    ASSERT_TRUE(Next(port, ev));
    EXPECT_EQ(ev.context, &tag);
    EXPECT_EQ(ev.bytes, 9u);
    EXPECT_FALSE(ev.channel.valid());
    port.Close();
    EXPECT_EQ(port.Wait(ev, 10), CompletionPort::kClosed);
    EXPECT_FALSE(port.Post({}, &tag, 0));
}

// Sockets are watched edge-triggered: bytes that arrived while no read was
// posted, and bytes a full read left behind, must still complete the next read.
TEST(CompletionPort, ReadPostedAfterTheBytesOrLeavingSomeStillCompletes) {
    CompletionPort port;
    ASSERT_TRUE(port.Create());
    Pair p;
    ChannelRef ch = port.Associate(p.ours, 1, 1);
    ASSERT_TRUE(net::SendAll(p.peer, "0123456789", 10));
    CompletionEvent ev;
    EXPECT_EQ(port.Wait(ev, 100), CompletionPort::kTimeout);  // the edge passes with no read posted
    char buffer[16] = {};
    ASSERT_TRUE(port.Read(ch, buffer, 4, nullptr, nullptr));
    ASSERT_TRUE(Next(port, ev, 1000));
    EXPECT_EQ(ev.bytes, 4u);
    ASSERT_TRUE(port.Read(ch, buffer + 4, 12, nullptr, nullptr));  // no new edge: the rest waits
    ASSERT_TRUE(Next(port, ev, 1000));
    EXPECT_EQ(ev.bytes, 6u);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    port.Dissociate(ch);
}

// The far end sends its last bytes and closes before the port looks: one
// edge brings both, the read takes the bytes, and the next read still ends
// the stream though no edge comes for it.
TEST(CompletionPort, TheEndThatCameWithTheLastBytesEndsTheNextRead) {
    for (CompletionPort::Receives form : {CompletionPort::kPlain, CompletionPort::kBatched}) {
        SCOPED_TRACE(form);
        CompletionPort port;
        ASSERT_TRUE(port.Create(1, form));
        Pair p;
        ChannelRef ch = port.Associate(p.ours, 1, 1);
        ASSERT_TRUE(net::SendAll(p.peer, "bye", 3));
        net::ShutdownSend(p.peer);
        CompletionEvent ev;
        EXPECT_EQ(port.Wait(ev, 100), CompletionPort::kTimeout);  // the edge passes with no read posted
        char buffer[16] = {};
        ASSERT_TRUE(port.Read(ch, buffer, sizeof buffer, nullptr, nullptr));
        ASSERT_TRUE(Next(port, ev, 1000));
        EXPECT_EQ(ev.bytes, 3u);
        ASSERT_TRUE(port.Read(ch, buffer, sizeof buffer, nullptr, nullptr));
        ASSERT_TRUE(Next(port, ev, 1000));
        EXPECT_EQ(ev.bytes, 0u);
        EXPECT_EQ(ev.error, 0);
        port.Dissociate(ch);
    }
}

// Each lane has its own sockets and queue: a worker waiting on one lane
// never sees another lane's completions.
TEST(CompletionPort, LanesKeepTheirSocketsAndPostsApart) {
    CompletionPort port;
    ASSERT_TRUE(port.Create(2));
    EXPECT_EQ(port.Lanes(), 2);
    Pair a, b;
    ChannelRef ca = port.Associate(a.ours, 1, 1);
    ChannelRef cb = port.Associate(b.ours, 2, 1);
    ASSERT_NE(ca.id % 2, cb.id % 2);
    int laneOfA = ca.id % 2;
    ASSERT_TRUE(port.Post(cb, nullptr, 0));
    CompletionEvent ev;
    EXPECT_EQ(port.Wait(laneOfA, ev, 50), CompletionPort::kTimeout);
    ASSERT_EQ(port.Wait(1 - laneOfA, ev, 1000), CompletionPort::kEvent);
    EXPECT_EQ(ev.key, 2u);
    port.Done(ev);
    int tag = 0;
    ASSERT_TRUE(port.PostToLane(laneOfA, &tag, 3));
    ASSERT_EQ(port.Wait(laneOfA, ev, 1000), CompletionPort::kEvent);
    EXPECT_EQ(ev.context, &tag);
    port.Done(ev);
    port.Dissociate(ca);
    port.Dissociate(cb);
}

// One wait collects many sockets' events; each receive must land in its own
// socket's buffer and name its own context, whether the receives go one by
// one or in one submission (which also meets an end of stream and a reset
// among them). The same for many deferred writes sent together.
TEST(CompletionPort, ManySocketsReadyInOneWaitEachGetTheirOwnBytes) {
    for (CompletionPort::Receives form : {CompletionPort::kPlain, CompletionPort::kBatched}) {
        SCOPED_TRACE(form);
        CompletionPort port;
        ASSERT_TRUE(port.Create(1, form));
        constexpr int kSockets = 40;
        std::vector<std::unique_ptr<Pair>> pairs;
        std::vector<ChannelRef> channels;
        std::vector<std::array<char, 32>> buffers(kSockets);
        std::vector<int> tags(kSockets);
        for (int i = 0; i < kSockets; ++i) {
            pairs.push_back(std::make_unique<Pair>());
            channels.push_back(port.Associate(pairs[i]->ours, uint32_t(i), 1));
            ASSERT_TRUE(channels[i].valid());
            tags[i] = i;
            buffers[i].fill(0);
            ASSERT_TRUE(port.Read(channels[i], buffers[i].data(), 32, &tags[i], nullptr));
        }
        // Nothing waited at the posts: the reads are all parked on the edge.
        for (int i = 0; i < kSockets; ++i) {
            if (i == 7) {
                net::ShutdownSend(pairs[i]->peer);
            } else if (i == 9) {
                linger hard{1, 0};
                setsockopt(pairs[i]->peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                net::Close(pairs[i]->peer);
                pairs[i]->peer = -1;
            } else {
                std::string text = "socket " + std::to_string(i);
                ASSERT_TRUE(net::SendAll(pairs[i]->peer, text.data(), text.size()));
            }
        }
        std::vector<int> seen(kSockets, 0);
        CompletionEvent ev;
        for (int got = 0; got < kSockets; ++got) {
            ASSERT_TRUE(Next(port, ev, 5000)) << got;
            ASSERT_EQ(ev.op, CompletionEvent::kRead);
            ASSERT_NE(ev.context, nullptr);
            int i = *static_cast<int*>(ev.context);
            ASSERT_EQ(uint32_t(i), ev.key);
            ++seen[i];
            if (i == 7) {
                EXPECT_EQ(ev.bytes, 0u);
                EXPECT_EQ(ev.error, 0);
            } else if (i == 9) {
                EXPECT_EQ(ev.bytes, 0u);
                EXPECT_EQ(ev.error, ECONNRESET);
            } else {
                std::string text = "socket " + std::to_string(i);
                EXPECT_EQ(std::string(buffers[i].data(), ev.bytes), text);
            }
        }
        for (int i = 0; i < kSockets; ++i)
            EXPECT_EQ(seen[i], 1) << i;
        // Deferred writes of many sockets leave together on the next wait.
        std::vector<std::string> replies;
        for (int i = 0; i < kSockets; ++i)
            replies.push_back("reply " + std::to_string(i));
        for (int i = 0; i < kSockets; ++i) {
            if (i != 7 && i != 9) {
                ASSERT_TRUE(port.Write(channels[i], replies[i].data(), uint32_t(replies[i].size()), &tags[i],
                                       nullptr, true));
            }
        }
        for (int got = 0; got < kSockets - 2; ++got) {
            ASSERT_TRUE(Next(port, ev, 5000)) << got;
            ASSERT_EQ(ev.op, CompletionEvent::kWrite);
            int i = *static_cast<int*>(ev.context);
            EXPECT_EQ(ev.error, 0);
            EXPECT_EQ(ev.bytes, replies[i].size());
        }
        for (int i = 0; i < kSockets; ++i) {
            if (i != 7 && i != 9) {
                EXPECT_EQ(zone_test::ReceiveExactly(pairs[i]->peer, replies[i].size(), 5000), replies[i]);
            }
        }
        for (ChannelRef c : channels)
            port.Dissociate(c);
    }
}

// What a gathering thread's handler saw (the handler is a plain function).
struct Gathered {
    std::thread::id thread;
    std::vector<CompletionEvent> reads;
    bool otherThread = false;
};
Gathered g_gathered;
void NoteGathered(const CompletionEvent& ev) {
    if (std::this_thread::get_id() != g_gathered.thread)
        g_gathered.otherThread = true;
    g_gathered.reads.push_back(ev);
}

// A worker of each lane meanwhile: under gathered readiness it must see no
// read, only the completions handed to it.
struct LaneWorkers {
    CompletionPort& port;
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> writes{0};
    std::atomic<uint64_t> writtenBytes{0};
    std::vector<std::thread> threads;
    explicit LaneWorkers(CompletionPort& p) : port(p) {
        for (int lane = 0; lane < port.Lanes(); ++lane)
            threads.emplace_back([this, lane] {
                CompletionEvent ev;
                while (!stop.load())
                    if (port.Wait(lane, ev, 20) == CompletionPort::kEvent) {
                        if (ev.op == CompletionEvent::kRead) ++reads;
                        if (ev.op == CompletionEvent::kWrite) {
                            ++writes;
                            writtenBytes += ev.bytes;
                        }
                        port.Done(ev);
                    }
            });
    }
    ~LaneWorkers() {
        stop = true;
        for (std::thread& t : threads) t.join();
    }
};

TEST(CompletionPort, GatheredReadinessReceivesOnTheCallerAndLeavesWritesToTheLanes) {
    for (CompletionPort::Receives form : {CompletionPort::kPlain, CompletionPort::kBatched}) {
        SCOPED_TRACE(form);
        CompletionPort port;
        ASSERT_TRUE(port.Create(2, form));
        port.SetReadiness(CompletionPort::kGathered);
        g_gathered = {};
        g_gathered.thread = std::this_thread::get_id();
        LaneWorkers workers(port);
        constexpr int kSockets = 24;
        constexpr uint32_t kSmall = 4;  // the last socket reads 4 bytes at a time
        std::vector<std::unique_ptr<Pair>> pairs;
        std::vector<ChannelRef> channels;
        std::vector<std::array<char, 32>> buffers(kSockets);
        for (int i = 0; i < kSockets; ++i) {
            pairs.push_back(std::make_unique<Pair>());
            channels.push_back(port.Associate(pairs[i]->ours, uint32_t(i), 1));
            ASSERT_TRUE(channels[i].valid());
            ASSERT_TRUE(port.Read(channels[i], buffers[i].data(), i == kSockets - 1 ? kSmall : 32, nullptr, nullptr));
        }
        // Nothing waits yet: a gather finds no bytes and parks every read.
        EXPECT_EQ(port.Gather(&NoteGathered), 0);
        std::vector<std::string> sent(kSockets), got(kSockets);
        for (int i = 0; i < kSockets; ++i) {
            sent[i] = "socket " + std::to_string(i);
            ASSERT_TRUE(net::SendAll(pairs[i]->peer, sent[i].data(), sent[i].size()));
        }
        // Each read completion is handled on this thread; the small reader's
        // next read is posted from the handler and received by a later
        // gather, though no new edge comes for its bytes.
        for (int round = 0; round < 2000; ++round) {
            size_t before = g_gathered.reads.size();
            port.Gather(&NoteGathered);
            for (size_t r = before; r < g_gathered.reads.size(); ++r) {
                const CompletionEvent& ev = g_gathered.reads[r];
                ASSERT_EQ(ev.op, CompletionEvent::kRead);
                ASSERT_EQ(ev.error, 0);
                int i = int(ev.key);
                got[i].append(buffers[i].data(), ev.bytes);
                if (got[i].size() < sent[i].size()) {
                    ASSERT_TRUE(port.Read(channels[i], buffers[i].data(), i == kSockets - 1 ? kSmall : 32, nullptr,
                                          nullptr));
                }
            }
            if (got == sent) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(got, sent);
        EXPECT_FALSE(g_gathered.otherThread);
        // Deferred writes still leave from the lanes' workers.
        for (int i = 0; i < kSockets; ++i)
            ASSERT_TRUE(port.Write(channels[i], sent[i].data(), uint32_t(sent[i].size()), nullptr, nullptr, true));
        for (int i = 0; i < kSockets; ++i)
            EXPECT_EQ(zone_test::ReceiveExactly(pairs[i]->peer, sent[i].size(), 5000), sent[i]);
        for (int wait = 0; wait < 500 && workers.writes.load() < kSockets; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(workers.writes.load(), kSockets);
        EXPECT_EQ(workers.reads.load(), 0);
        for (ChannelRef c : channels)
            port.Dissociate(c);
    }
}

// A round's deferred writes, held, wake no worker while they are queued and
// each lane at most once at the release; every byte still leaves.
TEST(CompletionPort, HeldWakesLetARoundOfDeferredWritesWakeEachLaneOnce) {
    for (CompletionPort::Receives form : {CompletionPort::kPlain, CompletionPort::kBatched}) {
        SCOPED_TRACE(form);
        CompletionPort port;
        ASSERT_TRUE(port.Create(2, form));
        port.SetReadiness(CompletionPort::kGathered);
        LaneWorkers workers(port);
        constexpr int kSockets = 16;
        std::vector<std::unique_ptr<Pair>> pairs;
        std::vector<ChannelRef> channels;
        for (int i = 0; i < kSockets; ++i) {
            pairs.push_back(std::make_unique<Pair>());
            channels.push_back(port.Associate(pairs.back()->ours, uint32_t(i), 1));
            ASSERT_TRUE(channels.back().valid());
        }
        std::vector<std::string> sent(kSockets);
        for (int round = 0; round < 3; ++round) {
            const uint64_t before = port.WakesPosted();
            port.HoldWakes();
            for (int i = 0; i < kSockets; ++i) {
                sent[i] = "round " + std::to_string(round) + " socket " + std::to_string(i);
                ASSERT_TRUE(port.Write(channels[i], sent[i].data(), uint32_t(sent[i].size()), nullptr, nullptr, true));
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            EXPECT_EQ(port.WakesPosted(), before);
            port.ReleaseWakes();
            EXPECT_LE(port.WakesPosted(), before + uint64_t(port.Lanes()));
            for (int i = 0; i < kSockets; ++i)
                EXPECT_EQ(zone_test::ReceiveExactly(pairs[i]->peer, sent[i].size(), 5000), sent[i]);
            // The next round's writes start idle chains again.
            for (int wait = 0; wait < 500 && workers.writes.load() < kSockets * (round + 1); ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_EQ(workers.writes.load(), kSockets * (round + 1));
        }
        for (ChannelRef c : channels)
            port.Dissociate(c);
    }
}

// A write the system takes in pieces waits for room: the gathering thread
// sees the writable edge and the lane's worker finishes the write.
TEST(CompletionPort, GatheredReadinessHandsAShortWriteBackToItsLane) {
    CompletionPort port;
    ASSERT_TRUE(port.Create(1));
    port.SetReadiness(CompletionPort::kGathered);
    g_gathered = {};
    g_gathered.thread = std::this_thread::get_id();
    LaneWorkers workers(port);
    Pair p;
    net::SetSendBuffer(p.ours, 16384);
    net::SetReceiveBuffer(p.peer, 16384);
    ChannelRef ch = port.Associate(p.ours, 1, 1);
    std::vector<char> data(1 << 20);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = char(i * 7 + i / 251);
    ASSERT_TRUE(port.Write(ch, data.data(), uint32_t(data.size()), nullptr, nullptr));
    std::atomic<bool> received{false};
    std::string got;
    std::thread reader([&] {
        got = zone_test::ReceiveExactly(p.peer, data.size(), 20000);
        received = true;
    });
    for (int round = 0; round < 20000 && !(received.load() && workers.writes.load() == 1); ++round) {
        port.Gather(&NoteGathered);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    reader.join();
    ASSERT_EQ(got.size(), data.size());
    EXPECT_EQ(0, memcmp(got.data(), data.data(), data.size()));
    EXPECT_EQ(workers.writes.load(), 1);
    EXPECT_EQ(workers.writtenBytes.load(), data.size());
    EXPECT_TRUE(g_gathered.reads.empty());
    port.Dissociate(ch);
}

// The batched form opens where the system allows it; where it does not, the
// port says so and works plainly (the test above covers both).
TEST(CompletionPort, AskedFormIsKeptOrFallsBackToPlain) {
    CompletionPort plain, batched;
    ASSERT_TRUE(plain.Create(2, CompletionPort::kPlain));
    EXPECT_EQ(plain.ReceiveForm(), CompletionPort::kPlain);
    ASSERT_TRUE(batched.Create(2, CompletionPort::kBatched));
    platform::IoRing probe;
    EXPECT_EQ(batched.ReceiveForm() == CompletionPort::kBatched, probe.Open(4));
}

TEST(SpinLock, KeepsOutOtherThreads) {
    std::atomic<uint32_t> word{0};
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                platform::SpinLockGuard hold(word);
                ++counter;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 80000);
    EXPECT_EQ(word.load(), 0u);
}

} // namespace
