#pragma once
// Charged (premium) item effects: the charged buffs ("ChargedEffect.orv"),
// and, in the house subsystem, the mini houses and their furniture, all used
// through the skill of "UseSkill".
// Until they are built, loading reads and checks each table.
#include <cstdint>

#include "foundation/DataReader.h"
#include "itemfeature/ItemFeatureTableRows.h"

template <class Row>
class ChargedItemEffectDataBox {
public:
    // A table that does not load stops the server.
    void cideb_Load(const char* path, uint16_t useSkill) {
        useSkill_ = useSkill;
        rows_.bdb_ReadData(path);
    }
    const BinaryDataBox<Row>& cideb_Rows() const { return rows_; }
    uint16_t cideb_UseSkill() const { return useSkill_; }

private:
    BinaryDataBox<Row> rows_;
    uint16_t useSkill_ = 0xFFFF;
};

extern ChargedItemEffectDataBox<ChargedEffect> g_ChargedBuffDataBox;
