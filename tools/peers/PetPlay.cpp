/*
 * Turns pet requests into changes of a table in memory and, where one is due, a single answer
 * frame. Handle picks the request by its command, checks the body's length before reading fields
 * at fixed offsets, and appends the answer's fields in order. The register number ties requests
 * together: creation hands it out, and loading, naming and tendency saves find the pet by it.
 * Resummon blocks live in a second table keyed by character, filled by KeepResummon and emptied by
 * TakeResummonFor. One mutex guards both tables and the counters.
 */
#include "tools/peers/PetPlay.h"

#include <cstring>

namespace peers {

namespace {

constexpr uint16_t PetWord(uint16_t d, uint16_t c) { return uint16_t(d << 10 | c); }

template <class T>
T PetAt(const std::string& body, size_t offset) {
    T v{};
    if (offset + sizeof v <= body.size()) std::memcpy(&v, body.data() + offset, sizeof v);
    return v;
}
template <class T>
void Append(std::string& out, T v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}
// Cuts or pads to exactly 16 bytes, so the fields appended after the name keep their offsets; a
// full 16-byte name carries no terminating zero.
std::string Name16(const std::string& name) {
    std::string out = name.substr(0, 16);
    out.resize(16, '\0');
    return out;
}
// substr throws when offset lies past the end of the body, so callers check the length first.
// Without a zero byte, find gives npos and all 16 bytes are kept.
std::string NameOf(const std::string& body, size_t offset) {
    std::string raw = body.substr(offset, 16);
    return raw.substr(0, raw.find('\0'));
}

} // namespace

bool PetPlay::Handle(const Frame& f, std::optional<Frame>* answer) {
    answer->reset();
    // The mutex is not recursive: code below must use pets_ directly, since calling Put or Get
    // here would lock it a second time.
    std::lock_guard<std::mutex> hold(lock_);
    if (f.command == PetWord(53, 13)) {  // handle, character, name, mind, stress
        // 2 + 4 + 16 + 1 + 1 = 24 bytes. A shorter request is still claimed with true, but stores
        // nothing and gets no answer.
        if (f.body.size() < 24) return true;
        const int32_t regist = next_++;
        pets_[regist] = {PetAt<uint32_t>(f.body, 2), NameOf(f.body, 6), PetAt<uint8_t>(f.body, 22), PetAt<uint8_t>(f.body, 23)};
        std::string b;
        Append<uint16_t>(b, 13320);
        Append<uint16_t>(b, PetAt<uint16_t>(f.body, 0));
        Append<int32_t>(b, regist);
        *answer = Frame{PetWord(53, 14), b};
        return true;
    }
    if (f.command == PetWord(53, 11)) {  // handle, register number
        if (f.body.size() < 6) return true;
        const int32_t regist = PetAt<int32_t>(f.body, 2);
        auto it = pets_.find(regist);
        std::string b;
        // An unknown number gets an answer of the same 26 bytes, with the other code, a blank name
        // and zeros for mind and stress.
        Append<uint16_t>(b, it != pets_.end() ? 13344 : 13345);
        Append<uint16_t>(b, PetAt<uint16_t>(f.body, 0));
        Append<int32_t>(b, regist);
        b += Name16(it != pets_.end() ? it->second.name : std::string());
        Append<uint8_t>(b, it != pets_.end() ? it->second.mind : 0);
        Append<uint8_t>(b, it != pets_.end() ? it->second.stress : 0);
        *answer = Frame{PetWord(53, 12), b};
        return true;
    }
    if (f.command == PetWord(53, 3)) {  // handle, register number, name
        if (f.body.size() < 22) return true;
        auto it = pets_.find(PetAt<int32_t>(f.body, 2));
        if (it != pets_.end()) it->second.name = NameOf(f.body, 6);
        // Counts the request even when the register number is unknown and no name was changed.
        ++namesSet_;
        std::string b;
        Append<uint16_t>(b, it != pets_.end() ? 13336 : 13337);
        Append<uint16_t>(b, PetAt<uint16_t>(f.body, 0));
        *answer = Frame{PetWord(53, 4), b};
        return true;
    }
    if (f.command == PetWord(53, 1)) {  // handle, register number, mind, stress
        if (f.body.size() < 8) return true;
        auto it = pets_.find(PetAt<int32_t>(f.body, 2));
        if (it != pets_.end()) it->second.mind = PetAt<uint8_t>(f.body, 6), it->second.stress = PetAt<uint8_t>(f.body, 7);
        return true;
    }
    return false;
}

bool PetPlay::KeepResummon(const Frame& f) {
    if (f.command != PetWord(16, 51)) return false;
    if (f.body.size() < 23) return true;
    std::lock_guard<std::mutex> hold(lock_);
    const uint32_t charNo = PetAt<uint32_t>(f.body, 0);
    // Any flag but 1 drops the block kept earlier for this character; a body under 23 bytes has
    // already returned and leaves it alone.
    if (PetAt<uint8_t>(f.body, 4) == 1)
        resummon_[charNo] = f.body.substr(0, 23);
    else
        resummon_.erase(charNo);
    return true;
}

std::optional<Frame> PetPlay::TakeResummonFor(uint32_t charNo) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = resummon_.find(charNo);
    if (it == resummon_.end()) return std::nullopt;
    // The block is copied into the frame before erase, which destroys the element it points to.
    Frame f{PetWord(53, 18), it->second};
    resummon_.erase(it);
    return f;
}

void PetPlay::Put(int32_t regist, const StoredPet& pet) {
    std::lock_guard<std::mutex> hold(lock_);
    pets_[regist] = pet;
}

std::optional<StoredPet> PetPlay::Get(int32_t regist) const {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = pets_.find(regist);
    if (it == pets_.end()) return std::nullopt;
    return it->second;
}

int PetPlay::NamesSet() const {
    std::lock_guard<std::mutex> hold(lock_);
    return namesSet_;
}

PetPlay& ThePetPlay() {
    static PetPlay play;
    return play;
}

} // namespace peers
