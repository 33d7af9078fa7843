// The zone's links through the server's own round steps under a fixed clock.
// A connect to a loopback listener is made within the connect call, so the
// next check of a connect under way finds it made.
// The ring: the previous zone connecting (or a stranger in its place), its
// bytes framed or raw, of any length and cut anywhere, the ring packets'
// handlers and forwarding rule, the link to the next zone connecting on
// demand, its queue, a next zone that stops reading until the send buffers
// run out, that cuts the link or answers, and the reconnect after a cut. The
// world manager, game database and game log: their links connecting, their
// packets, heartbeats, cuts and reconnects after the delay. Every input ends
// with every link closed: no send buffer or descriptor may be left over.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "FuzzNet.h"
#include "foundation/DebugMessage.h"
#include "platform/NetSocket.h"
#include "server/DispatchTables.h"
#include "server/GameDBSession.h"
#include "server/GameLogSession.h"
#include "server/IOBufferContainer.h"
#include "server/ServerClock.h"
#include "server/ServerInfo.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "server/ZoneIPContainer.h"
#include "server/ZoneNetwork.h"
#include "server/ZoneRing.h"
#include "server/ZoneServer.h"

namespace {

constexpr int kMaxSteps = 512;
constexpr size_t kPeers = 8;
constexpr uint32_t kSendBuffers = 160;
constexpr uint32_t kStartMs = 1000000;
// This zone is machine 1; machine 0 is the previous zone, machine 2 the next.
constexpr uint32_t kOwnMachine = 1;
const char* const kPreviousZone = "10.0.0.9";
const char* const kStranger = "10.0.0.77";

// The listening sockets of the zone's peers: the next zone, the world
// manager, the game database and the game log.
enum Listener { kNextZone, kWorldManager, kGameDB, kGameLog, kListeners };

platform::ManualClock g_clock;
int g_listeners[kListeners] = {-1, -1, -1, -1};
uint16_t g_ports[kListeners] = {};
int g_descriptors = -1;
uint32_t g_buffersInUse = 0;
std::vector<uint16_t> g_ringWords;  // every command word the ring port serves
std::vector<uint16_t> g_linkWords;  // ...and the world manager's, database's and log's links

// The fuzzer's ends: connections of the previous zone (a new one replaces
// the server's old one, whose end stays here until closed) and those the
// server made to its peers.
struct Scene {
    int previous[kPeers];
    int peers[kPeers];
    Scene() {
        for (size_t i = 0; i < kPeers; ++i) previous[i] = peers[i] = -1;
    }
};

void Listen(Listener which) {
    int& s = g_listeners[which];
    s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(s, 64) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&at), &length) != 0)
        fuzznet::Fail("no listener");
    g_ports[which] = ntohs(at.sin_port);
}

// The server information names the peers' listeners; it is read from a
// folder of its own, and the run goes back to where it started.
void ReadServerInformation() {
    std::error_code ec;
    std::filesystem::path root =
        std::filesystem::temp_directory_path(ec) / ("zone_fuzz_links." + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "ZoneServerInfo", ec);
    char text[1400];
    snprintf(text, sizeof text,
             "#DEFINE MYSERVER <STRING> <STRING> <INTEGER> <INTEGER> <INTEGER> #ENDDEFINE\n"
             "#DEFINE SERVERGROUP <STRING> #ENDDEFINE\n"
             "#DEFINE WORLD <INTEGER> <STRING> <STRING> #ENDDEFINE\n"
             "#DEFINE SERVER <STRING> <INTEGER> <INTEGER> <INTEGER> <INTEGER> <STRING> <INTEGER> <INTEGER> "
             "<INTEGER> #ENDDEFINE\n"
             "MYSERVER \"Zone07\" \"Zone Seven\" 6 1 7\n"
             "SERVERGROUP \"Fuzz\"\n"
             "WORLD 1 \"W1\" \"World\"\n"
             "SERVER \"Zone07Ring\" 6 1 7 6 \"127.0.0.1\" 0 16 0\n"
             "SERVER \"WorldManager\" 5 1 0 6 \"127.0.0.1\" %d 16 0\n"
             "SERVER \"GameDB\" 2 1 0 6 \"127.0.0.1\" %d 16 0\n"
             "SERVER \"GameLog\" 3 1 0 0 \"127.0.0.1\" %d 16 0\n#END\n",
             g_ports[kWorldManager], g_ports[kGameDB], g_ports[kGameLog]);
    FILE* f = std::fopen((root / "ZoneServerInfo" / "ZoneServerInfo.txt").c_str(), "w");
    if (f == nullptr) fuzznet::Fail("no server information written");
    std::fputs(text, f);
    std::fclose(f);
    std::filesystem::path start = std::filesystem::current_path();
    std::filesystem::current_path(root, ec);
    if (ec) fuzznet::Fail("no server information folder");
    TheZoneServer().zs_ReadServerInformation();
    std::filesystem::current_path(start);
    std::filesystem::remove_all(root, ec);
}

void SetUpOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    fuzznet::StartServer(g_clock, kSendBuffers);
    for (int i = 0; i < kListeners; ++i) Listen(Listener(i));
    ReadServerInformation();
    g_ZoneIPContainer.zipc_Clear();
    g_ZoneIPContainer.zipc_Store(0, kPreviousZone, 9100);
    g_ZoneIPContainer.zipc_Store(1, "127.0.0.1", 9101);
    g_ZoneIPContainer.zipc_Store(2, "127.0.0.1", g_ports[kNextZone]);
    g_ZoneIPContainer.zipc_SetNextZone(kOwnMachine);
    g_buffersInUse = IOBufferContainer::Instance().InUse();
    for (uint32_t word = 0; word < 0x10000; ++word) {
        if (g_ZoneListenProtocol.pft_IsRegistered(uint16_t(word))) g_ringWords.push_back(uint16_t(word));
        if (g_WorldManagerProtocol.pft_IsRegistered(uint16_t(word)) || g_GameDBProtocol.pft_IsRegistered(uint16_t(word)) ||
            g_GameLogProtocol.pft_IsRegistered(uint16_t(word)))
            g_linkWords.push_back(uint16_t(word));
    }
    if (g_ringWords.empty() || g_linkWords.empty()) fuzznet::Fail("no handlers");
}

// The peers' ends of TCP links close with a reset (or half-close first):
// the server's end then goes at once whichever side closed first, instead
// of holding its port for a minute, which thousands of inputs a minute would
// soon run out of.
void Abort(int fd) {
    const linger now{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    ::close(fd);
}

void ResetAll(int (&fds)[kPeers]) {
    for (int& fd : fds)
        if (fd != -1) Abort(fd), fd = -1;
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
    Abort(fd);
}

// The connections the server made to one peer, taken.
void Accept(Scene& scene, Listener which) {
    for (int s; (s = ::accept4(g_listeners[which], nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
        int small = 4096;
        ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        Keep(scene.peers, s);
    }
}

void AcceptAll(Scene& scene) {
    for (int i = 0; i < kListeners; ++i) Accept(scene, Listener(i));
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

// count packets framed as a peer sends them. A flag byte may steer the
// command to one of the words (the packet's first byte picks it) and the
// origin to a zone of the ring, more often than chance would.
std::string Framed(fuzznet::Input& in, const std::vector<uint16_t>& words) {
    static constexpr uint8_t kOrigins[8] = {0, 1, 2, 3, 10, 0xFF, 0, 2};
    std::string stream;
    for (int count = 1 + in.Byte() % 4; count > 0 && in.More(); --count) {
        const uint8_t flags = in.Byte();
        std::string packet = in.Bytes(in.Length());
        if (packet.size() < 2) packet.resize(2);
        if (flags & 0x40) {
            const uint16_t word = words[uint8_t(packet[0]) % words.size()];
            packet[0] = char(word & 0xFF), packet[1] = char(word >> 8);
        }
        if (packet.size() > 2 && (flags & 0x80)) packet[2] = char(kOrigins[flags & 7]);
        fuzznet::AppendFrame(stream, packet);
    }
    return stream;
}

// A request of this zone's own goes round the ring, count times.
void Request(fuzznet::Input& in) {
    std::string packet = in.Bytes(in.Length());
    if (packet.size() < size_t(ZoneRing::kHeadLength)) packet.resize(size_t(ZoneRing::kHeadLength));
    for (int count = 1 + in.Byte() % 64; count > 0; --count) {
        ZoneRing::zr_PassOn(packet.data(), int(packet.size()));
    }
}

// The link steps of main-loop rounds: heartbeats and closes, the intake of
// the previous zone, one packet of each link, and the reconnects.
void Round(ZoneServer& zs, int rounds) {
    ZoneNetwork& net = TheZoneNetwork();
    for (int i = 0; i < rounds; ++i) {
        g_ServerClock.sc_Advance();
        zs.zs_disconnect();
        zs.zs_connect();
        zs.zs_LinkParse();
        zs.zs_RingParse();
        zs.zs_LinkReconnect();
        fuzznet::Pump(net.pool);
    }
}

void ResetLinks() {
    ZoneNetwork& net = TheZoneNetwork();
    for (ZoneBaseSession* s : {static_cast<ZoneBaseSession*>(&net.zoneListen),
                               static_cast<ZoneBaseSession*>(&net.zoneConnect)}) {
        s->zbs_Close();
        s->zbs_SetState(ZoneBaseSession::kIdle);
    }
    net.zoneConnect.zcs_Reset();
    WorldManagerLinks().sls_Reset();
    GameDBLinks().sls_Reset();
    GameLogLinks().sls_Reset();
}

void Begin(ZoneServer& zs, Scene& scene) {
    fuzznet::StartClock(g_clock, kStartMs);
    ClearMessageFile();
    // Whatever reached a listener after the last input ended.
    AcceptAll(scene);
    ResetAll(scene.peers);
    g_descriptors = fuzznet::OpenDescriptors();
    if (!TheZoneNetwork().clients.csm_Init(0)) fuzznet::Fail("no session pool");
    zs.zs_disconnect();
}

void End(Scene& scene) {
    ZoneNetwork& net = TheZoneNetwork();
    CloseAll(scene.previous);
    AcceptAll(scene);
    ResetAll(scene.peers);
    fuzznet::Pump(net.pool);
    AcceptedSocket entry;
    while (net.acceptor.Pop(&entry, true) == 1) ::close(entry.socket);
    ResetLinks();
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
        int& peer = scene.peers[pick];
        switch (op % 12) {
        case 0: PreviousConnects(scene, in.Byte()); break;
        case 1:
            if (previous != -1) fuzznet::Send(previous, in.Bytes(in.Length()));
            break;
        case 2:
            if (previous != -1) fuzznet::Send(previous, Framed(in, g_ringWords));
            break;
        case 3:
            if (previous != -1) op & 0x40 ? (void)::shutdown(previous, SHUT_WR) : (void)(::close(previous), previous = -1);
            break;
        case 4: Accept(scene, Listener(in.Byte() % kListeners)); break;
        case 5:
            if (peer != -1) {
                std::string drained;
                fuzznet::Receive(peer, drained);
            }
            break;
        case 6:
            if (peer != -1) fuzznet::Send(peer, in.Bytes(in.Length()));
            break;
        case 7:
            if (peer != -1) fuzznet::Send(peer, Framed(in, g_linkWords));
            break;
        case 8:
            if (peer != -1) op & 0x40 ? (void)::shutdown(peer, SHUT_WR) : (void)(Abort(peer), peer = -1);
            break;
        case 9:
            g_clock.AdvanceMs(fuzznet::StepMs(in.Byte()));
            Round(zs, 1);
            break;
        case 10: Round(zs, 1 + in.Byte() % 16); break;
        default: Request(in); break;
        }
        fuzznet::Pump(net.pool);
    }
    End(scene);
    return 0;
}
