/*
 * Plays one character against a zone from the command line. It loads the key, digests and monster
 * names from the world folder, connects, and logs in. It then alternates between command lines
 * from the input and frames from the zone. PlayView does the translating both ways: Read turns a
 * frame into text to print, Parse turns a line into frames to send. The order is fixed: seed,
 * login request, login answer read by the view, login-complete command, and only then the first
 * input line.
 */
#include "tools/peers/PlayMode.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "player/MapLoginPackets.h"
#include "server/ClientScramble.h"
#include "server/ProtocolCommands.h"
#include "tools/peers/GameClient.h"
#include "tools/peers/LocalWorld.h"
#include "tools/peers/LoginMode.h"
#include "tools/peers/PacketNames.h"
#include "tools/peers/PlayView.h"

namespace peers {

namespace {

using Clock = PlayView::Clock;

bool g_packets = false;  // --packets: every frame's name too

// The flush makes the lines show at once when the output goes to a pipe or file, where stdio would
// otherwise hold them back.
void Say(const std::vector<std::string>& lines) {
    for (const std::string& l : lines) printf("%s\n", l.c_str());
    if (!lines.empty()) fflush(stdout);
}

// Reads lines from a descriptor without blocking past what is there.
class LineInput {
public:
    explicit LineInput(int fd) : fd_(fd) {}
    int Fd() const { return fd_; }
    // The end counts only once the buffer is used up, so lines read before the end of the input
    // are still handed out.
    bool Ended() const { return ended_ && buffer_.empty(); }
    // Reads what is ready (once); true when a whole line is held.
    bool Fill() {
        char chunk[4096];
        // One read for each call: callers poll the descriptor first, so this does not hold up the
        // zone's frames.
        ssize_t n = read(fd_, chunk, sizeof chunk);
        if (n <= 0) {
            // A read error counts as the end too. The added newline completes a last line that
            // lacks one, so a script ending in "quit" still runs it.
            ended_ = true;
            if (!buffer_.empty() && buffer_.back() != '\n') buffer_ += '\n';
        } else {
            buffer_.append(chunk, size_t(n));
        }
        return buffer_.find('\n') != std::string::npos;
    }
    bool Next(std::string* line) {
        size_t nl = buffer_.find('\n');
        if (nl == std::string::npos) return false;
        *line = buffer_.substr(0, nl);
        // Files with CR LF line ends work: "stop\r\n" comes out as "stop".
        if (!line->empty() && line->back() == '\r') line->pop_back();
        buffer_.erase(0, nl + 1);
        return true;
    }

private:
    int fd_;
    std::string buffer_;
    bool ended_ = false;
};

// Rounds down to whole milliseconds and gives 0 for a time already past, so callers add or enforce
// at least 1 ms where they need it.
int MsUntil(Clock::time_point t) {
    return int(std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count()));
}

// Prints every frame that is already there or arrives within waitMs, and
// the arrival of the character's move when its time comes; false once the
// zone closed the connection.
bool Take(GameClient& client, PlayView& view, int waitMs) {
    // The limit is looked at only after a receive came back empty, so with waitMs 0 all frames
    // already there are still read, and a steady stream can run past it.
    const auto end = Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        Say(view.Tick());
        int left = MsUntil(end);
        // The wait is cut short at the character's arrival: with 1000 ms to wait and arrival in
        // 300 ms, the receive gets 300 and the next Tick tells of it.
        if (std::optional<Clock::time_point> tick = view.NextTick()) left = std::min(left, MsUntil(*tick));
        std::optional<Frame> f = client.Peer().ReceiveFrame(std::max(left, 1));
        if (f) {
            if (g_packets) printf("<- %s n=%zu\n", PacketLabel(f->command).c_str(), f->body.size() + 2);
            Say(view.Read(*f));
            // Moved to another place by the zone: in play there at once.
            if (f->command == uint16_t(6 << 10 | 9)) {
                // The command is 6/9, department in the upper bits and number in the lower ten: 6
                // * 1024 + 9 = 6153. It is answered with the same login-complete command as the
                // first login, ahead of the view's own replies.
                Say({"moved: in play again"});
                if (!client.SendScrambled(proto::NC_MAP_LOGINCOMPLETE_CMD.Word())) return false;
            }
            for (const Frame& r : view.TakeReplies())
                if (!client.SendScrambled(r.command, r.body)) return false;
            continue;
        }
        // Looked at only when no frame came, so frames received before the connection closed are
        // still printed.
        if (client.Peer().Bad() || client.Peer().PeerClosed()) return false;
        if (Clock::now() >= end) return true;
    }
}

} // namespace

// argv starts at the world folder, not at a program name, so options begin at index 2. An option
// without its value ends in the usage text like an unknown one.
int RunPlayMode(int argc, char** argv) {
    const char* usage = "usage: zone_testclient --play WORLD CHARID [--wms N] [--script FILE] [--packets]\n";
    if (argc < 2) {
        fputs(usage, stderr);
        return 2;
    }
    std::string world = argv[0], charID = argv[1], script;
    uint16_t wms = 1;
    for (int i = 2; i < argc; ++i) {
        if (!strcmp(argv[i], "--wms") && i + 1 < argc) wms = uint16_t(atoi(argv[++i]));
        else if (!strcmp(argv[i], "--script") && i + 1 < argc) script = argv[++i];
        else if (!strcmp(argv[i], "--packets")) g_packets = true;
        else {
            fputs(usage, stderr);
            return 2;
        }
    }
    if (charID.empty() || charID.size() > size_t(layout::kCharIDSize)) {
        fprintf(stderr, "the character id must be 1 to %d bytes\n", layout::kCharIDSize);
        return 2;
    }
    // Descriptor 0 is standard input; it is replaced only when a script was named.
    int inputFd = 0;
    if (!script.empty() && (inputFd = open(script.c_str(), O_RDONLY | O_CLOEXEC)) < 0) {
        fprintf(stderr, "cannot read %s\n", script.c_str());
        return 1;
    }

    ScrambleKey key;
    const std::string keyPath = world + "/ZoneServer/" + kScrambleKeyDefaultFile;
    if (!key.Load(keyPath)) {
        fprintf(stderr, "cannot read the scramble key %s\n", keyPath.c_str());
        return 1;
    }
    ClientDigests digests;
    std::string error, host = "127.0.0.1";
    if (!ReadClientDigests(world + "/9Data/Orvel", &digests, &error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Not fatal, unlike the key and the digests: with an empty map the view names a monster by its
    // number, such as "monster 7".
    MobNames mobs;
    if (!ReadMobNames(world + "/9Data/Orvel", &mobs, &error))
        fprintf(stderr, "%s: monsters are shown by their ids\n", error.c_str());
    uint16_t port = 0;
    if (!ZoneClientPortOf(world, &port, &host, &error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    GameClient client(key);
    if (!client.Connect(host, port)) {
        fprintf(stderr, "cannot connect to the zone at %s:%u\n", host.c_str(), port);
        return 1;
    }
    // From here on the zone has been reached, so failures give status 3 instead of 1.
    std::optional<uint16_t> seed = client.ReceiveSeed();
    if (!seed) {
        fprintf(stderr, "the zone sent no seed\n");
        return 3;
    }
    if (!client.SendScrambled(proto::NC_MAP_LOGIN_REQ.Word(), MapLoginBody(wms, charID, digests))) return 3;

    PlayView view(charID, std::move(mobs));
    // The answer waits on the world manager's round trip.
    const auto loginEnd = Clock::now() + std::chrono::seconds(30);
    // Other frames that come before the answer are printed as well. The 30 seconds are checked
    // only after an empty receive, each of which waits up to a second.
    while (!view.InPlay()) {
        std::optional<Frame> f = client.Peer().ReceiveFrame(1000);
        if (f) Say(view.Read(*f));
        if (f && f->command == proto::NC_MAP_LOGINFAIL_ACK.Word()) return 3;
        if (!f && (client.Peer().Bad() || client.Peer().PeerClosed() || Clock::now() > loginEnd)) {
            printf("the zone %s before the login answer\n", Clock::now() > loginEnd ? "was silent" : "closed");
            return 3;
        }
    }
    if (!client.SendScrambled(proto::NC_MAP_LOGINCOMPLETE_CMD.Word())) {
        printf("the zone closed the connection\n");
        return 3;
    }

    LineInput input(inputFd);
    // Script lines are echoed so the output shows which command led to what; typed lines are on
    // the terminal already.
    const bool echo = !script.empty();
    for (;;) {
        std::string line;
        // One Fill may bring several lines. They are handed out one by one before the input is
        // polled again.
        while (!input.Next(&line)) {
            if (input.Ended()) {
                // Leaves 200 ms for answers to the last commands before the program ends.
                Take(client, view, 200);
                printf("end of the commands\n");
                return 0;
            }
            // Frames as they come while the input has no whole line yet.
            // Frames the peer already holds first: the socket no longer
            // tells of them.
            if (!Take(client, view, 0)) {
                printf("the zone closed the connection\n");
                return 3;
            }
            pollfd fds[2] = {{client.Peer().Socket(), POLLIN, 0}, {input.Fd(), POLLIN, 0}};
            std::optional<Clock::time_point> tick = view.NextTick();
            // Sleeps a second at most, or until the arrival. The extra 1 makes up for the rounding
            // in MsUntil: 300.7 ms left gives 300, so the poll waits 301.
            poll(fds, 2, tick ? std::min(MsUntil(*tick) + 1, 1000) : 1000);
            if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) && !Take(client, view, 0)) {
                printf("the zone closed the connection\n");
                return 3;
            }
            // A hangup must reach Fill too, since its empty read is what marks the input as ended.
            if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) input.Fill();
        }
        if (echo && !line.empty()) printf("> %s\n", line.c_str());
        PlayView::Command c = view.Parse(line);
        // An error does not end the session. The help text comes through this field as well.
        if (!c.error.empty()) {
            printf("%s\n", c.error.c_str());
            fflush(stdout);
        }
        for (const Frame& f : c.packets)
            if (!client.SendScrambled(f.command, f.body)) {
                printf("the zone closed the connection\n");
                return 3;
            }
        if (c.step == PlayView::Step::Quit) {
            Take(client, view, 200);
            return 0;
        }
        // Only wait keeps reading for a set time; after other commands just the frames already
        // there are printed, and later ones show while waiting for the next line.
        if (!Take(client, view, c.step == PlayView::Step::Wait ? c.waitMs : 0)) {
            printf("the zone closed the connection\n");
            return 3;
        }
    }
}

} // namespace peers
