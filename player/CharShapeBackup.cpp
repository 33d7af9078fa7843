/*
 * Copies the look block between a brief record and a one-place backup, where held_ decides whether
 * a save, replace or restore does anything.
 */
#include "player/CharShapeBackup.h"

#include <cstring>

#include "world/BriefRecords.h"

namespace {
namespace R = BriefRecord::Char;
static_assert(CharShapeBackup::kLookBytes == 43);
} // namespace

void CharShapeBackup::csb_Save(const uint8_t* record) {
    if (record == nullptr || held_ != 0) return;
    memcpy(look_, record + R::kLook, kLookBytes);
    held_ = 1;
}

void CharShapeBackup::csb_Replace(const uint8_t* record) {
    if (record == nullptr || held_ == 0) return;
    memcpy(look_, record + R::kLook, kLookBytes);
}

void CharShapeBackup::csb_Restore(uint8_t* record) {
    if (record == nullptr || held_ == 0) return;
    memcpy(record + R::kLook, look_, kLookBytes);
    // Lets the next save take a new look.
    held_ = 0;
}
