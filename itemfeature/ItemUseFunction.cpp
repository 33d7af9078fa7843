/*
 * Fills the shared use-effect table from the ItemUseFunction records: each row names an item, sets
 * its show flag and may pick an effect by keyword. The loader reads the document and hands it to
 * the apply step, which resolves the names through the item table, so the items must be loaded
 * first. A bad row ends the run with the rows before it already applied.
 */
#include "itemfeature/ItemUseFunction.h"

#include <cstring>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "itemfeature/UsedItemEffect.h"
#include "server/StartupLoad.h"

ItemUseFunction g_ItemUseFunction;

namespace {
// The record: item index name (string[32]), show flag (byte), keyword (string[20]).
constexpr int kFunctionItem = 0, kFunctionShow = 32, kFunctionKeyword = 33, kFunctionKeywordWidth = 20;
} // namespace

bool ItemUseFunction::iuf_Apply(OrvelScript& doc) {
    UseEffect::UsedItemEffect& effects = UseEffect::g_UsedItemEffect;
    const uint32_t count = doc.ss_RecordCount("ItemUseFunction");
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* r = doc.ss_GetRecordByOrder("ItemUseFunction", i);
        if (r == nullptr) break;
        // A name that fills all 32 bytes has no terminator, so the length is bounded by the column
        // width.
        const std::string item(reinterpret_cast<const char*>(r + kFunctionItem),
                               strnlen(reinterpret_cast<const char*>(r + kFunctionItem), 32));
        const uint16_t id = g_ItemDataBox.idb_IndexFromName(item.c_str());
        if (id == ItemDataBox::kNoItem) {
            g_Assert.ac_AssertFail("ItemUseFunction::iuf_Load : Invalid Item", item.c_str());
            return false;
        }
        effects.uie_SetShow(id, r[kFunctionShow]);
        const std::string keyword(reinterpret_cast<const char*>(r + kFunctionKeyword),
                                  strnlen(reinterpret_cast<const char*>(r + kFunctionKeyword), kFunctionKeywordWidth));
        // A dash leaves the item's effect alone; its show flag is set above, before this skip.
        if (keyword == "-") continue;
        const UseEffect::UseItemBase* effect = UseEffect::EffectOfKeyword(keyword.c_str());
        if (effect == nullptr) {
            g_Assert.ac_AssertFail("ItemUseFunction::iuf_Load : Invalid function", keyword.c_str());
            return false;
        }
        // The effect comes from the keyword, the cast skill from a skill name: UseSilverWings has
        // its own, the other keywords share UseSkill.
        effects.uie_SetEffect(id, effect,
                              effects.uie_UseSkillID(keyword == "UseSilverWings" ? "UseSilverWings" : "UseSkill"));
    }
    return true;
}

void ItemUseFunction::iuf_Load() {
    FUNCTION_TRACE("ItemUseFunction::iuf_Load");
    if (!doc_.ss_ReadFile("../9Data/Orvel/World/ItemUseFunction.txt"))
        startup::Stop("ItemUseFunction::iuf_Load : Option read error", doc_.ss_ErrorLine(), "ItemUseFunction::iuf_Load");
    if (!iuf_Apply(doc_)) g_Assert.ac_AssertExit("ItemUseFunction::iuf_Load");
}
