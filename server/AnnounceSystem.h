#pragma once
// Server-wide announcements: notable events (a high upgrade, a level, a
// promotion, a title, a roar, a proposal, a wedding) become texts formatted
// from the announcement table and go to the world manager as 25/1, which
// spreads them; the zone does not show them itself.
//
// Each announcement takes the player objects of the caller (anything with
// so_GetName(), the 20-byte character name) or the names themselves, and
// answers 1 when the announcement went to a world manager link, else 0.
#include <concepts>
#include <cstdint>

#include "foundation/DataReader.h"
#include "foundation/Names.h"
#include "server/AnnounceFormat.h"
#include "server/PacketReader.h"
#include "server/ServerTableRows.h"

#pragma pack(push, 1)
// NC_ANNOUNCE_Z2W_CMD: length bytes of text follow, the terminator counted.
struct AnnounceHead {
    uint16_t command;
    uint8_t type;
    uint8_t length;
};
ZONE_PACKET_LAYOUT(AnnounceHead, 4);
#pragma pack(pop)

template <class T>
concept NamedCharacter = requires(const T& p) {
    { p.so_GetName() } -> std::convertible_to<const Name5&>;
};

class CAnnounceSystem {
public:
    // Rows of the announcement table, by index; the index is also the type.
    enum Row : uint8_t {
        kUpgrade = 1, kLevelUp = 4, kPromote = 5, kTitle = 6, kRoar = 11, kPropose = 12, kWedding = 13,
    };
    static constexpr size_t kTextBuffer = 256;
    // The length byte counts the text and its terminator.
    static constexpr size_t kMaxText = 254;

    // "AnnounceData.orv" below the data root; false when it cannot be read.
    bool as_Load(const char* root = "../9Data/Orvel/");
    // The row of an index, or null when the table does not hold it.
    const AnnounceData* as_Row(uint32_t index) const;

    // 25/1 {type, length, text, 0} on a world manager link. A text longer
    // than 254 bytes is cut at a character boundary. 1 when sent.
    int Send_PROTO_NC_ANNOUNCE_Z2W_CMD(uint8_t type, const char* text);

    int AnnounceUpgrade(const Name5& name, uint32_t itemId, uint32_t level);
    int AnnounceLevelUp(const Name5& name, uint32_t level);
    int AnnouncePromote(const Name5& name, uint32_t classId);
    int AnnounceTitle(const Name5& name, uint32_t title, uint32_t level);
    int AnnounceRoar(const Name5& name, const char* message);
    int AnnouncePropose(const Name5& first, const Name5& second);
    int AnnounceWedding(const Name5& first, const Name5& second);
    // Picking up an item announces nothing.
    int AnnouncePickup() { return 0; }

    template <NamedCharacter P>
    int AnnounceUpgrade(const P& player, uint32_t itemId, uint32_t level) {
        return AnnounceUpgrade(player.so_GetName(), itemId, level);
    }
    template <NamedCharacter P>
    int AnnounceLevelUp(const P& player, uint32_t level) {
        return AnnounceLevelUp(player.so_GetName(), level);
    }
    template <NamedCharacter P>
    int AnnouncePromote(const P& player, uint32_t classId) {
        return AnnouncePromote(player.so_GetName(), classId);
    }
    template <NamedCharacter P>
    int AnnounceTitle(const P& player, uint32_t title, uint32_t level) {
        return AnnounceTitle(player.so_GetName(), title, level);
    }
    template <NamedCharacter P>
    int AnnounceRoar(const P& player, const char* message) {
        return AnnounceRoar(player.so_GetName(), message);
    }
    template <NamedCharacter P>
    int AnnouncePropose(const P& first, const P& second) {
        return AnnouncePropose(first.so_GetName(), second.so_GetName());
    }
    template <NamedCharacter P>
    int AnnounceWedding(const P& first, const P& second) {
        return AnnounceWedding(first.so_GetName(), second.so_GetName());
    }

private:
    // Formats the row's text with the arguments and sends it as its type.
    int Announce(uint8_t row, std::initializer_list<AnnounceFormat::Arg> args);

    BinaryDataBox<AnnounceData> table_;
};

// The process's announcement system ("gAnnounceSystem" of the loading stages).
extern CAnnounceSystem gAnnounceSystem;
