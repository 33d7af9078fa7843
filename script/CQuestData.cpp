#include "script/CQuestData.h"

#include <cstdio>

#include "foundation/CallTrace.h"

CQuestData gQuestData;

namespace {

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool ReadText(FILE* f, uint16_t length, std::string* out) {
    out->assign(length, '\0');
    return length == 0 || fread(out->data(), 1, length, f) == length;
}

} // namespace

int CQuestData::Load(const char* path, int mode) {
    FUNCTION_TRACE("CQuestData::Load");
    (void)mode;  // the zone always reads record by record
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
    if (Le16(header) != kVersion) {
        errorType_ = 3;
        fclose(f);
        return 0;
    }
    errorType_ = 4;
    const uint32_t count = Le16(header + 2);
    std::vector<Quest> quests(count);
    for (Quest& q : quests) {
        q.fixed.assign(kFixedSize, 0);
        if (fread(q.fixed.data(), 1, kFixedSize, f) != kFixedSize ||
            !ReadText(f, Le16(&q.fixed[kStartLengthOffset]), &q.start) ||
            !ReadText(f, Le16(&q.fixed[kDoingLengthOffset]), &q.doing) ||
            !ReadText(f, Le16(&q.fixed[kEndLengthOffset]), &q.end)) {
            fclose(f);
            return 0;
        }
    }
    fclose(f);
    quests_ = std::move(quests);
    for (uint32_t i = 0; i < quests_.size(); ++i) byID_.emplace(Le16(&quests_[i].fixed[kIDOffset]), i);
    errorType_ = 0;
    return 1;
}

const CQuestData::Quest* CQuestData::GetQuest(uint16_t id) const {
    auto it = byID_.find(id);
    return it == byID_.end() ? nullptr : &quests_[it->second];
}

std::vector<uint8_t> CQuestData::BuildFile(const std::vector<std::pair<uint16_t, Quest>>& quests) {
    std::vector<uint8_t> out;
    auto put16 = [](uint8_t* p, uint32_t v) {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
    };
    out.resize(kHeaderSize);
    put16(&out[0], kVersion);
    put16(&out[2], uint32_t(quests.size()));
    for (const auto& [id, q] : quests) {
        std::vector<uint8_t> fixed = q.fixed;
        fixed.resize(kFixedSize, 0);
        put16(&fixed[kIDOffset], id);
        put16(&fixed[kStartLengthOffset], uint32_t(q.start.size()));
        put16(&fixed[kDoingLengthOffset], uint32_t(q.doing.size()));
        put16(&fixed[kEndLengthOffset], uint32_t(q.end.size()));
        out.insert(out.end(), fixed.begin(), fixed.end());
        out.insert(out.end(), q.start.begin(), q.start.end());
        out.insert(out.end(), q.doing.begin(), q.doing.end());
        out.insert(out.end(), q.end.begin(), q.end.end());
    }
    return out;
}
