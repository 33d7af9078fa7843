// Frame parsing, and a loopback echo of small packets through the completion
// layer against a plain blocking-socket echo.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/NetSocket.h"
#include "server/IOBufferContainer.h"
#include "server/IOCPWorkerPool.h"
#include "server/PacketFrame.h"
#include "server/ZoneBaseSession.h"
#include "tools/peers/FrameCodec.h"

namespace {

namespace net = platform::net;

// A full receive buffer of 12-byte frames (n = 11).
std::string FullBufferOfFrames(int* frames) {
    // A frame here is one length byte, two command bytes and nine of data. The loop stops when
    // another whole frame would not fit, so the stream holds no partial frame.
    std::string stream;
    *frames = 0;
    while (stream.size() + 12 <= size_t(CPacket::kCapacity)) {
        stream += peers::EncodeFrame(peers::Command(8, 1), std::string(9, 'm'));
        ++*frames;
    }
    return stream;
}

void BM_FrameParseFullBuffer(benchmark::State& state) {
    int frames = 0;
    std::string stream = FullBufferOfFrames(&frames);
    CPacket p;
    uint32_t sum = 0;
    for (auto _ : state) {
        // Parsing consumes the packet, so each iteration resets and refills it; that copy is part
        // of the measured time.
        p.cp_Reset();
        memcpy(p.WriteArea(), stream.data(), stream.size());
        p.cp_AddFill(int32_t(stream.size()));
        while (p.cp_Check() == CPacket::kComplete) {
            sum += p.cp_CommandWord() + uint32_t(p.cp_DataLength());
            p.cp_Consume();
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * frames);
}
BENCHMARK(BM_FrameParseFullBuffer);

// A connected loopback pair.
struct Pair {
    // Port 0 lets the system choose a free port, which is read back from the listener for the
    // client to connect to. One thread can connect and then accept, because the kernel completes
    // the connection into the listen backlog. The listener is closed afterwards; the accepted
    // socket does not depend on it. Both ends turn off send delay, so small writes are not held
    // back.
    int client = -1;
    int server = -1;
    Pair() {
        net::SocketAddress any;
        net::MakeAddress("127.0.0.1", 0, &any);
        int l = net::CreateTcpSocket();
        net::Bind(l, any);
        net::Listen(l, 4);
        net::SocketAddress local;
        net::LocalAddress(l, &local);
        client = net::CreateTcpSocket();
        net::Connect(client, local);
        net::SetNoDelay(client);
        server = net::Accept(l, nullptr);
        net::SetNoDelay(server);
        net::Close(l);
    }
};

// Frames per round. Each is 1 + 2 + 14 = 17 bytes, so a batch is 64 * 17 = 1,088 bytes.
constexpr int kBatch = 64;
const std::string& SmallFrame() {
    static const std::string f = peers::EncodeFrame(peers::Command(8, 2), std::string(14, 'e'));
    return f;
}

// The client side of one round: a batch of frames out, their echoes back.
void Round(int client, std::string& batch, std::vector<char>& in) {
    // TCP keeps no message boundaries, so the echoes may come back in pieces of any size; the loop
    // gathers them until as many bytes have arrived as were sent. A timeout, a close or an error
    // ends the round early.
    net::SendAll(client, batch.data(), uint32_t(batch.size()));
    size_t want = batch.size(), got = 0;
    while (got < want) {
        int n = net::Receive(client, in.data() + got, uint32_t(want - got), 5000);
        if (n <= 0)
            break;
        got += size_t(n);
    }
}

class EchoSession : public ZoneBaseSession {
public:
    // Left empty because the rig's main thread takes frames straight from the session's packet.
    void zbs_Parsing(OrvelObjectClass::OrvelPlayer*, uint16_t) override {}
};

// The server through the completion layer: workers receive, one main thread
// parses in place and writes each packet back (batched: the echoes of one
// parse pass go out as one write, as a player's batch does in a round).
struct CompletionEcho {
    IOCPWorkerPool pool;
    EchoSession session;
    Pair pair;
    // Just tells the main thread to leave its loop and publishes no other data, so relaxed reads
    // are enough.
    std::atomic<bool> stop{false};
    std::thread main;
    explicit CompletionEcho(bool batched = false) {
        // The send buffers outlive the rig, which ends at the process's exit.
        IOBufferContainer::Instance();
        if (batched) {
            StartBatched();
            return;
        }
        pool.Start(IOCPWorkerPool::DefaultWorkerCount(), true);
        // The session has its socket and state before it is registered, since the workers may
        // receive into it from then on. The thread that parses the packet starts last.
        session.zbs_BindAccepted(pair.server, net::SocketAddress{});
        session.zbs_SetState(ZoneBaseSession::kAccepted);
        session.Socket_Register_To_IOCP(pool);
        main = std::thread([this] {
            CPacket& p = session.Packet();
            while (!stop.load(std::memory_order_relaxed)) {
                int check = p.cp_Check();
                if (check == CPacket::kComplete) {
                    // The frame is written straight out of the receive buffer, so it must be
                    // consumed after the write and not before.
                    session.zbs_Write(p.ReadPosition(), uint32_t(p.cp_FrameLength(nullptr)));
                    p.cp_Consume();
                } else {
                    // With no complete frame left, another read is requested, provided that more
                    // bytes are needed and the compaction succeeds. The thread then yields and
                    // polls again, since nothing wakes it when data arrives.
                    if (check == CPacket::kMore && p.cp_Compact())
                        session.zbs_ReadMore();
                    std::this_thread::yield();
                }
            }
        });
    }
    ~CompletionEcho() {
        // The main thread is joined before the pool stops, so it cannot write or request a read
        // through a pool that has already ended.
        stop = true;
        main.join();
        pool.Stop();
    }
    void StartBatched() {
        pool.Start(IOCPWorkerPool::DefaultWorkerCount(), true);
        session.zbs_BindAccepted(pair.server, net::SocketAddress{});
        session.zbs_SetState(ZoneBaseSession::kAccepted);
        session.Socket_Register_To_IOCP(pool);
        main = std::thread([this] {
            CPacket& p = session.Packet();
            std::string out;
            while (!stop.load(std::memory_order_relaxed)) {
                int check;
                // Gathers every complete frame before writing: if all 64 frames of a batch have
                // arrived, they leave as one write of 1,088 bytes, where the unbatched loop makes
                // 64 writes. Copying them into the string lets each frame be consumed at once.
                while ((check = p.cp_Check()) == CPacket::kComplete) {
                    out.append(p.ReadPosition(), size_t(p.cp_FrameLength(nullptr)));
                    p.cp_Consume();
                }
                if (!out.empty()) {
                    session.zbs_Write(out.data(), uint32_t(out.size()));
                    out.clear();
                    // Checks for newly arrived frames before asking for another read.
                    continue;
                }
                if (check == CPacket::kMore && p.cp_Compact())
                    session.zbs_ReadMore();
                std::this_thread::yield();
            }
        });
    }
};

// The same echo with a blocking socket and a thread of its own.
struct BlockingEcho {
    Pair pair;
    std::thread server;
    BlockingEcho() {
        server = std::thread([this] {
            std::vector<char> buffer(8192);
            size_t fill = 0;
            for (;;) {
                int n = net::Receive(pair.server, buffer.data() + fill, uint32_t(buffer.size() - fill), -1);
                if (n <= 0)
                    return;
                fill += size_t(n);
                size_t at = 0;
                while (fill - at >= 1) {
                    const uint8_t* b = reinterpret_cast<const uint8_t*>(buffer.data() + at);
                    size_t total = 0;
                    // A nonzero first byte is the length of the rest: 16 gives a total of 17. A
                    // zero first byte means the next two bytes hold the length, low byte first: 0,
                    // 44, 1 gives 300 + 3 = 303. With fewer than three bytes there, the total
                    // stays 0 and the loop waits for more.
                    if (b[0] != 0)
                        total = size_t(b[0]) + 1;
                    else if (fill - at >= 3)
                        total = (size_t(b[1]) | size_t(b[2]) << 8) + 3;
                    if (total == 0 || fill - at < total)
                        break;
                    net::SendAll(pair.server, buffer.data() + at, uint32_t(total));
                    at += total;
                }
                // Moves the unfinished frame to the front so that the next receive appends to it.
                // The ranges can overlap, hence memmove.
                memmove(buffer.data(), buffer.data() + at, fill - at);
                fill -= at;
            }
        });
    }
};

// Works with any rig that has a connected pair. The comparison runs once, after the timing, and so
// looks at the last round's bytes; items are counted in frames, not rounds.
template <class Rig>
void RunEcho(benchmark::State& state, Rig& rig) {
    std::string batch;
    for (int i = 0; i < kBatch; ++i)
        batch += SmallFrame();
    std::vector<char> in(batch.size());
    for (auto _ : state)
        Round(rig.pair.client, batch, in);
    if (memcmp(in.data(), batch.data(), batch.size()) != 0)
        state.SkipWithError("echo differs");
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}

// Made once and left running until the exit: the worker pool is slow to
// start.
void BM_EchoCompletionLayer(benchmark::State& state) {
    static CompletionEcho rig;
    RunEcho(state, rig);
}
// Real time is used because most of the echo's work happens on other threads, which the benchmark
// thread's CPU time would miss.
BENCHMARK(BM_EchoCompletionLayer)->UseRealTime();

void BM_EchoCompletionLayerBatched(benchmark::State& state) {
    static CompletionEcho rig(true);
    RunEcho(state, rig);
}
BENCHMARK(BM_EchoCompletionLayerBatched)->UseRealTime();

void BM_EchoBlockingBaseline(benchmark::State& state) {
    // Allocated and never deleted: its thread has no stop flag and sits in a blocking receive, and
    // destroying a std::thread that is still joinable would terminate the process.
    static BlockingEcho* rig = new BlockingEcho;
    RunEcho(state, *rig);
}
BENCHMARK(BM_EchoBlockingBaseline)->UseRealTime();

} // namespace
