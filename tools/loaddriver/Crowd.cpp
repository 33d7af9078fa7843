// The crowd: a fresh sample world, its local world holding N generated
// characters (zone_localworld --characters), the zoneserver, and N clients
// that log those characters in over loopback as a game client does and
// play them: walk between random points, target a monster in sight, walk up
// to it and swing at it, cast one of their skills now and then. One thread
// drives them all (epoll); frames are read only as far as playing needs.
//
// Reported: logins a second; the server's CPU per 100 ms window (all its
// threads, and its main thread alone), median and p99; the bytes each
// player receives a second; what the players did and were refused.
#include "tools/loaddriver/Crowd.h"

#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <unordered_map>

#include "server/ClientScramble.h"
#include "tools/loaddriver/LoadCommon.h"
#include "tools/peers/ClientDataDigests.h"
#include "tools/peers/CrowdCharacters.h"
#include "tools/peers/GameClient.h"
#include "tools/peers/LocalWorld.h"
#include "tools/peers/LoginMode.h"
#include "world/BriefRecords.h"

namespace loaddriver {

namespace {

// Raised by SIGINT, SIGTERM or SIGHUP: the driver stops its children and
// removes its folder instead of leaving a zone running.
volatile sig_atomic_t g_stopAsked = 0;
// Only sets the flag, since little else is allowed inside a signal handler. LogIn and PlayFor test
// it on each pass of their loops, and RunCrowdOnce tests it between its stages.
void AskStop(int) { g_stopAsked = 1; }

// The department sits above the low ten bits and the command within them: Cmd(8, 23) is 8 * 1024 +
// 23 = 8215. A command number above 1023 would spill into the department.
constexpr uint16_t Cmd(unsigned dept, unsigned cmd) { return uint16_t(dept << 10 | cmd); }
// Little-endian whatever the host's order. The bytes pass through uint8_t because a plain char may
// be negative and would smear its sign over the high byte. The caller checks that the bytes are
// there.
uint16_t Get16(const char* p) { return uint16_t(uint8_t(p[0]) | uint8_t(p[1]) << 8); }
uint32_t Get32(const char* p) { return Get16(p) | uint32_t(Get16(p + 2)) << 16; }
std::string Le16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
// Goes through uint32_t so that a negative coordinate is split by its bits: -2 becomes FE FF FF
// FF.
std::string Le32(int32_t v) { return Le16(uint16_t(uint32_t(v))) + Le16(uint16_t(uint32_t(v) >> 16)); }

// Nanoseconds a process's threads (or one thread) spent on a CPU, from
// schedstat; -1 when it cannot be read.
int64_t RunNs(const fs::path& schedstat) {
    // Takes the first number in the file. A file that cannot be opened or parsed fails the
    // extraction and gives -1, which ThreadRunNs uses to leave the thread out.
    std::ifstream in(schedstat);
    long long ns = -1;
    return in >> ns ? ns : -1;
}
// The run time of each thread of a process, by thread id.
std::map<int, int64_t> ThreadRunNs(pid_t pid) {
    // Threads come and go while the folder is listed, so one whose file is already unreadable is
    // skipped. With the error code, a process that is gone gives an empty map instead of an
    // exception when the folder is opened.
    std::map<int, int64_t> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec))
        if (const int64_t ns = RunNs(e.path() / "schedstat"); ns >= 0) out[atoi(e.path().filename().c_str())] = ns;
    return out;
}
int64_t Sum(const std::map<int, int64_t>& threads) {
    int64_t sum = 0;
    for (const auto& [tid, ns] : threads) sum += ns;
    return sum;
}

// Nearest rank on a sorted copy, without interpolation: for 100 values and p = 0.99 the index is
// 0.99 * 99 + 0.5 = 98.51, cut to 98, the second largest. An empty set gives 0, so a run without
// samples still prints.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

struct Point {
    int32_t x = 0, y = 0;
};
double Distance(Point a, Point b) { return std::hypot(double(a.x - b.x), double(a.y - b.y)); }

// One client connection and what it knows of the game. It goes from Waiting to Seeding (connected,
// no scramble seed yet), Answering (login sent) and Playing; a lost login returns it to Waiting
// or, once its tries are used up, to Gone. A lost player goes to Gone for good.
struct Bot {
    enum class State { Waiting, Seeding, Answering, Playing, Gone };
    int index = 0;
    int fd = -1;
    State state = State::Waiting;
    // This connection's position in the shared scramble key: set by the server's seed frame and
    // moved on by every Send.
    uint16_t scramble = 0;
    // Bytes received but not yet consumed as whole frames; the tail of a split frame waits here
    // for the next read.
    std::string in;
    // 0xFFFF means no handle here, and no target in the field below.
    uint16_t handle = 0xFFFF;
    Point from, to;
    uint16_t speed = 0, walkSpeed = 0;
    // The field next is the earliest time to act: the retry time while Waiting, the next decision
    // while Playing.
    Clock::time_point moveStart{}, next{};
    std::unordered_map<uint16_t, Point> mobs;
    std::vector<uint16_t> ignored;  // swung at without a hit: an NPC, most likely
    bool hitSinceAttack = false;
    uint16_t target = 0xFFFF;
    bool attacking = false, battle = false;
    int attempts = 0;
    std::vector<uint16_t> skills;

    // Estimates where the bot is on its current leg, as the server does not report each step.
    // Speed is in units a second: on a leg from (0, 0) to (80, 0) at speed 60, half a second gives
    // 30 units and so (30, 0). A standing bot, a leg of no length and a finished leg all give the
    // end point, which also avoids a division by zero.
    Point Position(Clock::time_point now) const {
        if (speed == 0) return to;
        const double length = Distance(from, to), walked = Seconds(now - moveStart) * speed;
        if (length <= 0 || walked >= length) return to;
        return {from.x + int32_t((to.x - from.x) * walked / length), from.y + int32_t((to.y - from.y) * walked / length)};
    }
};

// Running totals over all bots, never reset; a rate for a period is the difference between two
// copies.
struct Counts {
    long logins = 0, loginRetries = 0, cut = 0, walks = 0, refusedMoves = 0, attacks = 0, hits = 0, kills = 0,
         skills = 0, sendFailures = 0, badFrames = 0;
    uint64_t bytes = 0;
};

class Crowd {
public:
    // The options and digests are kept by reference and must outlive the crowd, while the store is
    // read only here. The fixed seed starts the random sequence the same way in every run, though
    // timing still changes who draws which number.
    Crowd(const CrowdOptions& o, const peers::CrowdArea& area, const peers::CharacterStore& store,
          const peers::ScrambleKey& key, const peers::ClientDigests& digests)
        : o_(o), area_(area), codec_(key), digests_(digests), random_(12345) {
        bots_.resize(size_t(o.players));
        for (int i = 0; i < o.players; ++i) {
            bots_[size_t(i)].index = i;
            // Bot 0 plays the first crowd name, as names count from 1. A character missing from
            // the store leaves the skill list empty, and such a bot only swings.
            if (const peers::StoredCharacter* c = store.FindByID(peers::CrowdName(i + 1)))
                for (const peers::StoredSkill& s : c->skills) bots_[size_t(i)].skills.push_back(s.id);
        }
        epoll_ = epoll_create1(EPOLL_CLOEXEC);
    }
    ~Crowd() {
        for (Bot& b : bots_)
            if (b.fd >= 0) close(b.fd);
        close(epoll_);
    }

    // Logs every bot in, at most `inFlight` at once; false when the time
    // ran out first or a stop was asked. Bots already in play keep playing
    // meanwhile. `progress` is called at every hundredth login.
    template <class Progress>
    bool LogIn(int port, int inFlight, double limitSeconds, Progress progress) {
        // The one loop both starts logins and serves the bots already in: each pass reports
        // progress, counts the open logins, fills the free places, then reads frames and lets the
        // players act.
        port_ = port;
        const auto start = Clock::now();
        size_t nextBot = 0;
        long told = 0;
        for (;;) {
            if (g_stopAsked) return false;
            // Compares hundreds, not exact multiples, because several logins can finish in one
            // pass: going from 198 to 203 still reports, with 203. The second half reports the
            // final total once, even when it is no multiple of 100.
            if (counts_.logins / 100 > told / 100 || (counts_.logins == long(bots_.size()) && told != counts_.logins))
                progress(counts_.logins, Seconds(Clock::now() - start)), told = counts_.logins;
            const auto now = Clock::now();
            int pending = 0;
            for (const Bot& b : bots_) pending += b.state == Bot::State::Seeding || b.state == Bot::State::Answering;
            // Retries whose wait is over get free places before bots that never connected. The
            // test on attempts tells the two apart, since both are Waiting; without it a new bot
            // would be started here and again through nextBot.
            for (Bot& b : bots_) {
                if (pending >= inFlight) break;
                if (b.state == Bot::State::Waiting && b.attempts > 0 && now >= b.next) Connect(b), ++pending;
            }
            while (pending < inFlight && nextBot < bots_.size()) Connect(bots_[nextBot++]), ++pending;
            // A bot logs in at most once, as a player who is cut goes to Gone, so this total
            // reaches the crowd's size exactly when everyone has been in, even if some were cut
            // since.
            if (counts_.logins == long(bots_.size())) return true;
            // Once every bot has been started and each is either playing or given up, the missing
            // logins can no longer arrive, so waiting for the time limit would be pointless.
            const bool trying = nextBot < bots_.size() || std::any_of(bots_.begin(), bots_.end(), [](const Bot& b) {
                                    return b.state != Bot::State::Playing && b.state != Bot::State::Gone;
                                });
            if (!trying) return false;
            if (Seconds(now - start) > limitSeconds) return false;
            Pump(5);
            Play(Clock::now());
        }
    }
    // Plays for the seconds; sample runs every 100 ms.
    template <class Sample>
    void PlayFor(double seconds, Sample sample) {
        const auto start = Clock::now();
        auto nextSample = start + std::chrono::milliseconds(100);
        while (!g_stopAsked && Clock::now() - start < std::chrono::duration<double>(seconds)) {
            // Waits for traffic no longer than until the next sample is due. The floor of 1 ms
            // matters when a sample is late: a negative timeout would make epoll_wait block until
            // something arrives.
            Pump(std::max(1, int(std::chrono::duration_cast<std::chrono::milliseconds>(nextSample - Clock::now()).count())));
            const auto now = Clock::now();
            Play(now);
            if (now >= nextSample) {
                sample();
                // Moves on from the planned time, not from now, so a late pass does not shift the
                // later samples; the window after a late sample is shorter instead.
                nextSample += std::chrono::milliseconds(100);
            }
        }
    }
    Counts& Totals() { return counts_; }
    double MonstersInSight() const {
        double sum = 0;
        int n = 0;
        for (const Bot& b : bots_)
            if (b.state == Bot::State::Playing) sum += double(b.mobs.size()), ++n;
        return n ? sum / n : 0;
    }
    int Playing() const {
        int n = 0;
        for (const Bot& b : bots_) n += b.state == Bot::State::Playing;
        return n;
    }

private:
    void Connect(Bot& b) {
        ++b.attempts;
        b.in.clear();
        // Set before the connection is tried, so that a failure goes through Drop as a lost login
        // and is tried again.
        b.state = Bot::State::Seeding;
        b.fd = ConnectLoopback(port_, b.index);
        if (b.fd < 0) return Drop(b);
        fcntl(b.fd, F_SETFL, fcntl(b.fd, F_GETFL) | O_NONBLOCK);
        epoll_event e{};
        e.events = EPOLLIN | EPOLLRDHUP;
        // Stores the index, which Pump uses to find the bot again when its socket is ready.
        e.data.u32 = uint32_t(b.index);
        epoll_ctl(epoll_, EPOLL_CTL_ADD, b.fd, &e);
    }
    // The connection is gone: a login not yet through is tried again (five
    // times at most), a player in play counts as cut.
    void Drop(Bot& b) {
        // Closing the socket also takes it out of the epoll set, so there is no separate removal.
        if (b.fd >= 0) close(b.fd);
        b.fd = -1;
        if (b.state == Bot::State::Playing) {
            ++counts_.cut;
            b.state = Bot::State::Gone;
            return;
        }
        // The attempt was counted in Connect: after failures one to four the bot waits a second
        // and tries again, and the fifth makes it Gone.
        b.state = b.attempts < 5 ? Bot::State::Waiting : Bot::State::Gone;
        if (b.state == Bot::State::Waiting) ++counts_.loginRetries;
        b.next = Clock::now() + std::chrono::seconds(1);
    }
    // The position in the key moves by the body plus the two command bytes, wrapping at the key's
    // size: a walk with 16 bytes of coordinates moves it by 18. Messages must therefore be encoded
    // in the order they are sent. Nothing is resent; a short or refused send is only counted.
    void Send(Bot& b, uint16_t command, const std::string& body = {}) {
        const std::string wire = codec_.Encode(b.scramble, command, body);
        b.scramble = uint16_t((b.scramble + body.size() + 2) % peers::ScrambleKey::kSize);
        if (wire.empty() || send(b.fd, wire.data(), wire.size(), MSG_DONTWAIT | MSG_NOSIGNAL) != ssize_t(wire.size()))
            ++counts_.sendFailures;
    }

    void Pump(int timeoutMs) {
        epoll_event ready[256];
        // A signal makes this return -1 and the loop below then does nothing, which brings the
        // caller back quickly to its stop test.
        const int n = epoll_wait(epoll_, ready, 256, timeoutMs);
        for (int i = 0; i < n; ++i) {
            Bot& b = bots_[ready[i].data.u32];
            if (b.fd < 0) continue;
            char chunk[65536];
            for (;;) {
                const ssize_t got = recv(b.fd, chunk, sizeof chunk, MSG_DONTWAIT);
                if (got > 0) {
                    counts_.bytes += uint64_t(got);
                    b.in.append(chunk, size_t(got));
                    // A full buffer suggests that more is waiting, so it reads again; a short read
                    // ends the turn. The events are level-triggered, so anything arriving after
                    // that is reported by the next wait.
                    if (got == ssize_t(sizeof chunk)) continue;
                    break;
                }
                if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
                if (got < 0 && errno == EINTR) continue;
                // Reached at the end of the stream or on a real error. Whole frames that came
                // before the close are handled first, so their effects are still counted.
                Frames(b);
                Drop(b);
                break;
            }
            if (b.fd >= 0) Frames(b);
        }
    }
    // Every whole frame the bot holds.
    void Frames(Bot& b) {
        size_t at = 0;
        while (b.fd >= 0 && at < b.in.size()) {
            // A non-zero first byte is itself the length; a zero byte means that the length
            // follows in two bytes. The length covers the command and the body but not this
            // header: 05 is followed by two command bytes and three body bytes, six in all.
            const size_t header = b.in[at] != 0 ? 1 : 3;
            if (b.in.size() - at < header) break;
            const size_t n = header == 1 ? uint8_t(b.in[at]) : Get16(b.in.data() + at + 1);
            // A length below 2 has no room for a command, so the place where the next frame starts
            // cannot be relied on, and the connection is given up.
            if (n < 2) {
                ++counts_.badFrames;
                Drop(b);
                return;
            }
            if (b.in.size() - at < header + n) break;
            const char* p = b.in.data() + at + header;
            OnFrame(b, Get16(p), p + 2, n - 2);
            at += header + n;
        }
        // Removes the consumed frames in one go after the loop, which avoids moving the buffer for
        // each frame and keeps the body pointer given to OnFrame valid.
        b.in.erase(0, at);
    }
    // Handles one frame according to the bot's state: before play only the expected login answers
    // count and the rest is ignored. Each case checks the size before it reads, so a short frame
    // is dropped without effect.
    void OnFrame(Bot& b, uint16_t command, const char* body, size_t size) {
        namespace R = BriefRecord;
        const auto now = Clock::now();
        switch (b.state) {
        case Bot::State::Seeding:
            if (command != Cmd(2, 7) || size < 2) return;
            b.scramble = Get16(body);
            Send(b, Cmd(6, 1), peers::MapLoginBody(uint16_t(b.index + 1), peers::CrowdName(b.index + 1), digests_));
            b.state = Bot::State::Answering;
            return;
        case Bot::State::Answering:
            if (command == Cmd(6, 4)) return Drop(b);
            // 242 is the end of the last field read here, the y coordinate at offset 238 with its
            // four bytes.
            if (command != Cmd(6, 2) || size < 242) return;
            b.handle = Get16(body);
            b.from = b.to = {int32_t(Get32(body + 234)), int32_t(Get32(body + 238))};
            b.speed = 0;
            Send(b, Cmd(6, 3));
            b.state = Bot::State::Playing;
            // The first decision falls 500 to 2499 ms from now, which spreads out players who came
            // in together.
            b.next = now + std::chrono::milliseconds(500 + random_() % 2000);
            ++counts_.logins;
            return;
        case Bot::State::Playing: break;
        default: return;
        }
        // Adds or moves a monster, except one this bot has given up on; otherwise the next
        // sighting would put it back and the bot would choose it again.
        auto mob = [&](const char* r) {
            if (std::find(b.ignored.begin(), b.ignored.end(), Get16(r + R::Mob::kHandle)) != b.ignored.end()) return;
            b.mobs[Get16(r + R::Mob::kHandle)] = {int32_t(Get32(r + R::Mob::kX)), int32_t(Get32(r + R::Mob::kY))};
        };
        auto gone = [&](uint16_t handle) {
            b.mobs.erase(handle);
            if (b.target == handle) b.target = 0xFFFF, b.attacking = false;
        };
        switch (command) {
        case Cmd(8, 62):
            if (size >= 4) b.walkSpeed = Get16(body);
            break;
        case Cmd(7, 8):
            if (size >= size_t(R::Mob::kSize)) mob(body);
            break;
        case Cmd(7, 9):
            if (size >= 1)
                for (size_t i = 0, n = uint8_t(body[0]); i < n && 1 + (i + 1) * R::Mob::kSize <= size; ++i)
                    mob(body + 1 + i * R::Mob::kSize);
            break;
        case Cmd(7, 14):
            if (size >= 2) gone(Get16(body));
            break;
        case Cmd(8, 24): case Cmd(8, 26):
            if (size < 20) break;
            // The bot's own movement replaces the leg it had assumed. For others only known
            // monsters are updated, and they are placed at the end of their move, so distances are
            // measured to where they are heading.
            if (Get16(body) == b.handle) {
                b.from = {int32_t(Get32(body + 2)), int32_t(Get32(body + 6))};
                b.to = {int32_t(Get32(body + 10)), int32_t(Get32(body + 14))};
                b.speed = Get16(body + 18), b.moveStart = now;
            } else if (auto it = b.mobs.find(Get16(body)); it != b.mobs.end()) {
                it->second = {int32_t(Get32(body + 10)), int32_t(Get32(body + 14))};
            }
            break;
        case Cmd(8, 27): case Cmd(8, 74):
            if (size < 8) break;
            // The server's position overrides the predicted one and the bot stands still there;
            // without this, later walks would start from a place the server does not agree with.
            b.from = b.to = {int32_t(Get32(body)), int32_t(Get32(body + 4))};
            b.speed = 0;
            ++counts_.refusedMoves;
            break;
        case Cmd(9, 61):
            if (size < 2 || Get16(body) != b.handle) break;
            // An attack that ends without a single hit marks its target as not worth trying again,
            // for as long as this bot plays. With a hit the target is kept and the next decision
            // attacks it afresh.
            if (b.attacking && !b.hitSinceAttack && b.target != 0xFFFF) {
                b.ignored.push_back(b.target);
                b.mobs.erase(b.target);
                b.target = 0xFFFF;
            }
            b.attacking = false;
            break;
        case Cmd(9, 72):
            if (size < 12) break;
            if (Get16(body) == b.handle) ++counts_.hits, b.hitSinceAttack = true;
            // A zero at offset 8 removes the target from this bot's view whoever struck it, but
            // only the bot's own blow counts as a kill.
            if (Get32(body + 8) == 0) {
                if (Get16(body) == b.handle) ++counts_.kills;
                gone(Get16(body + 2));
            }
            break;
        case Cmd(9, 82):
            if (size < 5) break;
            // The records are 14 bytes each and start at offset 5. Bit 0 of a record's fourth byte
            // removes that handle; kills made this way are not added to the kill count.
            for (size_t i = 0, n = uint8_t(body[4]); i < n && 5 + (i + 1) * 14 <= size; ++i)
                if (uint8_t(body[5 + i * 14 + 3]) & 0x01) gone(Get16(body + 5 + i * 14));
            break;
        default: break;
        }
    }

    // Legs of at most 80 units (the sample world walks 10 a second): the
    // player decides again at the end of each.
    void WalkTo(Bot& b, Point to, Clock::time_point now) {
        // Starts from the estimated position, so a walk begun in the middle of a leg continues
        // from there. A far goal is pulled in along the line: from (0, 0) towards (300, 400), 500
        // away, the leg ends at (48, 64).
        const Point at = b.Position(now);
        if (const double d = Distance(at, to); d > 80) {
            to.x = at.x + int32_t((to.x - at.x) * 80 / d);
            to.y = at.y + int32_t((to.y - at.y) * 80 / d);
        }
        // Clamped after the shortening, so no leg ends outside the crowd's area, whether the goal
        // was random or a monster.
        to.x = std::clamp<int32_t>(to.x, int32_t(area_.x0), int32_t(area_.x1));
        to.y = std::clamp<int32_t>(to.y, int32_t(area_.y0), int32_t(area_.y1));
        if (at.x == to.x && at.y == to.y) return;
        Send(b, Cmd(8, 23), Le32(at.x) + Le32(at.y) + Le32(to.x) + Le32(to.y));
        ++counts_.walks;
        // The leg counts as under way at once, without waiting for the server, and 60 stands in
        // until a walk speed has been received.
        b.from = at, b.to = to, b.moveStart = now, b.speed = b.walkSpeed ? b.walkSpeed : 60;
        b.attacking = false;
        // Due again 100 ms after the expected arrival: 80 units at speed 60 take 1333 ms, so the
        // next decision comes after 1433 ms.
        b.next = now + std::chrono::milliseconds(int64_t(Distance(at, to) * 1000 / b.speed) + 100);
    }
    // Each bot whose time has come: swing at its target when beside it,
    // else walk up to it, else pick the nearest monster in sight, else
    // wander.
    void Play(Clock::time_point now) {
        for (Bot& b : bots_) {
            if (b.state != Bot::State::Playing || now < b.next) continue;
            const Point at = b.Position(now);
            if (b.target == 0xFFFF) {
                // Monsters 600 units away or more are not picked; as best shrinks with each find,
                // the nearest one remains.
                double best = 600;
                for (const auto& [h, p] : b.mobs)
                    if (double d = Distance(at, p); d < best) best = d, b.target = h;
            }
            auto it = b.mobs.find(b.target);
            // Covers both having no target and having one that has left sight since it was chosen.
            if (it == b.mobs.end()) {
                b.target = 0xFFFF;
                // Each axis gets -80 to 80. A diagonal can be longer than 80 and is then shortened
                // by WalkTo. The pause added below comes on top of the walking time.
                const int32_t dx = int32_t(random_() % 161) - 80, dy = int32_t(random_() % 161) - 80;
                WalkTo(b, {at.x + dx, at.y + dy}, now);
                b.next += std::chrono::milliseconds(500 + random_() % 1500);
                continue;
            }
            const double d = Distance(at, it->second);
            if (d > 60) {
                // Aims 30 units short of the monster on the bot's own side: from (0, 0) to one at
                // (300, 0), keep is 0.1 and the goal (270, 0), reached in several legs because
                // WalkTo shortens each.
                const double keep = 30 / std::max(d, 1.0);
                WalkTo(b, {it->second.x + int32_t((at.x - it->second.x) * keep), it->second.y + int32_t((at.y - it->second.y) * keep)},
                       now);
                continue;
            }
            if (!b.attacking) {
                // The battle stance is sent once per bot, before its first attack, and is not
                // asked for again.
                if (!b.battle) Send(b, Cmd(8, 8), std::string(1, char(2)));
                b.battle = true;
                Send(b, Cmd(9, 1), Le16(b.target));
                Send(b, Cmd(9, 43));
                b.attacking = true;
                b.hitSinceAttack = false;
                ++counts_.attacks;
            } else if (!b.skills.empty() && o_.skillEvery > 0 && random_() % uint32_t(o_.skillEvery) == 0) {
                Send(b, Cmd(9, 64), Le16(b.skills[random_() % b.skills.size()]) + Le16(b.target));
                ++counts_.skills;
            }
            b.next = now + std::chrono::milliseconds(1000 + random_() % 1000);
        }
    }

    const CrowdOptions& o_;
    peers::CrowdArea area_;
    peers::GameClient codec_;  // encodes only
    const peers::ClientDigests& digests_;
    std::vector<Bot> bots_;
    Counts counts_;
    std::mt19937 random_;
    int epoll_ = -1;
    int port_ = 0;
};

// What a run started, for its end however it ends.
struct Started {
    pid_t local = -1, server = -1;
    fs::path work;
    int Finish(int status) {
        // The zone goes before the local world, and each is waited for, so that neither still runs
        // in the folder when it is removed.
        for (pid_t p : {server, local}) {
            // An unset id must not reach kill, where -1 addresses every process the caller may
            // signal.
            if (p <= 0) continue;
            kill(p, SIGTERM);
            waitpid(p, nullptr, 0);
        }
        // Forgetting the ids and the folder makes a second call harmless: RunCrowdOnce finishes on
        // most of its exits and RunCrowd then calls this again.
        server = local = -1;
        std::error_code ec;
        if (!work.empty()) fs::remove_all(work, ec);
        work.clear();
        return status;
    }
};

int RunCrowdOnce(const CrowdOptions& o, Started& run);

} // namespace

int RunCrowd(const CrowdOptions& o) {
    // Declared outside the try block so that the handler can still see what was started before the
    // exception.
    Started started;
    try {
        return started.Finish(RunCrowdOnce(o, started));
    } catch (const std::exception& e) {
        // An abort would end the run without a word and leave the zone running.
        fprintf(stderr, "the crowd run failed: %s\n", e.what());
        return started.Finish(1);
    }
}

namespace {

// Builds the world, starts both processes, logs the crowd in, warms up, measures and prints.
// Returns 2 for a bad area, 0 when every player got in and none was cut, and 1 otherwise.
int RunCrowdOnce(const CrowdOptions& o, Started& run) {
    peers::CrowdArea area;
    if (!peers::ParseCrowdArea(o.area, &area)) {
        fprintf(stderr, "a bad crowd area: %s\n", o.area.c_str());
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    // Line by line: a run cut short still shows how far it came.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    struct sigaction stop {};
    stop.sa_handler = AskStop;
    stop.sa_flags = SA_RESTART;  // a child being waited for is still waited for
    sigemptyset(&stop.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &stop, nullptr);
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    // Each player holds a socket of its own, so the soft limit on open files is raised as far as
    // the hard limit allows.
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    auto load = [] {
        std::ifstream in("/proc/loadavg");
        std::string a, b, c;
        in >> a >> b >> c;
        return a + " " + b + " " + c;
    };
    printf("load average at the start: %s\n", load().c_str());

    char pattern[] = "/tmp/zone_crowd_XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const fs::path work = pattern, world = work / "world", folder = world / "ZoneServer";
    run.work = work;
    pid_t& local = run.local;
    pid_t& server = run.server;
    auto finish = [&](int status) { return run.Finish(status); };
    if (Run({(o.build / "tools/worldgen/zone_worldgen").string(), "--out", world.string(), "--port-base",
             std::to_string(o.portBase), "--wide-field-at-once"}, work) != 0) {
        fprintf(stderr, "the world generator failed\n");
        return finish(1);
    }
    // A missing server (a build relinking it) is reported, not thrown.
    std::error_code copied;
    fs::copy_file(o.build / "zoneserver", folder / "zoneserver", copied);
    // The folder is fresh, so a false result, which can also mean that the directory already
    // existed, counts as a failure here.
    if (copied || !fs::create_directories(work / "units", copied)) {
        fprintf(stderr, "cannot install the zoneserver of %s: %s\n", o.build.c_str(), copied.message().c_str());
        return finish(1);
    }
    // Set in this process so that the children started from here on inherit it.
    setenv("ZONE_UNIT_DIR", (work / "units").c_str(), 1);
    // This first start is expected to end by itself with 254; the start that serves the players
    // comes later and must give 0.
    if (Run({(folder / "zoneserver").string()}, folder) != 254) {
        fprintf(stderr, "the installing start failed\n");
        return finish(1);
    }
    peers::ScrambleKey key;
    peers::ClientDigests digests;
    peers::CharacterStore store;
    std::string error;
    uint16_t port = 0;
    std::string host;
    // Stops at the first step that fails. AddCrowd gives this process's store the same number of
    // characters and the same area that are passed to the local world below, so both must be built
    // from the same options.
    if (!key.Load((folder / kScrambleKeyDefaultFile).string()) ||
        !peers::ReadClientDigests((world / "9Data/Orvel").string(), &digests, &error) ||
        !store.Load(peers::CharacterStore::PathIn(world.string()), &error) ||
        !peers::AddCrowd(store, o.players, area, &error) || !peers::ZoneClientPortOf(world.string(), &port, &host, &error)) {
        fprintf(stderr, "the world cannot be read: %s\n", error.c_str());
        return finish(1);
    }
    // The zone is started only if the local world came up. The ids go straight into run, so even a
    // failure between the two starts is cleaned up.
    if (Run({(o.build / "tools/peers/zone_localworld").string(), world.string(), "--quiet", "--characters",
             std::to_string(o.players), "--crowd-area", o.area}, work, &local) != 0 ||
        Run({(folder / "zoneserver").string()}, folder, &server) != 0) {
        fprintf(stderr, "cannot start the local world or the zone\n");
        return finish(1);
    }
    // The zone takes clients once it listens; logins wait on its world
    // manager links, and a refused one is tried again.
    const auto started = Clock::now();
    bool listening = false;
    while (!listening && Seconds(Clock::now() - started) < 60) {
        int s = ConnectLoopback(port, o.players + 1);
        listening = s >= 0;
        if (s >= 0) close(s);
        else std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!listening) {
        fprintf(stderr, "the zone did not listen on %u\n", port);
        return finish(1);
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    if (g_stopAsked) {
        fprintf(stderr, "stopped by a signal\n");
        return finish(1);
    }

    Crowd crowd(o, area, store, key, digests);
    const auto loginStart = Clock::now();
    const int64_t loginCpuBefore = Sum(ThreadRunNs(server));
    double lastSeconds = 0;
    long lastLogins = 0;
    std::map<int, int64_t> lastThreads = ThreadRunNs(server);
    // The round's thread is the busiest; on a loaded host it runs less than
    // the wall clock, so logins are also counted per second of its CPU.
    const bool allIn = crowd.LogIn(port, 64, 1800, [&](long logins, double seconds) {
        const std::map<int, int64_t> threads = ThreadRunNs(server);
        int64_t round = 0;
        // Only threads present in both readings are compared; a new one has no earlier value to
        // subtract.
        for (const auto& [tid, ns] : threads)
            if (auto before = lastThreads.find(tid); before != lastThreads.end()) round = std::max(round, ns - before->second);
        // The floors here and below keep two reports in quick succession from dividing by zero.
        const double wall = std::max(seconds - lastSeconds, 1e-3), n = double(logins - lastLogins);
        printf("  %5ld in after %6.1f s: %5.1f logins a second since %ld (server CPU %.0f %% of a core; "
               "%.1f logins a second of the round's thread)\n",
               logins, seconds, n / wall, lastLogins, double(Sum(threads) - Sum(lastThreads)) / 1e7 / wall,
               n / std::max(double(round) / 1e9, 1e-3));
        lastSeconds = seconds, lastLogins = logins, lastThreads = threads;
    });
    const double loginSeconds = Seconds(Clock::now() - loginStart);
    const double loginCpu = double(Sum(ThreadRunNs(server)) - loginCpuBefore) / 1e9;
    const long logins = crowd.Totals().logins;
    printf("players logged in:    %ld of %d in %.1f s: %.1f logins a second (server CPU %.1f s, %ld retried)\n",
           logins, o.players, loginSeconds, double(logins) / loginSeconds, loginCpu, crowd.Totals().loginRetries);
    if (!allIn) fprintf(stderr, "not every player got in within the time\n");
    if (g_stopAsked) {
        fprintf(stderr, "stopped by a signal\n");
        return finish(1);
    }

    crowd.PlayFor(o.warmup, [] {});
    // A copy, because Totals returns the live counters, which go on growing during the
    // measurement.
    const Counts before = crowd.Totals();
    // Each thread's run time at every 100 ms; the round's thread is the
    // busiest one.
    std::vector<std::map<int, int64_t>> samples{ThreadRunNs(server)};
    const auto measureStart = Clock::now();
    crowd.PlayFor(o.seconds, [&] { samples.push_back(ThreadRunNs(server)); });
    std::map<int, int64_t> spent;
    for (const auto& [tid, ns] : samples.back())
        if (samples.front().count(tid)) spent[tid] = ns - samples.front().at(tid);
    // Zero means none chosen yet, as no thread has that id. The thread is picked by its time over
    // the whole measurement, so every window below looks at the same one.
    int busiest = 0;
    for (const auto& [tid, ns] : spent)
        if (busiest == 0 || ns > spent[busiest]) busiest = tid;
    std::map<int, std::string> names;
    ThreadCpu(server, &names);
    std::vector<double> all, main;
    for (size_t i = 1; i < samples.size(); ++i) {
        // The difference is in nanoseconds, so 1e6 makes it milliseconds. In a 100 ms window that
        // number is also the percentage of a core: 37 ms is 37 %, which is why the report prints
        // the same figures under both units.
        all.push_back(double(Sum(samples[i]) - Sum(samples[i - 1])) / 1e6);
        auto a = samples[i].find(busiest), b = samples[i - 1].find(busiest);
        if (a != samples[i].end() && b != samples[i - 1].end()) main.push_back(double(a->second - b->second) / 1e6);
    }
    const double measured = Seconds(Clock::now() - measureStart);
    const Counts& after = crowd.Totals();
    const int playing = crowd.Playing();
    printf("players in play:      %d (cut by the server %ld)\n", playing, after.cut);
    printf("measured:             %.1f s after %d s of play\n", measured, o.warmup);
    printf("server CPU per 100 ms, all threads: median %.1f ms, p99 %.1f ms (%.1f %% / %.1f %% of a core)\n",
           Percentile(all, 0.5), Percentile(all, 0.99), Percentile(all, 0.5), Percentile(all, 0.99));
    printf("server CPU per 100 ms, busiest thread (%s): median %.1f ms, p99 %.1f ms, max %.1f ms\n",
           names[busiest].c_str(), Percentile(main, 0.5), Percentile(main, 0.99), Percentile(main, 1.0));
    printf("bytes to each player: %.0f a second\n",
           double(after.bytes - before.bytes) / std::max(playing, 1) / measured);
    printf("each second:          %.0f walks, %.0f moves refused, %.0f attacks begun, %.0f hits, %.1f kills, %.0f skills\n",
           double(after.walks - before.walks) / measured, double(after.refusedMoves - before.refusedMoves) / measured,
           double(after.attacks - before.attacks) / measured, double(after.hits - before.hits) / measured,
           double(after.kills - before.kills) / measured, double(after.skills - before.skills) / measured);
    printf("monsters in sight:    %.1f a player (send failures %ld, bad frames %ld)\n", crowd.MonstersInSight(),
           after.sendFailures, after.badFrames);
    printf("load average at the end: %s\n", load().c_str());
    return finish(allIn && after.cut == 0 ? 0 : 1);
}

} // namespace

} // namespace loaddriver
