/*
 * Writes a zone's save records into the stored character they name. ApplyCharacterSave finds the
 * character, picks the branch by command and checks the record's length before changing anything,
 * so a short record leaves the character as it was. Skills and title counters are merged entry by
 * entry, while quests and states are kept as raw bytes and replaced whole. The change is made in
 * the store's memory; writing it to disk is left to the caller.
 */
#include "tools/peers/CharacterSaveApply.h"

#include <cstring>
#include <string>

#include "player/CharacterSavePackets.h"
#include "tools/peers/LocalWorldRecords.h"

namespace peers {

namespace {

// Copies the bytes because entries may lie at unaligned offsets. It checks no bounds, so callers
// test the body's length first.
template <class T>
T SaveApplyAt(const std::string& body, size_t at) {
    T v{};
    memcpy(&v, body.data() + at, sizeof v);
    return v;
}

// A list record's entries: the count after its 14-byte head, entries after it.
bool Entries(const Frame& f, size_t entrySize, size_t* count) {
    // The layout counts the two-byte command, which a Frame holds apart from its body. The count
    // is the head's last two bytes; two entries of 36 need 14 + 72 = 86 bytes, and a longer body
    // passes.
    constexpr size_t kHead = sizeof(layout::NC_CHARSAVE_LIST_REQ) - 2;
    if (f.body.size() < kHead) return false;
    *count = SaveApplyAt<uint16_t>(f.body, kHead - 2);
    return f.body.size() >= kHead + *count * entrySize;
}

// Fields the record does not carry, such as money and class, keep their stored values.
void ApplyAll(StoredCharacter& c, const layout::NC_CHARSAVE_ALL_REQ& r) {
    c.level = r.level.level;
    c.exp = r.level.exp;
    c.fame = r.level.fame;
    c.map = FieldText(r.location.saveMap, sizeof r.location.saveMap);
    c.x = r.location.saveX;
    c.y = r.location.saveY;
    c.hpStones = uint16_t(r.stat.hpStones);
    c.spStones = uint16_t(r.stat.spStones);
    c.hp = r.stat.hp;
    c.sp = r.stat.sp;
}

// Skills missing from the record stay as they are. If an id comes twice, the later entry wins.
void ApplySkills(StoredCharacter& c, const std::string& body, size_t count) {
    constexpr size_t kFirst = sizeof(layout::NC_CHARSAVE_LIST_REQ) - 2;
    for (size_t i = 0; i < count; ++i) {
        const auto e = SaveApplyAt<layout::SkillSaveEntry>(body, kFirst + i * sizeof(layout::SkillSaveEntry));
        StoredSkill* known = nullptr;
        for (StoredSkill& k : c.skills)
            if (k.id == e.skillID) known = &k;
        if (known == nullptr) {
            c.skills.push_back(StoredSkill{});
            // Taken from the list after push_back, which may have moved the elements.
            known = &c.skills.back();
            known->id = e.skillID;
        }
        known->coolSeconds = e.coolSeconds;
        known->empower = e.empower;
        known->mastery = e.mastery;
        known->saveTime = e.saveTime;
    }
}

void ApplyTitles(StoredCharacter& c, const std::string& body, size_t count) {
    constexpr size_t kFirst = sizeof(layout::NC_CHARSAVE_LIST_REQ) - 2;
    for (size_t i = 0; i < count; ++i) {
        const auto e = SaveApplyAt<layout::TitleCounterEntry>(body, kFirst + i * sizeof(layout::TitleCounterEntry));
        // A title number of 128 or more is skipped; the other entries still count and the record
        // still succeeds.
        if (e.title >= 128) continue;
        bool found = false;
        for (auto& t : c.titleCounters)
            if (t.first == e.title) t.second = e.counter, found = true;
        if (!found) c.titleCounters.push_back({e.title, e.counter});
    }
}

} // namespace

bool ApplyCharacterSave(CharacterStore& store, const Frame& f) {
    // Every record names its character at body offset 2.
    if (f.body.size() < 6) return false;
    // Points into the store itself, so the branches below change the stored character directly.
    StoredCharacter* c = store.FindByCharNo(SaveApplyAt<uint32_t>(f.body, 2));
    if (c == nullptr) return false;
    size_t count = 0;
    if (f.command == proto::NC_CHARSAVE_ALL_REQ.Word()) {
        std::string packet;
        const auto* r = FrameLayout<layout::NC_CHARSAVE_ALL_REQ>(f, packet);
        if (r == nullptr) return false;
        ApplyAll(*c, *r);
    } else if (f.command == proto::NC_CHARSAVE_QUEST_DOING_REQ.Word()) {
        constexpr size_t kHead = sizeof(layout::NC_CHARSAVE_QUEST_DOING_REQ) - 2;
        if (f.body.size() < kHead) return false;
        // The quest count is a single byte at the end of the head; 3 quests take 96 bytes after
        // it.
        count = uint8_t(f.body[kHead - 1]);
        if (f.body.size() < kHead + count * 32) return false;
        // Replaces the former list, so a count of 0 clears it.
        c->questsDoing = f.body.substr(kHead, count * 32);
    } else if (f.command == proto::NC_CHARSAVE_ABSTATE_REQ.Word()) {
        if (!Entries(f, 36, &count)) return false;
        // As with the quests, the record is the complete list and no old state survives it.
        c->states = f.body.substr(sizeof(layout::NC_CHARSAVE_LIST_REQ) - 2, count * 36);
    } else if (f.command == proto::NC_CHARSAVE_SKILL_REQ.Word()) {
        if (!Entries(f, sizeof(layout::SkillSaveEntry), &count)) return false;
        ApplySkills(*c, f.body, count);
    } else if (f.command == proto::NC_CHARSAVE_TITLE_REQ.Word()) {
        if (!Entries(f, sizeof(layout::TitleCounterEntry), &count)) return false;
        ApplyTitles(*c, f.body, count);
    } else {
        return false;
    }
    return true;
}

} // namespace peers
