// zone_loaddriver --build DIR [--clients N] [--rate PER_CLIENT_PER_S]
//                 [--seconds S] [--port-base P] [--bare GATHER_US]
//                 [--bare-form plain|ring]
// Generates a sample world in a fresh folder, starts the zoneserver of DIR in
// it and drives it over loopback only:
//   1. the time from the start until the first client holds its seed frame;
//   2. the server's CPU with one client, then with N idle clients;
//   3. the server's CPU while every client sends one small frame RATE times
//      a second.
// Each client passes the login gate's first step (a map login request with
// the world's digests, scrambled with its seed, as a game client sends it;
// no world manager answers it), so that its frames are taken, not refused.
// With --bare, a bare receiver (one thread: epoll, then one recv per ready
// socket, the bytes discarded, no application work; it pauses GATHER_US
// after each wait that brought events, as the server's network does) takes
// the server's place under the same client load: its CPU per frame is the
// host's kernel floor of a TCP receive with its loopback acknowledgement.
// --bare-form ring gives a wait's receives to the kernel in one io_uring
// submission, as the server does.
// Counts and times are bounded (N <= 5000, S <= 60); the server is stopped
// and the folder removed at the end.
//
// zone_loaddriver --build DIR --players N [--seconds S] [--warmup W]
//                 [--area MAP:X0,Y0,X1,Y1] [--skill-every K] [--port-base P]
// The crowd (Crowd.cpp): N generated characters (N <= 3000) logged in and
// played on one map for W + S seconds (S <= 600); reports logins a second,
// the server's CPU per 100 ms window and the bytes each player receives.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/IoRing.h"
#include "player/MapLoginPackets.h"
#include "server/ClientScramble.h"
#include "server/ProtocolCommands.h"
#include "tools/peers/ClientDataDigests.h"
#include "tools/peers/GameClient.h"
#include "tools/peers/CrowdCharacters.h"
#include "tools/peers/LoginMode.h"
#include "tools/loaddriver/LoadCommon.h"
#include "tools/loaddriver/Crowd.h"

namespace {

using namespace loaddriver;

// Waits for the 5-byte seed frame [4][2/7][seed]; false on time-out or end.
bool ReadSeed(int s, int timeoutMs, uint16_t* seed = nullptr) {
    unsigned char frame[5];
    size_t got = 0;
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got < sizeof frame) {
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
        if (left <= 0) return false;
        pollfd p{s, POLLIN, 0};
        if (poll(&p, 1, left) <= 0) continue;
        ssize_t n = recv(s, frame + got, sizeof frame - got, 0);
        if (n <= 0) return false;
        got += size_t(n);
    }
    uint16_t word = uint16_t(frame[1] | frame[2] << 8);
    if (seed != nullptr) *seed = uint16_t(frame[3] | frame[4] << 8);
    return frame[0] == 4 && word == (2 << 10 | 7);
}

// One connected client: its socket and its running scramble index.
struct LoadClient {
    int fd = -1;
    uint16_t index = 0;
};

struct Login {
    peers::ScrambleKey key;
    peers::ClientDigests digests;
    // Encodes only (never connects).
    std::unique_ptr<peers::GameClient> codec;

    bool Load(const fs::path& world) {
        std::string error;
        if (!key.Load((world / "ZoneServer" / kScrambleKeyDefaultFile).string()) ||
            !peers::ReadClientDigests((world / "9Data/Orvel").string(), &digests, &error))
            return false;
        codec = std::make_unique<peers::GameClient>(key);
        return true;
    }
    bool Send(LoadClient& c, uint16_t command, const std::string& body = {}) {
        std::string wire = codec->Encode(c.index, command, body);
        c.index = uint16_t((c.index + body.size() + 2) % peers::ScrambleKey::kSize);
        return !wire.empty() &&
               send(c.fd, wire.data(), wire.size(), MSG_DONTWAIT | MSG_NOSIGNAL) == ssize_t(wire.size());
    }
    // Connects, takes the seed and sends the map login request.
    bool Connect(int port, int index, LoadClient* out, int timeoutMs) {
        LoadClient c;
        c.fd = ConnectLoopback(port, index);
        if (c.fd < 0) return false;
        if (!ReadSeed(c.fd, timeoutMs, &c.index) ||
            !Send(c, proto::NC_MAP_LOGIN_REQ.Word(),
                  peers::MapLoginBody(1, "load" + std::to_string(index), digests))) {
            close(c.fd);
            return false;
        }
        *out = c;
        return true;
    }
};

// Drains what the server sent (heartbeats); false when the server cut it.
bool Drain(int s) {
    char sink[512];
    for (;;) {
        ssize_t n = recv(s, sink, sizeof sink, MSG_DONTWAIT);
        if (n > 0) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

// The bare receiver: accepts on the port and reads every socket until the
// process is ended. Runs in a child process of its own, so that its CPU is
// read the way the server's is.
[[noreturn]] void BareReceiver(int port, int gatherUs, bool ring) {
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 4096) != 0)
        _exit(1);
    int ep = epoll_create1(EPOLL_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = listener;
    epoll_ctl(ep, EPOLL_CTL_ADD, listener, &ev);
    epoll_event ready[64];
    char sink[8192];
    static char sinks[64][512];
    platform::IoRing uring;
    if (ring && !uring.Open(64)) _exit(3);
    for (;;) {
        int n = epoll_wait(ep, ready, 64, 1000);
        if (ring) {
            int prepared = 0;
            for (int i = 0; i < n; ++i)
                if (ready[i].data.fd != listener)
                    uring.PrepareRecv(ready[i].data.fd, sinks[prepared++], sizeof sinks[0], uint64_t(ready[i].data.fd));
            uring.SubmitAndReap([&](uint64_t fd, int32_t result) {
                if (result == 0 || (result < 0 && result != -EAGAIN && result != -EINTR)) close(int(fd));
            });
        }
        for (int i = 0; i < n; ++i) {
            int fd = ready[i].data.fd;
            if (fd == listener) {
                int s;
                while ((s = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0) {
                    epoll_event e{};
                    e.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
                    e.data.fd = s;
                    epoll_ctl(ep, EPOLL_CTL_ADD, s, &e);
                }
                continue;
            }
            if (ring) continue;
            for (;;) {
                ssize_t got = recv(fd, sink, sizeof sink, MSG_DONTWAIT);
                if (got == ssize_t(sizeof sink)) continue;
                if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) close(fd);
                break;
            }
        }
        if (n > 0 && gatherUs > 0) std::this_thread::sleep_for(std::chrono::microseconds(gatherUs));
    }
}

// The bare receiver's frame: as long as the scrambled heartbeat answer.
bool SendBare(const LoadClient& c) {
    const unsigned char frame[3] = {2, 5, 8};
    return send(c.fd, frame, sizeof frame, MSG_DONTWAIT | MSG_NOSIGNAL) == ssize_t(sizeof frame);
}

struct Options {
    fs::path build;
    int bareGatherUs = -1;  // >= 0: the bare receiver in place of the server
    bool bareRing = false;
    int clients = 1500;
    int rate = 10;
    int seconds = 10;
    int portBase = 0;
};

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; i += 2) {
        const char* a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!v) return false;
        if (!strcmp(a, "--build")) o.build = v;
        else if (!strcmp(a, "--clients")) o.clients = atoi(v);
        else if (!strcmp(a, "--rate")) o.rate = atoi(v);
        else if (!strcmp(a, "--seconds")) o.seconds = atoi(v);
        else if (!strcmp(a, "--port-base")) o.portBase = atoi(v);
        else if (!strcmp(a, "--bare")) o.bareGatherUs = std::clamp(atoi(v), 0, 10000);
        else if (!strcmp(a, "--bare-form")) o.bareRing = !strcmp(v, "ring");
        else return false;
    }
    o.clients = std::clamp(o.clients, 1, 5000);
    o.rate = std::clamp(o.rate, 1, 1000);
    o.seconds = std::clamp(o.seconds, 1, 60);
    if (o.portBase == 0) o.portBase = 30000 + int(getpid() % 1000) * 20;
    if (o.build.empty() && o.bareGatherUs < 0) return false;
    if (!o.build.empty()) o.build = fs::absolute(o.build);
    return true;
}

bool ParseCrowd(int argc, char** argv, CrowdOptions& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const char* a = argv[i];
        const char* v = argv[i + 1];
        if (!strcmp(a, "--build")) o.build = fs::absolute(v);
        else if (!strcmp(a, "--players")) o.players = atoi(v);
        else if (!strcmp(a, "--seconds")) o.seconds = atoi(v);
        else if (!strcmp(a, "--warmup")) o.warmup = atoi(v);
        else if (!strcmp(a, "--area")) o.area = v;
        else if (!strcmp(a, "--skill-every")) o.skillEvery = atoi(v);
        else if (!strcmp(a, "--port-base")) o.portBase = atoi(v);
        else return false;
    }
    if (argc % 2 != 1 || o.build.empty() || o.players < 1 || o.players > peers::kMaxCrowd) return false;
    o.seconds = std::clamp(o.seconds, 1, 600);
    o.warmup = std::clamp(o.warmup, 0, 600);
    if (o.portBase == 0) o.portBase = 30000 + int(getpid() % 1000) * 20;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (!strcmp(argv[i], "--players")) {
            CrowdOptions crowd;
            if (!ParseCrowd(argc, argv, crowd)) {
                fprintf(stderr, "usage: %s --build DIR --players N (1 to %d) [--seconds S] [--warmup W] "
                                "[--area MAP:X0,Y0,X1,Y1] [--skill-every K] [--port-base P]\n",
                        argv[0], peers::kMaxCrowd);
                return 2;
            }
            return RunCrowd(crowd);
        }
    Options o;
    if (!Parse(argc, argv, o)) {
        fprintf(stderr, "usage: %s --build DIR [--clients N] [--rate R] [--seconds S] [--port-base P] [--bare GATHER_US] [--bare-form plain|ring]\n", argv[0]);
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);

    const bool bare = o.bareGatherUs >= 0;
    Login login;
    fs::path work;
    pid_t server = -1;
    Clock::time_point started = Clock::now();
    if (bare) {
        server = fork();
        if (server < 0) return 1;
        if (server == 0) BareReceiver(o.portBase, o.bareGatherUs, o.bareRing);
    } else {
        char pattern[] = "/tmp/zone_load_XXXXXX";
        if (!mkdtemp(pattern)) return 1;
        work = pattern;
        fs::path world = work / "world";
        fs::path folder = world / "ZoneServer";
        if (Run({(o.build / "tools/worldgen/zone_worldgen").string(), "--out", world.string(), "--port-base",
                 std::to_string(o.portBase)}, work) != 0) {
            fprintf(stderr, "the world generator failed\n");
            return 1;
        }
        fs::copy_file(o.build / "zoneserver", folder / "zoneserver");
        fs::create_directories(work / "units");
        setenv("ZONE_UNIT_DIR", (work / "units").c_str(), 1);
        if (Run({(folder / "zoneserver").string()}, folder) != 254) {
            fprintf(stderr, "the installing start failed\n");
            return 1;
        }
        if (!login.Load(world)) {
            fprintf(stderr, "the world's scramble key or client data are missing\n");
            return 1;
        }
        started = Clock::now();
        if (Run({(folder / "zoneserver").string()}, folder, &server) != 0) return 1;
    }
    std::vector<LoadClient> clients;
    double seeded = -1, seedCpu = -1;
    while (Seconds(Clock::now() - started) < 30) {
        int s = ConnectLoopback(o.portBase, 0);
        LoadClient c{s, 0};
        if (s >= 0 && bare) {
            seeded = Seconds(Clock::now() - started);
            seedCpu = CpuSeconds(server);
            clients.push_back(c);
            break;
        }
        if (s >= 0 && ReadSeed(s, 2000, &c.index)) {
            seeded = Seconds(Clock::now() - started);
            seedCpu = CpuSeconds(server);
            if (login.Send(c, proto::NC_MAP_LOGIN_REQ.Word(), peers::MapLoginBody(1, "load0", login.digests)))
                clients.push_back(c);
            else
                close(s);
            break;
        }
        if (s >= 0) close(s);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    int failed = 0, sendFailures = 0;
    auto measure = [&](double seconds) {
        double before = CpuSeconds(server);
        auto t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        return (CpuSeconds(server) - before) / Seconds(Clock::now() - t0);
    };
    double idleOne = -1, idleAll = -1, loaded = -1;
    // Per thread: the idle CPU with every client, and the CPU under load.
    std::map<int, double> idleStart, idleEnd, loadStart, loadEnd;
    std::map<int, std::string> threadNames;
    double idleSeconds = 0;
    long frames = 0;
    double loadSeconds = 0;
    if (seeded >= 0) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        idleOne = measure(o.seconds);
        while (int(clients.size()) < o.clients) {
            LoadClient c;
            if (bare) c.fd = ConnectLoopback(o.portBase, int(clients.size()) + failed);
            if (bare ? c.fd < 0 : !login.Connect(o.portBase, int(clients.size()) + failed, &c, 5000)) {
                ++failed;
                if (failed > 50) break;
                continue;
            }
            clients.push_back(c);
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        idleStart = ThreadCpu(server);
        idleAll = measure(o.seconds);
        idleEnd = ThreadCpu(server);
        idleSeconds = o.seconds;

        // One small frame (the heartbeat answer 2/5, which the gate takes
        // after the login request) per client RATE times a second, spread
        // evenly over each millisecond.
        const double perSecond = double(clients.size()) * o.rate;
        loadStart = ThreadCpu(server);
        double cpuBefore = CpuSeconds(server);
        auto t0 = Clock::now();
        size_t next = 0;
        while (Seconds(Clock::now() - t0) < o.seconds) {
            long due = long(Seconds(Clock::now() - t0) * perSecond);
            for (; frames < due; ++frames) {
                LoadClient& c = clients[next];
                next = (next + 1) % clients.size();
                if (bare ? !SendBare(c) : !login.Send(c, uint16_t(2 << 10 | 5))) ++sendFailures;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        // Let the server finish what was sent before reading its clock.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        loadSeconds = Seconds(Clock::now() - t0);
        loaded = (CpuSeconds(server) - cpuBefore) / loadSeconds;
        loadEnd = ThreadCpu(server, &threadNames);
    }
    int cut = 0;
    for (const LoadClient& c : clients) cut += !Drain(c.fd);

    if (bare)
        printf("bare receiver (epoll + %s, %d us pause after a wait with events) in place of the server\n",
               o.bareRing ? "one io_uring submission of the receives" : "recv", o.bareGatherUs);
    printf("clients connected:             %zu (failed connects %d, failed sends %d, cut by the server %d)\n",
           clients.size(), failed, sendFailures, cut);
    printf("first client seeded after:     %.0f ms (server CPU until then %.0f ms)\n", seeded * 1000,
           seedCpu * 1000);
    printf("server CPU, one client:        %.2f %% of a core\n", idleOne * 100);
    printf("server CPU, %zu idle clients: %.2f %% of a core (their cost %.2f %%)\n", clients.size(), idleAll * 100,
           (idleAll - idleOne) * 100);
    printf("server CPU at %.0f frames/s:   %.2f %% of a core\n", frames / loadSeconds, loaded * 100);
    if (frames > 0)
        printf("server CPU per received frame: %.2f us\n", (loaded - idleAll) * loadSeconds / double(frames) * 1e6);

    // Each thread's share of the cost per frame (its CPU under load minus its
    // idle CPU): the network workers apart from the main loop, whose idle
    // cost is the noisier.
    if (frames > 0 && idleSeconds > 0) {
        for (const auto& [tid, end] : loadEnd) {
            if (!loadStart.count(tid) || !idleStart.count(tid) || !idleEnd.count(tid)) continue;
            double load = (end - loadStart[tid]) / loadSeconds;
            double idle = (idleEnd[tid] - idleStart[tid]) / idleSeconds;
            if (load < 0.005) continue;
            printf("  thread %d %-14s %6.2f %% of a core idle, %6.2f %% loaded, %6.2f us per frame\n", tid,
                   threadNames[tid].c_str(), idle * 100, load * 100, (load - idle) * loadSeconds / double(frames) * 1e6);
        }
    }

    for (const LoadClient& c : clients) close(c.fd);
    kill(server, SIGTERM);
    int status = 0;
    waitpid(server, &status, 0);
    std::error_code ec;
    if (!work.empty()) fs::remove_all(work, ec);
    return seeded >= 0 && cut == 0 ? 0 : 1;
}
