// Item records from a peer: a list of records, each a length byte and that
// many bytes of a total form, read by the kinds of the sample world's item
// table. A record never reads past its length byte nor writes past the
// record; what reads writes back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "item/ItemAttribute.h"
#include "tools/worldgen/DataBoxesWorld.h"

namespace {

bool LoadSampleItems() {
    char folder[] = "/tmp/fuzz_item_attributesXXXXXX";
    if (!mkdtemp(folder)) return false;
    const std::string root = std::string(folder) + "/";
    if (!worldgen::DataBoxWorld::Sample().Write(root)) return false;
    return g_ItemDataBox.idb_TryLoad(root.c_str()) == nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool loaded = LoadSampleItems();
    if (!loaded) abort();
    size_t at = 0;
    while (at < size) {
        const size_t length = data[at];
        const uint8_t* record = data + at + 1;
        const size_t room = size - at - 1;
        const size_t n = length < room ? length : room;
        ItemInventoryCell cell;
        const uint8_t* end = cell.iic_ReadTotal(record, record + n);
        if (end != nullptr) {
            if (end < record || end > record + n) abort();
            uint8_t out[ItemAttributeClass::kMaxTotalForm];
            uint8_t* written = cell.iic_WriteTotal(*cell.iic_Kind, cell.iic_Item.ir_ItemID, out);
            if (written - out != end - record || written - out > ItemAttributeClass::kMaxTotalForm) abort();
            if (written - out != cell.iic_Kind->iac_TotalSize(cell.iic_Item)) abort();
        }
        // The same bytes as an attribute form of the kind the first byte names.
        if (n > 0) {
            ItemRecord r;
            const ItemAttributeClass& kind = ItemAttributeClassContainer::Get().iacc_OfClass(record[0] % 40);
            const uint8_t* e = kind.iac_ReadAttribute(r, record + 1, record + n);
            if (e != nullptr && (e < record + 1 || e > record + n)) abort();
            if (e != nullptr && kind.iac_AttributeSize(r.ir_Attr) > ItemAttributeClass::kMaxAttributeForm) abort();
        }
        at += 1 + n;
    }
    return 0;
}
