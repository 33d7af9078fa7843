#include "support/TestPorts.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "platform/NetSocket.h"

namespace zone_test {

namespace {

// Ports below this are left to the system's own services.
constexpr int kLowest = 10240;

// The window of ports no outgoing connection is given: below the system's
// local port range, or above it when that leaves more room.
void Window(int* first, int* end) {
    int low = 32768, high = 60999;
    if (FILE* f = fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        if (fscanf(f, "%d %d", &low, &high) != 2) low = 32768, high = 60999;
        fclose(f);
    }
    if (low - kLowest >= 65535 - high) {
        *first = kLowest;
        *end = std::max(low, kLowest + 1024);
    } else {
        *first = high + 1;
        *end = 65536;
    }
}

bool Bindable(const char* host, int port) {
    namespace net = platform::net;
    net::SocketAddress a;
    if (!net::MakeAddress(host, uint16_t(port), &a)) return false;
    const int s = net::CreateTcpSocket();
    const bool bound = s != -1 && net::SetReuseAddress(s) && net::Bind(s, a);
    if (s != -1) net::Close(s);
    return bound;
}

// Holds are record locks on one byte per port of a file every test process
// opens: the system drops them when the holder ends, however it ends. A
// process's own locks never conflict with each other, so it also keeps the
// set it holds.
class Holds {
public:
    static Holds& Get() {
        static Holds* holds = new Holds; // never closed: a close drops every lock
        return *holds;
    }

    bool Take(int port) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (fd_ < 0 || held_.count(port)) return false;
        if (!Lock(port, F_WRLCK)) return false;
        held_.insert(port);
        return true;
    }
    void Give(int port) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (held_.erase(port)) Lock(port, F_UNLCK);
    }
    void GiveAll() {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int port : held_) Lock(port, F_UNLCK);
        held_.clear();
    }

private:
    Holds() {
        const char* tmp = getenv("TMPDIR");
        const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/zone-test-ports." +
                                 std::to_string(getuid()) + ".lock";
        fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    }
    bool Lock(int port, short type) {
        struct flock l {};
        l.l_type = type;
        l.l_whence = SEEK_SET;
        l.l_start = port;
        l.l_len = 1;
        return fcntl(fd_, F_SETLK, &l) == 0;
    }

    std::mutex mutex_;
    std::set<int> held_;
    int fd_ = -1;
};

// The holds end with the test that took them: by then its servers are gone.
class GiveBackAtTestEnd : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { Holds::Get().GiveAll(); }
};

void WatchTestEnds() {
    static std::once_flag once;
    std::call_once(once, [] { ::testing::UnitTest::GetInstance()->listeners().Append(new GiveBackAtTestEnd); });
}

// Where a process starts looking, spread by pid and time.
int Start(int span) {
    const auto now = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    return int((uint64_t(getpid()) * 7919u + now / 1000u) % uint64_t(span));
}

} // namespace

int ReservePortBlock(int count) {
    WatchTestEnds();
    int first = 0, end = 0;
    Window(&first, &end);
    const int span = end - first - count;
    if (span <= 0) return 0;
    const int start = Start(span);
    for (int k = 0; k < span; ++k) {
        const int base = first + (start + k) % span;
        int taken = 0;
        while (taken < count && Holds::Get().Take(base + taken)) ++taken;
        bool free = taken == count;
        for (int i = 0; free && i < count; ++i) free = Bindable("127.0.0.1", base + i);
        if (free) return base;
        for (int i = 0; i < taken; ++i) Holds::Get().Give(base + i);
    }
    return 0;
}

uint16_t ReservePort(const char* host) {
    WatchTestEnds();
    int first = 0, end = 0;
    Window(&first, &end);
    const int span = end - first;
    const int start = Start(span);
    for (int k = 0; k < span; ++k) {
        const int port = first + (start + k) % span;
        if (!Holds::Get().Take(port)) continue;
        if (Bindable(host, port)) return uint16_t(port);
        Holds::Get().Give(port);
    }
    return 0;
}

} // namespace zone_test
