#pragma once
// The pet tables: which pets exist and from which items, their mood ranges,
// the mind types, the cases by which a pet chooses what to do, the case
// descriptions handed to the pet script, and the factor conditions by which
// game events move a pet's mind and stress. Loaded once at start, then read.
#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/DataReader.h"
#include "mob/MobTableRows.h"

namespace pup {

constexpr uint32_t kPriorityIdle = 4;   // PPT_Idle: the master's idle mode
constexpr uint32_t kAllCases = 40;      // ALL_PUP_CASE
constexpr uint32_t kNoCase = 41;        // no case found
constexpr uint32_t kAIScript = 9;       // PAI_SCRIPT
constexpr uint32_t kNoMindType = 4;
constexpr uint32_t kNoFactor = 2;       // factor types: 0 stress, 1 mind
constexpr int kTextWidth = 32;

// A 32-byte text column, kept terminated.
struct Text {
    char s[kTextWidth + 1] = {};
};

struct MainRow {
    uint32_t petId = 0;
    Text petName, itemName;
    uint16_t value = 0;
};
struct ServerRow {
    Text petName;
    uint8_t minMind = 0, maxMind = 0, minStress = 0, maxStress = 0;
};
struct MindRow {
    uint32_t mindType = 0;
    uint8_t minMind = 0, maxMind = 0;
};
struct PriorityRow {
    uint32_t priorityType = 0;
    uint8_t priorityNum = 0;
};
struct CaseRow {
    uint32_t caseType = 0, mindType = 0;
    uint8_t stressNum = 0;
};
struct CaseDescRow {
    uint32_t priorityType = 0, caseType = 0;
    Text petName;
    uint32_t aiType = 0;
    Text smInx;
    uint32_t scriptValue = 0;
    Text soundFile;
};
struct FactorRow {
    uint32_t mindType = 0, conditionType = 0, factorType = 0;
    uint8_t isMinus = 0;
    uint32_t value = 0;
};

// The named constants of the pet tables (SingleData).
struct Limits {
    uint16_t minMind = 0, maxMind = 0, minStress = 0, maxStress = 0;
    uint16_t castingTime = 0, coolTime = 0;  // ms
};

// A factor: its type (0 stress, 1 mind, 2 none) and its signed change in
// thousandths of a point.
struct Factor {
    uint32_t type = kNoFactor;
    int64_t thousandths = 0;
    double Points() const { return double(thousandths) / 1000.0; }
};

} // namespace pup

class PupDataBox {
public:
    // All seven tables loaded and passed their checks; the constants come
    // from the SingleData table.
    bool pupdb_Load();
    // The same with the constants given (and the tables of the data root).
    bool pupdb_LoadWith(const pup::Limits& limits);

    // -1 / null when none.
    int64_t pupdb_GetPetID(const char* petName) const;
    const char* pupdb_GetPetName(uint32_t petId) const;
    const char* pupdb_GetPetByItem(const char* itemName) const;
    // The pet id of the pet an item's index name brings; -1 when none.
    int64_t pupdb_GetPetIDOfItem(const char* itemName) const;
    int32_t pupdb_GetPetValue(const char* petName) const;
    // {min, max}; {0, 0} when the pet has no row.
    std::pair<uint8_t, uint8_t> pupdb_GetMindRange(const char* petName) const;
    std::pair<uint8_t, uint8_t> pupdb_GetStressRange(const char* petName) const;
    // The first mind row containing the mind; 4 none.
    uint32_t pupdb_GetMindType(uint32_t mind) const;
    // The last matching factor row wins.
    pup::Factor pupdb_GetFactor(uint32_t mindType, uint32_t conditionType) const;
    // Mind and stress in whole points; a case type or 41. The draw is a
    // per-mille number of the random table; roll gives it instead.
    uint32_t pupdb_GetPetActionCase(uint32_t mind, uint32_t stress) const;
    uint32_t pupdb_GetPetActionCaseRoll(uint32_t mind, uint32_t stress, uint32_t perMille) const;
    // One matching description at random; null none. A null name is "-".
    const pup::CaseDescRow* pupdb_GetPetActionBundle(uint32_t priorityType, uint32_t caseType,
                                                     const char* petName) const;
    const pup::CaseDescRow* pupdb_GetPetActionBundleRoll(uint32_t priorityType, uint32_t caseType,
                                                         const char* petName, uint32_t million) const;

    const pup::Limits& pupdb_Limits() const { return limits_; }
    size_t pupdb_PetCount() const { return main_.size(); }

private:
    bool Read();
    void Clear();
    bool CheckMain();
    bool CheckServer();
    bool CheckMind();
    bool CheckPriority();
    bool CheckCase();
    bool CheckCaseDesc();
    bool CheckFactor();

    pup::Limits limits_;
    BinaryDataBox<PupMain> mainFile_;
    BinaryDataBox<PupServer> serverFile_;
    BinaryDataBox<PupMind> mindFile_;
    BinaryDataBox<PupPriority> priorityFile_;
    BinaryDataBox<PupCase> caseFile_;
    BinaryDataBox<PupCaseDesc> caseDescFile_;
    BinaryDataBox<PupFactorCondition> factorFile_;

    std::vector<pup::MainRow> main_;
    std::vector<pup::ServerRow> server_;
    std::vector<pup::MindRow> mind_;
    std::vector<pup::PriorityRow> priority_;
    std::vector<pup::CaseRow> case_;
    std::vector<pup::CaseDescRow> caseDesc_;
    std::vector<pup::FactorRow> factor_;
};

extern PupDataBox g_PupDataBox;
