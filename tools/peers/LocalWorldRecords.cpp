/*
 * Builds the frames that answer a zone from stored characters: the registration lookup and check,
 * the full set of login records, and world events. A record is zeroed, filled and turned into a
 * frame by ToFrame; counted lists then append their entries to the body, so the count in the fixed
 * part must match the bytes added. CharacterDataAnswer brings most helpers together and closes its
 * list with an acknowledgement. The store is read without locking here, so callers such as
 * LocalWorld hold the store's lock during the call.
 */
#include "tools/peers/LocalWorldRecords.h"
#include "tools/peers/TitlePlay.h"
#include "tools/peers/CardPlay.h"

#include <algorithm>
#include <cstring>

#include "server/ProtocolCommands.h"
#include "server/WorldManagerPackets.h"
#include "tools/peers/ItemStoreRecords.h"

namespace peers {

namespace {

// The frame of a layout; the command word is taken from word.
template <class T>
Frame ToFrame(ProtocolCommand word, const T& layout) {
    Frame f;
    f.command = word.Word();
    // The layouts begin with the two bytes of the command word. The frame carries that word
    // separately, so the body starts after it and is two bytes shorter than the struct.
    f.body.assign(reinterpret_cast<const char*>(&layout) + 2, sizeof(T) - 2);
    return f;
}

void CopyText(char* field, size_t size, const std::string& text) {
    // Clearing first keeps old bytes out of the tail of the field. Text as long as the field or
    // longer is cut and leaves no closing zero, which FieldText allows for when reading.
    memset(field, 0, size);
    memcpy(field, text.data(), std::min(size, text.size()));
}

// A counted record's 16-bit entries after its fixed part.
Frame WithEntries(Frame f, const std::vector<uint16_t>& entries) {
    // Appends two bytes per entry and leaves the record's count alone: the caller must have set it
    // from the same list.
    f.body.append(reinterpret_cast<const char*>(entries.data()), entries.size() * 2);
    return f;
}

layout::CharRecordHead RecordsHead(uint16_t zoneHandle, uint32_t charNo) {
    layout::CharRecordHead h{};
    h.zoneHandle = zoneHandle;
    h.nCharRegNo = charNo;
    return h;
}

// A record of type T with only its head set (counts 0).
template <class T>
T Empty(uint16_t zoneHandle, uint32_t charNo) {
    T t{};
    t.head = RecordsHead(zoneHandle, charNo);
    return t;
}

// An empty list record whose own nCharRegNo repeats the head's.
template <class T>
T EmptyList(uint16_t zoneHandle, uint32_t charNo) {
    T t = Empty<T>(zoneHandle, charNo);
    t.nCharRegNo = charNo;
    return t;
}

// The stored card collection: album, bookmarks, taken rewards.
std::vector<Frame> CardRecordFrames(uint16_t h, uint32_t n) {
    // Kept in a local, because the table below points at its strings until the loop ends.
    const CardPlay::Cards cards = TheCardPlay().Of(n);
    const std::pair<ProtocolCommand, std::pair<const std::string*, size_t>> lists[] = {
        {proto::NC_CHAR_ZONE_CARDCOLLECT_CMD, {&cards.album, 11}},
        {proto::NC_CHAR_ZONE_CARDCOLLECT_BOOKMARK_CMD, {&cards.bookmarks, 4}},
        {proto::NC_CHAR_ZONE_CARDCOLLECT_REWARD_CMD, {&cards.rewards, 2}}};
    std::vector<Frame> out;
    for (const auto& [word, list] : lists) {
        auto record = EmptyList<layout::CardCollectRecord>(h, n);
        // The count is the number of whole entries of 11, 4 or 2 bytes: an album string of 33
        // bytes gives 3. The string is then appended as it is, so its length must be a multiple of
        // the entry size.
        record.count = uint16_t(list.first->size() / list.second);
        Frame f = ToFrame(word, record);
        f.body += *list.first;
        out.push_back(std::move(f));
    }
    return out;
}

// Copies the character store's values; fields not set here stay zero. Money and fame are
// provisional, as CharacterDataAnswer replaces them when the item store holds the character.
layout::CharBaseRecord Base(const StoredCharacter& c) {
    layout::CharBaseRecord b{};
    b.nCharRegNo = c.charNo;
    CopyText(b.charID, sizeof b.charID, c.id);
    b.level = c.level;
    b.exp = c.exp;
    b.hpStones = c.hpStones;
    b.spStones = c.spStones;
    b.hp = c.hp;
    b.sp = c.sp;
    b.fame = c.fame;
    b.money = c.money;
    CopyText(b.mapName, sizeof b.mapName, c.map);
    b.x = c.x;
    b.y = c.y;
    b.direction = c.direction;
    b.adminLevel = c.adminLevel;
    return b;
}

} // namespace

// Stops at the first zero byte or at the end of the field, so a name that fills the field needs no
// closing zero.
std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

Frame RegistNumberAnswer(const CharacterStore& store, const layout::NC_CHAR_REGISTNUMBER_REQ& request) {
    std::string id = FieldText(request.charID, sizeof request.charID);
    layout::NC_CHAR_REGISTNUMBER_ACK a{};
    a.zoneHandle = request.zoneHandle;
    a.record.nWMSHandle = request.nWMSHandle;
    // The name goes back byte for byte as it was asked, whether or not it is known, along with the
    // request's two handles.
    memcpy(a.record.charID, request.charID, sizeof a.record.charID);
    if (const StoredCharacter* c = store.FindByID(id)) {
        a.record.nUserRegNo = c->userNo;
        a.record.nCharRegNo = c->charNo;
    } else {
        // An unknown name is still answered, with all bits set in both numbers, so the zone is not
        // left waiting.
        a.record.nUserRegNo = 0xFFFFFFFFu;
        a.record.nCharRegNo = 0xFFFFFFFFu;
    }
    return ToFrame(proto::NC_CHAR_REGISTNUMBER_ACK, a);
}

Frame RegistVerifyAnswer(const CharacterStore& store, const layout::NC_CHAR_REGNUM_VARIFICATION_REQ& request) {
    layout::NC_CHAR_REGNUM_VARIFICATION_ACK a{};
    a.handle = request.handle;
    a.charNo = request.charNo;
    const StoredCharacter* c = store.FindByID(FieldText(request.charID, sizeof request.charID));
    // The name must exist and belong to the number asked about; a known name with another number
    // also gives 0.
    a.result = c != nullptr && c->charNo == request.charNo ? 1 : 0;
    return ToFrame(ProtocolCommand{DEPT_CHAR, 180}, a);
}

// 4/36 in parts of at most 500 skills: flags bit 0 on the first part, bit 1
// on the last, bits 2-7 the part's number; one empty part without skills.
static std::vector<Frame> SkillParts(uint16_t h, uint32_t n, const std::vector<StoredSkill>& skills) {
    constexpr size_t kPart = 500;
    std::vector<Frame> parts;
    size_t at = 0;
    uint8_t number = 0;
    // The test stands at the end so that an empty list still makes one part. Its flags are 3,
    // first and last at once.
    do {
        const size_t count = std::min(kPart, skills.size() - at);
        auto head = EmptyList<layout::NC_CHAR_ZONE_SKILL_CMD>(h, n);
        // 1200 skills make three parts of 500, 500 and 200 with flags 1, 4 and 10: first; number
        // 1; last with number 2. The total is the same in each part, while the count is the part's
        // own.
        head.partFlags = uint8_t((at == 0 ? 1 : 0) | (at + count >= skills.size() ? 2 : 0) | number << 2);
        head.total = uint16_t(skills.size());
        head.count = uint16_t(count);
        Frame f = ToFrame(proto::NC_CHAR_ZONE_SKILL_CMD, head);
        for (size_t i = at; i < at + count; ++i) {
            const StoredSkill& k = skills[i];
            // Each skill takes 16 packed bytes: 4, 2, 4, 2 and 4. The pieces are copied one by one
            // because a struct would normally get padding before the 4-byte value at offset 6.
            uint8_t r[16];
            memcpy(r, &k.saveTime, 4);
            memcpy(r + 4, &k.id, 2);
            memcpy(r + 6, &k.coolSeconds, 4);
            memcpy(r + 10, &k.empower, 2);
            memcpy(r + 12, &k.mastery, 4);
            f.body.append(reinterpret_cast<const char*>(r), sizeof r);
        }
        parts.push_back(std::move(f));
        at += count;
        // The part number has six bits in the flags, so it wraps to 0 after 63.
        number = uint8_t((number + 1) & 0x3F);
    } while (at < skills.size());
    return parts;
}

// The frames are built in a fixed order, from the base record to the closing acknowledgement.
// items may be null; money and fame then come from the character store and the item records are
// made without held items.
std::vector<Frame> CharacterDataAnswer(const CharacterStore& store, const layout::NC_CHAR_ZONE_CHARDATA_REQ& request,
                                       const ItemStore* items) {
    const uint16_t h = request.zoneHandle;
    const StoredCharacter* c = store.FindByCharNo(request.nCharRegNo);
    // The number and the name must belong to the same stored character. Otherwise the only frame
    // is the failure, and no partial data goes out.
    if (c == nullptr || c->id != FieldText(request.charID, sizeof request.charID)) {
        layout::NC_CHAR_ZONE_CHARDATAFAIL_ACK fail{};
        fail.zoneHandle = h;
        return {ToFrame(proto::NC_CHAR_ZONE_CHARDATAFAIL_ACK, fail)};
    }
    const uint32_t n = c->charNo;
    std::vector<Frame> out;

    layout::NC_CHAR_ZONE_BASE_CMD base{};
    base.head = RecordsHead(h, n);
    base.base = Base(*c);
    // The item store keeps the money and fame of a character it holds.
    const std::optional<CharacterItems> held = items ? items->Get(n) : std::nullopt;
    // Once the item store holds the character, its values are the newer ones, since item requests
    // change them there and not in the character store.
    if (held) {
        base.base.money = held->money;
        base.base.fame = held->fame;
    }
    out.push_back(ToFrame(proto::NC_CHAR_ZONE_BASE_CMD, base));

    auto shape = Empty<layout::NC_CHAR_ZONE_SHAPE_CMD>(h, n);
    // The class takes bits 2 to 6 and the gender bit 7: class 3 gives 12, or 140 with a gender
    // other than 0. The mask keeps a class above 31 from spilling into the gender bit.
    shape.shape = uint32_t(c->classId & 0x1F) << 2 | (c->gender != 0 ? 0x80u : 0u);
    out.push_back(ToFrame(proto::NC_CHAR_ZONE_SHAPE_CMD, shape));

    // Quests, states, skills, passives, items and the rest: empty lists, as a
    // new character has them.
    auto doing = EmptyList<layout::NC_CHAR_ZONE_QUEST_DOING_CMD>(h, n);
    doing.firstPart = 1;
    // The stored quests are 32 bytes each and the count field has 8 bits, hence the cap of 255. A
    // string of 70 bytes counts as 2 quests.
    doing.count = uint8_t(std::min<size_t>(c->questsDoing.size() / 32, 255));
    Frame doingFrame = ToFrame(proto::NC_CHAR_ZONE_QUEST_DOING_CMD, doing);
    // The length is cut from the count and not from the stored string, so leftover bytes or quests
    // over the cap are not sent: 70 stored bytes send 64.
    doingFrame.body += c->questsDoing.substr(0, size_t(doing.count) * 32);
    out.push_back(std::move(doingFrame));
    auto done = EmptyList<layout::NC_CHAR_ZONE__DONE_CMD>(h, n);
    // Finished quests are 10 bytes each, with at most 3000 in the frame; the substr below cuts to
    // the same count.
    done.count = uint16_t(std::min<size_t>(c->questsDone.size() / 10, 3000));
    Frame doneFrame = ToFrame(proto::NC_CHAR_ZONE__DONE_CMD, done);
    doneFrame.body += c->questsDone.substr(0, size_t(done.count) * 10);
    out.push_back(std::move(doneFrame));
    auto read = EmptyList<layout::NC_CHAR_ZONE_QUEST_READ_CMD>(h, n);
    read.count = uint16_t(c->questsRead.size());
    out.push_back(WithEntries(ToFrame(proto::NC_CHAR_ZONE_QUEST_READ_CMD, read), c->questsRead));
    auto repeat = EmptyList<layout::NC_CHAR_ZONE_QUEST_REPEAT_CMD>(h, n);
    // Repeat quests have 32-byte entries like the running ones, but a cap of 249.
    repeat.count = uint16_t(std::min<size_t>(c->questsRepeat.size() / 32, 249));
    Frame repeatFrame = ToFrame(proto::NC_CHAR_ZONE_QUEST_REPEAT_CMD, repeat);
    repeatFrame.body += c->questsRepeat.substr(0, size_t(repeat.count) * 32);
    out.push_back(std::move(repeatFrame));
    auto states = EmptyList<layout::NC_CHAR_ZONE_ABSTATE_CMD>(h, n);
    // States are 36 bytes each, and an incomplete one at the end is left out of both the count and
    // the body.
    states.count = uint16_t(c->states.size() / 36);
    Frame stateFrame = ToFrame(proto::NC_CHAR_ZONE_ABSTATE_CMD, states);
    stateFrame.body += c->states.substr(0, size_t(states.count) * 36);
    out.push_back(std::move(stateFrame));
    for (Frame& f : SkillParts(h, n, c->skills)) out.push_back(std::move(f));
    out.push_back(ToFrame(proto::NC_CHAR_ZONE_PASSIVE_CMD, Empty<layout::NC_CHAR_ZONE_PASSIVE_CMD>(h, n)));
    auto guild = Empty<layout::NC_CHAR_ZONE_GUILD_CMD>(h, n);
    guild.guildNo = c->guildNo;
    out.push_back(ToFrame(proto::NC_CHAR_ZONE_GUILD_CMD, guild));
    auto academy = Empty<layout::NC_CHAR_GUILD_ACADEMY_ZONE_CMD>(h, n);
    academy.academyNo = c->academyNo;
    out.push_back(ToFrame(proto::NC_CHAR_GUILD_ACADEMY_ZONE_CMD, academy));
    // Inventory, equipment, mini house, action items: the character's items.
    for (Frame& f : ItemRecordFrames(held ? &*held : nullptr, h, n)) out.push_back(std::move(f));
    auto chests = Empty<layout::NC_CHAR_ZONE_CHESTINFO_CMD>(h, n);
    chests.count = uint16_t(c->chests.size());
    out.push_back(WithEntries(ToFrame(proto::NC_CHAR_ZONE_CHESTINFO_CMD, chests), c->chests));
    auto game = Empty<layout::NC_CHAR_ZONE_GAME_CMD>(h, n);
    // 0xFFFF stands for no party and no raid. LocalWorld later lets the party play edit this
    // record for a character who is in one.
    game.partyNo = 0xFFFF;
    game.raidNo = 0xFFFF;
    out.push_back(ToFrame(proto::NC_CHAR_ZONE_GAME_CMD, game));
    // Sent with only its head set; LocalWorld then passes the whole list to the charged play's
    // FillLogin.
    out.push_back(ToFrame(proto::NC_CHAR_ZONE_CHARGEDBUFF_CMD, Empty<layout::NC_CHAR_ZONE_CHARGEDBUFF_CMD>(h, n)));
    out.push_back(ToFrame(proto::NC_CHAR_GET_CHAT_BLOCK_SPAMMER_CMD,
                          Empty<layout::NC_CHAR_GET_CHAT_BLOCK_SPAMMER_CMD>(h, n)));
    out.push_back(ToFrame(proto::NC_CHAR_ITEMACTIONCOOLTIME_ZONE_CMD,
                          Empty<layout::NC_CHAR_ITEMACTIONCOOLTIME_ZONE_CMD>(h, n)));
    for (Frame& f : CardRecordFrames(h, n)) out.push_back(std::move(f));
    auto tutorial = Empty<layout::NC_CHAR_TUTORIAL_INFO_ZONE_CMD>(h, n);
    tutorial.tutorialState = c->tutorial;
    out.push_back(ToFrame(proto::NC_CHAR_TUTORIAL_INFO_ZONE_CMD, tutorial));
    out.push_back(ToFrame(proto::NC_CHAR_ZONE_CHAT_COLOR_CMD, Empty<layout::NC_CHAR_ZONE_CHAT_COLOR_CMD>(h, n)));

    out.push_back(TitleBlock(*c, h));

    // Must stay the last record built here, as it tells the zone that the character data is
    // complete.
    layout::NC_CHAR_ZONE_CHARDATA_ACK end{};
    end.zoneHandle = h;
    out.push_back(ToFrame(proto::NC_CHAR_ZONE_CHARDATA_ACK, end));
    return out;
}

// The event carries one state in the first slot. The others are set to the no-state value
// explicitly, because the zeroed record would leave 0 there.
layout::WorldEventRecord WorldEventFor(uint16_t id, int32_t start, int32_t end, uint16_t abstateID) {
    layout::WorldEventRecord r{};
    r.id = id;
    r.start = start;
    r.end = end;
    r.abstateIDs[0] = abstateID;
    for (int i = 1; i < layout::kWorldEventStates; ++i) r.abstateIDs[i] = layout::kWorldEventNoState;
    return r;
}

Frame WorldEventAdd(const layout::WorldEventRecord& record) {
    layout::NC_EVENT_ADD_UPDATE_EVENT_CMD p{};
    p.record = record;
    return ToFrame(proto::NC_EVENT_ADD_UPDATE_EVENT_CMD, p);
}

Frame WorldEventDelete(uint16_t id) {
    layout::NC_EVENT_DEL_EVENT_CMD p{};
    p.id = id;
    return ToFrame(proto::NC_EVENT_DEL_EVENT_CMD, p);
}

} // namespace peers
