// zone_testclient HOST PORT [DEPT/CMD[:HEXBODY]]... [--wait MS]
//   Connects, sends the given packets as frames, then prints every frame that
//   arrives until the connection ends or nothing comes for MS milliseconds.
// zone_testclient --login WORLD CHARID [--wms N] [--wait MS] [--stay]
//   Logs a stored character of a generated world into its zone as a game
//   client does (see LoginMode.cpp).
// zone_testclient --play WORLD CHARID [--wms N] [--script FILE] [--packets]
//   Logs in the same way, then plays with commands in words from standard
//   input or the file and prints what the character sees (see PlayView.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/peers/LoginMode.h"
#include "tools/peers/PlayMode.h"
#include "tools/peers/TcpPeer.h"

namespace {

bool ParseHex(const char* text, std::string& out) {
    size_t len = strlen(text);
    if (len % 2 != 0)
        return false;
    for (size_t i = 0; i < len; i += 2) {
        char pair[3] = {text[i], text[i + 1], 0};
        char* end = nullptr;
        long v = strtol(pair, &end, 16);
        if (end != pair + 2)
            return false;
        out.push_back(char(v));
    }
    return true;
}

bool ParsePacket(const char* arg, uint16_t& command, std::string& body) {
    unsigned dept = 0, cmd = 0;
    int used = 0;
    if (sscanf(arg, "%u/%u%n", &dept, &cmd, &used) != 2 || dept > 63 || cmd > 1023)
        return false;
    command = peers::Command(dept, cmd);
    if (arg[used] == 0)
        return true;
    return arg[used] == ':' && ParseHex(arg + used + 1, body);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && strcmp(argv[1], "--login") == 0) return peers::RunLoginMode(argc - 2, argv + 2);
    if (argc > 1 && strcmp(argv[1], "--play") == 0) return peers::RunPlayMode(argc - 2, argv + 2);
    if (argc < 3) {
        fprintf(stderr,
                "usage: %s HOST PORT [DEPT/CMD[:HEXBODY]]... [--wait MS]\n"
                "       %s --login WORLD CHARID [--wms N] [--wait MS] [--stay]\n"
                "       %s --play WORLD CHARID [--wms N] [--script FILE] [--packets]\n",
                argv[0], argv[0], argv[0]);
        return 2;
    }
    int waitMs = 2000;
    peers::TcpPeer peer;
    if (!peer.Connect(argv[1], uint16_t(atoi(argv[2])))) {
        fprintf(stderr, "cannot connect to %s:%s\n", argv[1], argv[2]);
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        if (strcmp(argv[i], "--wait") == 0 && i + 1 < argc) {
            waitMs = atoi(argv[++i]);
            continue;
        }
        uint16_t command = 0;
        std::string body;
        if (!ParsePacket(argv[i], command, body)) {
            fprintf(stderr, "bad packet argument: %s\n", argv[i]);
            return 2;
        }
        if (!peer.SendFrame(command, body)) {
            fprintf(stderr, "send failed\n");
            return 1;
        }
    }
    while (auto f = peer.ReceiveFrame(waitMs)) {
        printf("%u/%u n=%zu", f->Department(), f->Number(), f->body.size() + 2);
        if (!f->body.empty()) {
            printf(" body=");
            for (unsigned char c : f->body)
                printf("%02x", c);
        }
        printf("\n");
        fflush(stdout);
    }
    if (peer.Bad()) {
        printf("bad frame\n");
        return 1;
    }
    if (peer.PeerClosed())
        printf("closed\n");
    return 0;
}
