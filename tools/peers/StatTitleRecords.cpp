/*
 * Turns one free-stat set into its accepting answer without any store: the body is copied into a
 * zeroed request struct, and the echoed fields go into the answer struct.
 */
#include "tools/peers/StatTitleRecords.h"

#include <algorithm>
#include <cstring>

#include "player/StatPoints.h"
#include "server/ProtocolCommands.h"

namespace peers {

std::optional<Frame> FreeStatSetAnswer(const Frame& request) {
    if (request.command != ProtocolCommand{DEPT_CHAR, 209}.Word()) return std::nullopt;
    // The body from the handle on: the short form ends before the item.
    layout::NC_CHAR_FREESTAT_SET_DB_REQ r{};
    if (request.body.size() + 2 < size_t(layout::kFreeStatSetShort)) return std::nullopt;
    // A short body leaves the item fields zero, so withItem reads 0 and the lock index becomes
    // 0xFFFF below.
    memcpy(reinterpret_cast<char*>(&r) + 2, request.body.data(), std::min(request.body.size(), sizeof r - 2));
    layout::NC_CHAR_FREESTAT_SET_DB_ACK a{};
    a.handle = r.handle;
    a.charNo = r.charNo;
    memcpy(a.stats, r.stats, sizeof a.stats);
    a.lockIndex = r.withItem != 0 ? r.lockIndex : 0xFFFF;
    a.result = StatPoints::Success;
    Frame f;
    f.command = proto::NC_CHAR_FREESTAT_SET_DB_ACK.Word();
    f.body.assign(reinterpret_cast<const char*>(&a) + 2, sizeof a - 2);
    return f;
}

} // namespace peers
