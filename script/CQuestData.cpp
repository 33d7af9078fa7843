/*
 * Reads the quest file into memory and answers lookups by quest id; it can also build the bytes of
 * such a file. Load fills a local vector and hands it over once the last quest has been read, so a
 * failed load leaves no quests. The id map holds indexes into that vector, and the getters return
 * pointers into it, which another Load makes invalid.
 */
#include "script/CQuestData.h"

#include <cstdio>
#include <cstring>

#include "foundation/CallTrace.h"

CQuestData gQuestData;

namespace {

// Low byte first: bytes 0x06 0x00 give 6.
uint16_t QuestDataLe16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// A text of exactly its stored bytes; std::string keeps a terminator behind
// them, so a text whose own NUL is missing still ends there in memory.
bool ReadQuestText(FILE* f, uint16_t length, std::string* out) {
    out->assign(length, '\0');
    return length == 0 || fread(out->data(), 1, length, f) == length;
}

} // namespace

int CQuestData::Load(const char* path, int mode) {
    FUNCTION_TRACE("CQuestData::Load");
    (void)mode;  // the zone always reads record by record
    // Dropped before the file is opened, so a failure at any later point leaves an empty set.
    quests_.clear();
    byID_.clear();
    FILE* f = fopen(path, "rb");
    if (!f) {
        errorType_ = 1;
        return 0;
    }
    uint8_t header[kHeaderSize];
    if (fread(header, 1, kHeaderSize, f) != kHeaderSize) {
        errorType_ = 2;
        fclose(f);
        return 0;
    }
    if (QuestDataLe16(header) != kVersion) {
        errorType_ = 3;
        fclose(f);
        return 0;
    }
    // Set ahead of the loop so that a short quest or script returns with error 4; success sets it
    // to 0 at the end.
    errorType_ = 4;
    const uint32_t count = QuestDataLe16(header + 2);
    // Grown as quests are read: a header may claim more than the file holds.
    std::vector<Quest> quests;
    for (uint32_t i = 0; i < count; ++i) {
        Quest& q = quests.emplace_back();
        // The order matters: the fixed part brings the three lengths, and the texts follow in the
        // order start, doing, end.
        if (fread(&q.data, 1, kFixedSize, f) != kFixedSize || !ReadQuestText(f, q.data.StartScriptLength, &q.start) ||
            !ReadQuestText(f, q.data.DoingScriptLength, &q.doing) ||
            !ReadQuestText(f, q.data.EndScriptLength, &q.end)) {
            fclose(f);
            return 0;
        }
        // Worked out from the lengths, whatever the file held: texts of 10, 20 and 30 bytes give
        // 680 + 60 = 740.
        q.data.TotalSize = kFixedSize + q.data.StartScriptLength + q.data.DoingScriptLength + q.data.EndScriptLength;
        memset(q.data.TextAddresses, 0, sizeof q.data.TextAddresses);
    }
    fclose(f);
    quests_ = std::move(quests);
    // emplace leaves an existing key alone, so for a duplicate id the first quest in the file
    // wins; the later one is still reachable by index.
    for (uint32_t i = 0; i < quests_.size(); ++i) byID_.emplace(quests_[i].data.ID, i);
    errorType_ = 0;
    return 1;
}

const CQuestData::Quest* CQuestData::Find(uint16_t id) const {
    auto it = byID_.find(id);
    return it == byID_.end() ? nullptr : &quests_[it->second];
}

const QUEST_DATA* CQuestData::GetQuest(uint16_t id) const {
    const Quest* q = Find(id);
    return q ? &q->data : nullptr;
}

// The pointer belongs to the stored quest and must not be freed. A reader stops at the first NUL,
// even if more bytes are stored.
const char* CQuestData::GetStartScript(uint16_t id) const {
    const Quest* q = Find(id);
    return q ? q->start.c_str() : "";
}

const char* CQuestData::GetDoingScript(uint16_t id) const {
    const Quest* q = Find(id);
    return q ? q->doing.c_str() : "";
}

const char* CQuestData::GetEndScript(uint16_t id) const {
    const Quest* q = Find(id);
    return q ? q->end.c_str() : "";
}

// The quest count and the text lengths are written in 16 bits, so each must stay within 65535.
std::vector<uint8_t> CQuestData::BuildFile(const std::vector<std::pair<uint16_t, Quest>>& quests) {
    std::vector<uint8_t> out;
    out.resize(kHeaderSize);
    out[0] = uint8_t(kVersion);
    out[1] = uint8_t(kVersion >> 8);
    out[2] = uint8_t(quests.size());
    out[3] = uint8_t(quests.size() >> 8);
    for (const auto& [id, q] : quests) {
        // A copy is changed, so the caller's quests keep their own id and lengths.
        QUEST_DATA fixed = q.data;
        fixed.ID = id;
        fixed.StartScriptLength = uint16_t(q.start.size());
        fixed.DoingScriptLength = uint16_t(q.doing.size());
        fixed.EndScriptLength = uint16_t(q.end.size());
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&fixed);
        out.insert(out.end(), bytes, bytes + kFixedSize);
        out.insert(out.end(), q.start.begin(), q.start.end());
        out.insert(out.end(), q.doing.begin(), q.doing.end());
        out.insert(out.end(), q.end.begin(), q.end.end());
    }
    return out;
}
