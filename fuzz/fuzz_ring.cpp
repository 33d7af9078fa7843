// The zone ring's links through the server's own round steps under a fixed
// clock: the previous zone connecting (or a stranger in its place), its bytes
// framed or raw, of any length and cut anywhere, the ring packets' handlers
// and forwarding rule, the link to the next zone connecting on demand, its
// queue, a next zone that stops reading until the send buffers run out, that
// cuts the link or answers, and the reconnect after a cut. Every input ends
// with both links closed: no send buffer or descriptor may be left over.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzNet.h"
#include "command/ZoneStart.h"
#include "foundation/AssertClass.h"
#include "foundation/DebugMessage.h"
#include "foundation/OrvelLog.h"
#include "foundation/TextLog.h"
#include "platform/NetSocket.h"
#include "server/DispatchTables.h"
#include "server/IOBufferContainer.h"
#include "server/PacketRegistry.h"
#include "server/ServerClock.h"
#include "server/ServerInfo.h"
#include "server/ZoneIPContainer.h"
#include "server/ZoneNetwork.h"
#include "server/ZoneRing.h"
#include "server/ZoneServer.h"
#include "world/OrvelObjectManager.h"

namespace {

constexpr int kMaxSteps = 512;
constexpr size_t kPeers = 4;
constexpr uint32_t kSendBuffers = 160;
constexpr uint32_t kStartMs = 1000000;
// This zone is machine 1; machine 0 is the previous zone, machine 2 the next.
constexpr uint32_t kOwnMachine = 1;
const char* const kPreviousZone = "10.0.0.9";
const char* const kStranger = "10.0.0.77";

platform::ManualClock g_clock;
int g_listener = -1;  // the next zone's listening socket
int g_descriptors = -1;
uint32_t g_buffersInUse = 0;
std::vector<uint16_t> g_words;  // every command word the ring port serves

// The fuzzer's ends: connections of the previous zone (a new one replaces
// the server's old one, whose end stays here until closed) and those the
// server made to the next zone.
struct Scene {
    int previous[kPeers] = {-1, -1, -1, -1};
    int next[kPeers] = {-1, -1, -1, -1};
};

void SetUpOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    TextLog::SetAllEnabled(false);
    Logs::Socket_IOCP_Write.SetEnabled(false);
    g_Assert.ac_SetEnabled(false);
    platform::SetClock(&g_clock);
    ZoneStart_Install();
    PacketRegistry::pr_FillTables();
    g_OrvelObjectManager.som_Initialize();
    IOBufferContainer::Instance().SetBudget(kSendBuffers);
    if (!TheZoneNetwork().pool.Port().Create()) fuzznet::Fail("no completion port");

    g_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    if (g_listener < 0 || ::bind(g_listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        ::listen(g_listener, 64) != 0 || ::getsockname(g_listener, reinterpret_cast<sockaddr*>(&at), &length) != 0)
        fuzznet::Fail("no listener for the next zone");
    g_ZoneIPContainer.zipc_Clear();
    g_ZoneIPContainer.zipc_Store(0, kPreviousZone, 9100);
    g_ZoneIPContainer.zipc_Store(1, "127.0.0.1", 9101);
    g_ZoneIPContainer.zipc_Store(2, "127.0.0.1", ntohs(at.sin_port));
    g_ZoneIPContainer.zipc_SetNextZone(kOwnMachine);
    g_buffersInUse = IOBufferContainer::Instance().InUse();
    for (uint32_t word = 0; word < 0x10000; ++word)
        if (g_ZoneListenProtocol.pft_IsRegistered(uint16_t(word))) g_words.push_back(uint16_t(word));
    if (g_words.empty()) fuzznet::Fail("no ring handlers");
}

void CloseAll(int (&fds)[kPeers]) {
    for (int& fd : fds)
        if (fd != -1) ::close(fd), fd = -1;
}

void Keep(int (&fds)[kPeers], int fd) {
    for (int& slot : fds)
        if (slot == -1) {
            slot = fd;
            return;
        }
    ::close(fd);
}

// The connections the server made to the next zone, taken (true when one was).
bool AcceptNext(Scene& scene) {
    bool took = false;
    for (int s; (s = ::accept4(g_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0; took = true) {
        int small = 4096;
        ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        Keep(scene.next, s);
    }
    return took;
}

// A connect under way on loopback completes within the kernel; wait for it
// so that the next upkeep always finds it made.
void SettleConnect() {
    if (!TheZoneNetwork().zoneConnect.zcs_Connecting()) return;
    pollfd p{g_listener, POLLIN, 0};
    ::poll(&p, 1, 1000);
}

void PreviousConnects(Scene& scene, uint8_t b) {
    int ends[2];
    if (!fuzznet::Pair(ends)) fuzznet::Fail("no socket pair");
    platform::net::SocketAddress peer;
    platform::net::MakeAddress(b & 1 ? kStranger : kPreviousZone, 9100, &peer);
    if (!TheZoneNetwork().acceptor.sa_Queue(ends[0], peer, ServerInfo::kZoneServer)) {
        ::close(ends[0]);
        ::close(ends[1]);
        return;
    }
    Keep(scene.previous, ends[1]);
}

// count ring packets framed as a zone sends them. A flag byte may steer the
// command to a served word (the packet's first byte picks it) and the origin
// to a zone of the ring, more often than chance would.
std::string Framed(fuzznet::Input& in) {
    static constexpr uint8_t kOrigins[8] = {0, 1, 2, 3, 10, 0xFF, 0, 2};
    std::string stream;
    for (int count = 1 + in.Byte() % 4; count > 0 && in.More(); --count) {
        const uint8_t flags = in.Byte();
        std::string packet = in.Bytes(in.Length());
        if (packet.size() < 2) packet.resize(2);
        if (flags & 0x40) {
            const uint16_t word = g_words[uint8_t(packet[0]) % g_words.size()];
            packet[0] = char(word & 0xFF), packet[1] = char(word >> 8);
        }
        if (packet.size() > 2 && (flags & 0x80)) packet[2] = char(kOrigins[flags & 7]);
        if (packet.size() < 256) {
            stream.push_back(char(packet.size()));
        } else {
            stream.push_back(0);
            stream.push_back(char(packet.size() & 0xFF));
            stream.push_back(char(packet.size() >> 8));
        }
        stream += packet;
    }
    return stream;
}

// A request of this zone's own goes round the ring, count times.
void Request(fuzznet::Input& in) {
    std::string packet = in.Bytes(in.Length());
    if (packet.size() < size_t(ZoneRing::kHeadLength)) packet.resize(size_t(ZoneRing::kHeadLength));
    for (int count = 1 + in.Byte() % 64; count > 0; --count) {
        ZoneRing::zr_PassOn(packet.data(), int(packet.size()));
        SettleConnect();
    }
}

// The ring steps of main-loop rounds: the heartbeat of the link to the next
// zone, the intake of the previous zone, and one packet of each link.
void Round(ZoneServer& zs, int parses) {
    g_ServerClock.sc_Advance();
    zs.zs_disconnect();
    zs.zs_connect();
    ZoneNetwork& net = TheZoneNetwork();
    for (int i = 0; i < parses; ++i) {
        SettleConnect();
        zs.zs_RingParse();
        fuzznet::Pump(net.pool);
    }
}

void Begin(ZoneServer& zs, Scene& scene) {
    g_clock.SetMonotonic(kStartMs);
    g_clock.SetWall(1767225600);
    g_ServerClock = ServerClock();
    g_ServerClock.sc_Init();
    ClearMessageFile();
    // Whatever reached the listener after the last input ended.
    AcceptNext(scene);
    CloseAll(scene.next);
    g_descriptors = fuzznet::OpenDescriptors();
    if (!TheZoneNetwork().clients.csm_Init(0)) fuzznet::Fail("no session pool");
    zs.zs_disconnect();
}

void End(Scene& scene) {
    ZoneNetwork& net = TheZoneNetwork();
    CloseAll(scene.previous);
    AcceptNext(scene);
    CloseAll(scene.next);
    fuzznet::Pump(net.pool);
    AcceptedSocket entry;
    while (net.acceptor.Pop(&entry, true) == 1) ::close(entry.socket);
    for (ZoneBaseSession* s : {static_cast<ZoneBaseSession*>(&net.zoneListen),
                               static_cast<ZoneBaseSession*>(&net.zoneConnect)}) {
        s->zbs_Close();
        s->zbs_SetState(ZoneBaseSession::kIdle);
    }
    net.zoneConnect.zcs_Reset();
    fuzznet::Pump(net.pool);
    if (IOBufferContainer::Instance().InUse() != g_buffersInUse) fuzznet::Fail("send buffers leaked");
    if (fuzznet::OpenDescriptors() != g_descriptors) fuzznet::Fail("a descriptor leaked");
}

} // namespace

// Input: steps, each an operation byte and its arguments.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUpOnce();
    ZoneServer& zs = TheZoneServer();
    ZoneNetwork& net = TheZoneNetwork();
    Scene scene;
    Begin(zs, scene);
    fuzznet::Input in{data, size};
    for (int step = 0; step < kMaxSteps && in.More(); ++step) {
        const uint8_t op = in.Byte();
        const size_t pick = (op >> 4) % kPeers;
        int& previous = scene.previous[pick];
        int& next = scene.next[pick];
        switch (op % 11) {
        case 0: PreviousConnects(scene, in.Byte()); break;
        case 1:
            if (previous != -1) fuzznet::Send(previous, in.Bytes(in.Length()));
            break;
        case 2:
            if (previous != -1) fuzznet::Send(previous, Framed(in));
            break;
        case 3:
            if (previous != -1) op & 0x40 ? (void)::shutdown(previous, SHUT_WR) : (void)(::close(previous), previous = -1);
            break;
        case 4: AcceptNext(scene); break;
        case 5:
            if (next != -1) {
                std::string drained;
                fuzznet::Receive(next, drained);
            }
            break;
        case 6:
            if (next != -1) fuzznet::Send(next, in.Bytes(in.Length()));
            break;
        case 7:
            if (next != -1) ::close(next), next = -1;
            break;
        case 8:
            g_clock.AdvanceMs(fuzznet::StepMs(in.Byte()));
            Round(zs, 1);
            break;
        case 9: Round(zs, 1 + in.Byte() % 16); break;
        default: Request(in); break;
        }
        fuzznet::Pump(net.pool);
    }
    End(scene);
    return 0;
}
