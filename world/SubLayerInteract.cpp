/*
 * Loads and answers the two sub-layer tables that decide whether one object sees or may attack
 * another. slil_TryLoad takes the world's own file or else the shared one, has FillTable check and
 * fill both tables, and only then replaces those in g_SubLayerInteract. The two free functions
 * look up the sub-layers from their objects' field states in that shared loader, which refuses
 * everything until a load has succeeded.
 */
#include "world/SubLayerInteract.h"

#include <memory>

#include "abstate/AbstateService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/OrvelScript.h"
#include "world/OrvelObject.h"

namespace SubLayer {

SubLayerInteractLoader g_SubLayerInteract;

namespace {
constexpr char kFatal[] = "SubLayer::SubLayerInteractLoader::slil_Load";
constexpr char kMismatch[] = "9Data/Orvel/World/SubLayerInteractLoader.txt struct mismatch";

// Fills one table from the six records of its text table.
bool FillTable(OrvelScript& doc, const char* table, uint8_t out[SubLayerInteractLoader::kLayers][SubLayerInteractLoader::kLayers]) {
    // Short records would be read past their end.
    if (doc.ss_RecordCount(table) < uint32_t(SubLayerInteractLoader::kLayers) ||
        doc.ss_RecordSize(table) <= SubLayerInteractLoader::kCheckOffset) {
        g_Assert.ac_AssertFail(kMismatch, table);
        return false;
    }
    for (int i = 0; i < SubLayerInteractLoader::kLayers; ++i) {
        const uint8_t* r = doc.ss_GetRecordByOrder(table, uint32_t(i));
        // Byte 0 must be repeated at offset 27, which catches a shifted column layout. The output
        // row is the record's order i, not r[0], so the records must stand in sub-layer order.
        if (!r || r[0] != r[SubLayerInteractLoader::kCheckOffset]) {
            g_Assert.ac_AssertFail(kMismatch, i);
            return false;
        }
        // For j = 5 this reads byte 26, the last before the check byte; any nonzero value is
        // stored as 1.
        for (int j = 0; j < SubLayerInteractLoader::kLayers; ++j)
            out[i][j] = r[SubLayerInteractLoader::kValueOffset + j] != 0 ? 1 : 0;
    }
    return true;
}
} // namespace

WorldLoadStop SubLayerInteractLoader::slil_TryLoad(const char* worldName) {
    FUNCTION_TRACE("SubLayer::SubLayerInteractLoader::slil_Load");
    char path[512];
    auto doc = std::make_unique<OrvelScript>();
    WorldDataPath(path, sizeof path, "World/%s/SubLayerInteractLoader.txt", worldName ? worldName : "");
    if (!doc->ss_ReadFile(path)) {
        // The second attempt starts with a fresh reader, so nothing of the failed one is left in
        // it.
        doc = std::make_unique<OrvelScript>();
        WorldDataPath(path, sizeof path, "World/SubLayerInteract.txt");
        if (!doc->ss_ReadFile(path)) {
            g_Assert.ac_AssertFail("SubLayerInteractLoader::slil_Load : Error in SubLayer Table", doc->ss_ErrorLine());
            return kFatal;
        }
    }
    // Filled aside first: a mismatch in either table leaves the tables in use untouched.
    uint8_t see[kLayers][kLayers], attack[kLayers][kLayers];
    if (!FillTable(*doc, "SendMyBrief", see) || !FillTable(*doc, "CanAttack", attack)) return kFatal;
    std::copy(&see[0][0], &see[0][0] + kLayers * kLayers, &slil_See[0][0]);
    std::copy(&attack[0][0], &attack[0][0] + kLayers * kLayers, &slil_Attack[0][0]);
    return nullptr;
}

bool so_SubLayer_CanSee(const OrvelObjectClass::OrvelObject* self, const OrvelObjectClass::OrvelObject* other) {
    if (!self || !other) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelObject::so_SubLayer_CanSee NULL Parameter", 0);
        return false;
    }
    return g_SubLayerInteract.slil_CanSee(self->so_GetFieldState()->subLayer, other->so_GetFieldState()->subLayer);
}

bool smo_SubLayer_CanAttack(const OrvelObjectClass::OrvelObject* attacker, const OrvelObjectClass::OrvelObject* target) {
    // Unlike in so_SubLayer_CanSee, a missing object is refused without a log line.
    if (!attacker || !target) return false;
    if (abstate::ObjectOps::Of(*target).so_GetAbstateBits(*target).ab_Test(199)) return false;
    return g_SubLayerInteract.slil_CanAttack(attacker->so_GetFieldState()->subLayer, target->so_GetFieldState()->subLayer);
}

} // namespace SubLayer
