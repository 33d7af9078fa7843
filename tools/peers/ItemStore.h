#pragma once
// The items of the local world's characters: one text file per character
// (LocalWorld/Items/<character number>.txt), shared by the world manager
// peer, which sends them at login (4/46 and the base record's money and
// fame), and the game database peer. Lines:
//   money 1000
//   fame 5
//   storagemoney 0
//   item <box type> <slot> <registration number, 16 hex digits> <item id> <attribute form in hex, or ->
//   purchase <key> <goods number> <value> <value>   (an item-mall purchase waiting)
// '#' starts a comment. Box types 0 to 16, slots below 1024, item ids below
// 0xFFFF, attribute forms of at most 101 bytes; a character has at most one
// item per cell.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace peers {

struct StoredItem {
    uint8_t box = 9;
    uint16_t slot = 0;
    uint64_t regNo = 0;
    uint16_t itemID = 0;
    std::vector<uint8_t> attributes;  // the item kind's attribute form

    // The database list record: length byte, location word, total form.
    std::vector<uint8_t> ListRecord() const;
};

// An item-mall purchase waiting in the charged inventory.
struct Purchase {
    uint32_t key = 0, goodsNo = 0, value2 = 0, value3 = 0;
};

struct CharacterItems {
    uint64_t money = 0;
    uint32_t fame = 0;
    uint64_t storageMoney = 0;
    std::vector<StoredItem> items;  // by box type, then slot
    std::vector<Purchase> purchases;  // in the order the list gives them

    // The items of one box type, by slot.
    std::vector<StoredItem> Box(uint8_t box) const;
    // Replaces the text's; false (with the line's fault) on a bad line.
    bool Parse(std::string_view text, std::string* error);
    std::string Text() const;
    // False (with the fault) for an item that does not fit the store.
    bool Add(const StoredItem& item, std::string* error);
};

// Every character's items; safe to use from the peers' threads.
class ItemStore {
public:
    // The folder of a generated world's item files.
    static std::string FolderIn(const std::string& worldRoot);
    static std::string FileOf(const std::string& folder, uint32_t charNo);

    // Reads every "<number>.txt" of the folder; a missing folder is an empty
    // store. False with the file and line of the first fault.
    bool Load(const std::string& folder, std::string* error);
    bool Save(const std::string& folder) const;

    std::optional<CharacterItems> Get(uint32_t charNo) const;
    void Put(uint32_t charNo, CharacterItems items);

private:
    mutable std::mutex lock_;
    std::map<uint32_t, CharacterItems> characters_;
};

} // namespace peers
