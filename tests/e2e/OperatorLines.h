#pragma once
// An operator's chat lines over sockets: typing one, the notices that come
// back, and waiting until everything a line caused has arrived.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/ZoneProcess.h"

namespace zone_e2e {

inline void Type(Player& p, const std::string& text) {
    ASSERT_TRUE(p.client->SendScrambled(Command(8, 1), std::string(1, char(text.size())) + text));
}

// The notices the player was sent from frame `from` on.
inline std::vector<std::string> NoticesSince(const Player& p, size_t from) {
    std::vector<std::string> out;
    for (size_t i = from; i < p.got.size(); ++i)
        if (p.got[i].command == Command(8, 17) && !p.got[i].body.empty())
            out.emplace_back(p.got[i].body.substr(1, uint8_t(p.got[i].body[0])));
    return out;
}

// Everything the operator's lines caused has reached him: his own level's
// reply comes after it.
inline void Settled(Player& p) {
    ASSERT_NO_FATAL_FAILURE(Type(p, "&adminlevel"));
    ASSERT_TRUE(p.Until([](const Frame& f) {
        return f.command == Command(8, 17) && f.body.find("Admin level is") != std::string::npos;
    }, 30000))
        << p.Printed();
}

inline std::optional<Frame> Next(Player& p, uint16_t command, int ms = 30000) {
    return p.Until([&](const Frame& f) { return f.command == command; }, ms);
}

// The first frame of the command the player got from frame `from` on, waiting for it.
inline std::optional<Frame> Since(Player& p, size_t from, uint16_t command) {
    for (size_t i = from; i < p.got.size(); ++i)
        if (p.got[i].command == command) return p.got[i];
    return Next(p, command);
}

} // namespace zone_e2e
