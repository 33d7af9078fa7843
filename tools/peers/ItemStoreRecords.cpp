/*
 * Turns a character's boxes into item frames. For each of four box types, ItemRecordFrames appends
 * list records until a frame is full, sends it off through ItemFrame without the send flag, and
 * ends the box with a flagged frame. Nothing is kept between calls.
 */
#include "tools/peers/ItemStoreRecords.h"

#include <cstring>

#include "player/CharacterDataRecords.h"
#include "server/ProtocolCommands.h"

namespace peers {

namespace {

Frame ItemFrame(uint16_t zoneHandle, uint32_t charNo, uint8_t selector, bool send, const std::string& records,
                int count) {
    layout::NC_CHAR_ZONE_ITEM_CMD head{};
    head.head.zoneHandle = zoneHandle;
    head.head.nCharRegNo = charNo;
    head.sendFlag = send ? 0x80 : 0;
    head.boxSelector = selector;
    head.count = uint8_t(count);
    Frame f;
    f.command = proto::NC_CHAR_ZONE_ITEM_CMD.Word();
    // The struct's first two bytes are skipped because the frame carries the command apart from
    // its body.
    f.body.assign(reinterpret_cast<const char*>(&head) + 2, sizeof head - 2);
    f.body += records;
    return f;
}

} // namespace

std::vector<Frame> ItemRecordFrames(const CharacterItems* items, uint16_t zoneHandle, uint32_t charNo) {
    struct Box {
        uint8_t type, selectorBit;
    } boxes[] = {{9, 2}, {8, 3}, {12, 4}, {15, 5}};
    std::vector<Frame> out;
    for (const Box& b : boxes) {
        const uint8_t selector = uint8_t(1u << b.selectorBit);
        std::string records;
        int count = 0;
        if (items != nullptr)
            for (const StoredItem& i : items->Box(b.type)) {
                const std::vector<uint8_t> r = i.ListRecord();
                // The count travels in one byte, hence 255. The flush comes before the append, so
                // the record that did not fit opens the next frame and the closing frame of a
                // filled box is not empty.
                if (count == 255 || int(records.size() + r.size()) > kItemRecordBytesPerFrame) {
                    out.push_back(ItemFrame(zoneHandle, charNo, selector, false, records, count));
                    records.clear();
                    count = 0;
                }
                records.append(r.begin(), r.end());
                ++count;
            }
        out.push_back(ItemFrame(zoneHandle, charNo, selector, true, records, count));
    }
    return out;
}

} // namespace peers
