/*
 * Turns an operator's words into one new item record and hands it to the gift request. The item's
 * row and kind are looked up first, then the record gets its registration number, the "-o" option,
 * a default stack, the operator's options, random options and accessory steps, in that order. A
 * refused option ends the command with a text before any request is made. An unknown name answers
 * null, just as a finished command does.
 */
#include "item/ItemCreateCommand.h"

#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemAttribute.h"
#include "item/ItemCreate.h"
#include "item/ItemRecord.h"
#include "server/ZoneServer.h"
#include "world/OrvelPlayer.h"

namespace ItemCreate {

namespace {
constexpr const char* kInvalidItem = "Invalid item";
}

const char* ac_MakeItem(OrvelObjectClass::OrvelObject& object, const std::vector<std::string>& args) {
    FUNCTION_TRACE("AdminCommand::ac_MakeItem");
    if (object.so_ObjectType() != ObjectKind::Player || args.size() < 2) return nullptr;
    auto& player = static_cast<OrvelObjectClass::OrvelPlayer&>(object);
    const uint16_t id = g_ItemDataBox.idb_IndexFromName(args[1].c_str());
    const ItemDataBox::ItemEntry* entry = id == ItemDataBox::kNoItem ? nullptr : g_ItemDataBox[id];
    if (entry == nullptr) {
        // The value the failure log carries: the id and the argument's position.
        g_Assert.ac_AssertFail("ItemDataBox::operator [] :Invalid Item index", int(id) + 10000 * 1);
        return nullptr;
    }
    if (entry->info == nullptr) return kInvalidItem;
    ItemRecord item;
    item.ir_Clear();
    const ServerInfo::MyServerInfo& own = TheZoneServer().zs_MyServerInfo();
    MakeItemRegNo(item, id, ItemCreation::Operator, uint32_t(own.zone), uint32_t(own.world));
    item.ir_ItemID = id;
    const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[id];
    if (kind.iac_ApplyOption(id, item, "-o") == ItemRecord::kNoItem) return kInvalidItem;
    // The stack the item's row gives, within what its kind can count.
    uint32_t lot = DataBoxField::U32(entry->info, ItemInfoField::kMaxLot);
    // A row allowing 1000 for a kind that counts to 255 gives "-l255".
    if (lot > kind.iac_LotWidth()) lot = kind.iac_LotWidth();
    const std::string stack = "-l" + std::to_string(lot);
    if (kind.iac_ApplyOption(id, item, stack.c_str()) == ItemRecord::kNoItem) return kInvalidItem;
    // The operator's options come after the default stack, so they work on a record that already
    // has one. The emptiness test must precede the look at the first character.
    for (size_t i = 2; i < args.size() && !args[i].empty() && args[i][0] == '-'; ++i)
        if (kind.iac_ApplyOption(id, item, args[i].c_str()) == ItemRecord::kNoItem) return kInvalidItem;
    ApplyRandomOptions(item);
    // An amulet made above level 0 takes one accessory step per level.
    if (TheHooks().accessoryStep != nullptr) {
        // The level is read after the operator's options are in. Level 3 asks for steps 1, 2 and
        // 3, and the first step that changes nothing ends the loop. The counter is an int because
        // a byte could never pass level 255.
        const uint8_t level = kind.iac_GetUpgradeLevel(item);
        uint8_t changed[3];
        for (int i = 1; i <= level && TheHooks().accessoryStep(item, changed, 1, uint8_t(i)); ++i) {
        }
    }
    sp_MakeItem(player, item);
    return nullptr;
}

} // namespace ItemCreate
