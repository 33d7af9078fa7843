/*
 * Files each save's record in one map under a mutex, so a later save replaces an earlier one, and
 * builds the 4/290 from a copy that leaves the stored record in place.
 */
#include "tools/peers/MinimonPlay.h"

#include <cstring>

#include "tools/peers/PlayBytes.h"

namespace peers {

bool MinimonPlay::Keep(const Frame& f) {
    // Bodies without the command word: 16/53 {charNo, record, 24 flags},
    // 16/54 {handle, charNo, record}.
    size_t charAt = 0, recordAt = 0;
    // The sizes are exact: 4 + 50 + 24 = 78 here and 2 + 4 + 50 = 56 below. The trailing flags are
    // not kept.
    if (f.command == kDatabaseSave && f.body.size() == 78) {
        charAt = 0, recordAt = 4;
    } else if (f.command == kWorldSave && f.body.size() == 56) {
        charAt = 2, recordAt = 6;
    } else {
        return false;
    }
    Record r;
    std::memcpy(r.data(), f.body.data() + recordAt, r.size());
    std::lock_guard<std::mutex> lock(lock_);
    records_[play::Field<uint32_t>(f.body, charAt)] = r;
    return true;
}

std::optional<Frame> MinimonPlay::RecordFor(uint16_t zoneHandle, uint32_t charNo) const {
    // Stored locks and unlocks by itself; holding lock_ here as well would deadlock, since
    // std::mutex is not recursive.
    const std::optional<Record> r = Stored(charNo);
    if (!r) return std::nullopt;
    Frame f;
    f.command = 4 << 10 | 290;
    play::Put<uint16_t>(f.body, zoneHandle);
    play::Put<uint32_t>(f.body, charNo);
    f.body.append(reinterpret_cast<const char*>(r->data()), r->size());
    return f;
}

std::optional<MinimonPlay::Record> MinimonPlay::Stored(uint32_t charNo) const {
    std::lock_guard<std::mutex> lock(lock_);
    auto it = records_.find(charNo);
    if (it == records_.end()) return std::nullopt;
    return it->second;
}

} // namespace peers
