/*
 * Plays a game client's map login against a running zone and prints the packets exchanged.
 * RunLoginMode reads its arguments, then the scramble key, digests and port from the world's
 * files, and only then connects. The zone must speak first: its seed goes to the client before
 * anything is sent scrambled. MapLoginBody then builds the login, and the login answer triggers
 * the completion packet followed by the --send packets. ParseGivenPacket turns those arguments
 * into frames up front, so a malformed one ends the run before any connection.
 */
#include "tools/peers/LoginMode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "player/MapLoginPackets.h"
#include "server/ClientScramble.h"
#include "server/ProtocolCommands.h"
#include "tools/peers/GameClient.h"
#include "tools/peers/LocalWorld.h"
#include "tools/peers/LocalWorldRecords.h"
#include "tools/peers/PacketNames.h"

namespace peers {

// The request struct starts zeroed, so a short ID or digest is padded with NULs, while one longer
// than its field is cut to fit.
std::string MapLoginBody(uint16_t nWMSHandle, const std::string& charID, const ClientDigests& digests) {
    layout::NC_MAP_LOGIN_REQ req{};
    req.nWMSHandle = nWMSHandle;
    memcpy(req.charID, charID.data(), std::min(charID.size(), sizeof req.charID));
    for (size_t i = 0; i < digests.size(); ++i)
        memcpy(req.digests[i], digests[i].data(), std::min(digests[i].size(), sizeof req.digests[i]));
    // A Frame holds its command apart from its body, so the struct's first two bytes, the command
    // word, are left out.
    return std::string(reinterpret_cast<const char*>(&req) + 2, sizeof req - 2);
}

namespace {

void Print(const char* direction, const Frame& f) {
    printf("%s %s n=%zu", direction, PacketLabel(f.command).c_str(), f.body.size() + 2);
    // Backs the layout pointers taken below, so it must outlive them.
    std::string packet;
    if (f.command == proto::NC_MISC_SEED_ACK.Word() && f.body.size() >= 2) {
        // Low byte first: bytes 34 12 give 0x1234, printed as 4660. The uint8_t casts keep bytes
        // above 0x7F from turning negative.
        printf(" seed=%u", unsigned(uint8_t(f.body[0]) | uint8_t(f.body[1]) << 8));
    } else if (auto* a = f.command == proto::NC_CHAR_MAPLOGIN_ACK.Word()
                             ? FrameLayout<layout::NC_CHAR_MAPLOGIN_ACK>(f, packet)
                             : nullptr) {
        printf(" handle=%u x=%u y=%u maxhp=%u maxsp=%u", a->body.zoneHandle, a->body.x, a->body.y,
               a->body.parameters.maxHP, a->body.parameters.maxSP);
    } else if (auto* r = f.command == proto::NC_MAP_LOGINFAIL_ACK.Word()
                             ? FrameLayout<layout::NC_MAP_LOGINFAIL_ACK>(f, packet)
                             : nullptr) {
        printf(" code=%u index=%u", r->errorCode, r->fileIndex);
    }
    printf("\n");
    fflush(stdout);
}

// "DEPT/CMD[:HEXBODY]" as a frame; false when it does not parse.
bool ParseGivenPacket(const char* text, Frame* out) {
    unsigned department = 0, command = 0;
    int used = 0;
    // %n is not counted in sscanf's result, so 2 means both numbers were read, and used tells
    // where the rest begins. The limits are those of the command word: 6 bits of department and 10
    // of command.
    if (sscanf(text, "%u/%u%n", &department, &command, &used) != 2 || department > 63 || command > 1023) return false;
    std::string body;
    const char* hex = text + used;
    if (*hex == ':') {
        ++hex;
        const size_t n = strlen(hex);
        // Two digits make a byte, so "0aff" gives 0A FF and an odd count is refused.
        if (n % 2 != 0) return false;
        for (size_t i = 0; i < n; i += 2) {
            unsigned v = 0;
            if (sscanf(hex + i, "%2x", &v) != 1) return false;
            body.push_back(char(v));
        }
    } else if (*hex != 0) {
        return false;
    }
    // For example 6/3 becomes 6 << 10 | 3 = 0x1803.
    out->command = uint16_t(department << 10 | command);
    out->body = body;
    return true;
}

} // namespace

int RunLoginMode(int argc, char** argv) {
    const char* usage =
        "usage: zone_testclient --login WORLD CHARID [--wms N] [--wait MS] [--stay] [--send DEPT/CMD[:HEXBODY]]...\n";
    if (argc < 2) {
        fputs(usage, stderr);
        return 2;
    }
    std::string world = argv[0], charID = argv[1];
    uint16_t wms = 1;
    int waitMs = 3000;
    bool stay = false;
    std::vector<Frame> after;  // sent once 6/3 went out
    for (int i = 2; i < argc; ++i) {
        Frame given;
        // An option that needs a value but stands last fails its i + 1 test and falls through to
        // the usage text.
        if (!strcmp(argv[i], "--send") && i + 1 < argc) {
            if (!ParseGivenPacket(argv[++i], &given)) {
                fprintf(stderr, "bad packet argument: %s\n", argv[i]);
                return 2;
            }
            after.push_back(given);
        } else if (!strcmp(argv[i], "--wms") && i + 1 < argc) wms = uint16_t(atoi(argv[++i]));
        else if (!strcmp(argv[i], "--wait") && i + 1 < argc) waitMs = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--stay")) stay = true;
        else {
            fputs(usage, stderr);
            return 2;
        }
    }
    if (charID.empty() || charID.size() > size_t(layout::kCharIDSize)) {
        fprintf(stderr, "the character id must be 1 to %d bytes\n", layout::kCharIDSize);
        return 2;
    }

    ScrambleKey key;
    std::string keyPath = world + "/ZoneServer/" + kScrambleKeyDefaultFile;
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
    auto seed = client.Peer().ReceiveFrame(waitMs);
    if (!seed || seed->command != proto::NC_MISC_SEED_ACK.Word() || seed->body.size() != 2) {
        fprintf(stderr, "the zone sent no seed\n");
        return 3;
    }
    Print("<-", *seed);
    // Has to come before the first SendScrambled; the seed is read low byte first, as in Print.
    client.SetIndex(uint16_t(uint8_t(seed->body[0]) | uint8_t(seed->body[1]) << 8));

    Frame login{proto::NC_MAP_LOGIN_REQ.Word(), MapLoginBody(wms, charID, digests)};
    Print("->", login);
    if (!client.SendScrambled(login.command, login.body)) return 3;

    bool answered = false;
    for (;;) {
        // The wait applies to one frame, not to the whole run: without --stay the first silence of
        // waitMs ends the loop.
        std::optional<Frame> f = client.Peer().ReceiveFrame(stay ? 1000 : waitMs);
        if (!f) {
            // No frame can mean silence, a closed connection or a bad frame. Only silence after
            // the login answer keeps a --stay run going. A refusal does not leave the loop by
            // itself; it is printed and the loop goes on until silence or close.
            if (stay && answered && !client.Peer().PeerClosed() && !client.Peer().Bad()) continue;
            break;
        }
        Print("<-", *f);
        // The answered test makes the completion and the --send packets go out once, even if the
        // zone repeats its answer.
        if (f->command == proto::NC_CHAR_MAPLOGIN_ACK.Word() && !answered) {
            answered = true;
            Frame complete{proto::NC_MAP_LOGINCOMPLETE_CMD.Word(), {}};
            Print("->", complete);
            if (!client.SendScrambled(complete.command)) break;
            bool sent = true;
            for (const Frame& given : after) {
                Print("->", given);
                if (!(sent = client.SendScrambled(given.command, given.body))) break;
            }
            if (!sent) break;
        }
    }
    if (client.Peer().Bad()) printf("bad frame\n");
    else if (client.Peer().PeerClosed()) printf("closed\n");
    return answered ? 0 : 3;
}

} // namespace peers
