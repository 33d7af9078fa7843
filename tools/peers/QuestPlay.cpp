/*
 * Answers quest requests through rules taught to the item play, and keeps the quest lists that a
 * character save carries. A rule reads the character number, applies the change through the edit
 * callback and builds its answer from the request's own bytes. Single quests are moved between
 * lists by RemoveQuest and PutQuestRecord, while KeepQuestSave replaces lists from a save. Three
 * lists are byte strings of fixed-size entries that begin with the quest id; questsRead is a
 * vector of ids.
 */
#include "tools/peers/QuestPlay.h"

#include "tools/peers/PlayBytes.h"

namespace peers {

using namespace play;

namespace questplay {

constexpr uint16_t kSuccess = 2881;
constexpr size_t kRecord = 32, kDone = 10;
constexpr uint8_t kDoing = 6, kEndReady = 8, kFailed = 7, kDoneState = 2, kRepeat = 4, kRead = 20;
// 17/26's body: the record at 13, the lock index at 80, the count at 82,
// the 38-byte entries from 83 (cell at 24, number at 26, id at 34, the
// attribute offset at 36, counted from the body's start).
constexpr size_t kRewardRecord = 13, kMoney = 45, kExp = 49, kFame = 53, kLockAt = 80, kCountAt = 82, kEntries = 83,
                 kEntry = 38;

uint16_t QuestOf(const std::string& record) { return Field<uint16_t>(record, 0); }

// Works for both entry sizes because the quest id is the first two bytes of each. Only whole
// entries are copied, so a trailing fragment is dropped: 70 bytes at size 32 are read as two
// records and the last 6 bytes go.
void EraseEvery(std::string& list, size_t size, uint16_t quest) {
    std::string kept;
    for (size_t at = 0; at + size <= list.size(); at += size)
        if (Field<uint16_t>(list, at) != quest) kept.append(list, at, size);
    list = kept;
}

// {handle, character number} of a quest request, then what follows.
Frame QuestHead(const Frame& f, uint32_t command) {
    Frame a;
    a.command = Word(17, command);
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, 0));
    Put<uint32_t>(a.body, Field<uint32_t>(f.body, 2));
    return a;
}

// The record of 17/3 (kind at 6, record at 7).
Frame SetInfoAnswer(const Frame& f, uint16_t code) {
    Frame a = QuestHead(f, 4);
    // One kind byte and the 32-byte record are echoed together, which makes a body of 6 + 33 + 2 =
    // 41 bytes.
    a.body.append(f.body, 6, 1 + kRecord);
    Put<uint16_t>(a.body, code);
    return a;
}

// 17/6, 17/10: {head, quest, result}; 17/25: {head, result, quest}.
Frame QuestAnswer(const Frame& f, uint32_t command, uint16_t code) {
    Frame a = QuestHead(f, command);
    if (command == 25) Put<uint16_t>(a.body, code);
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, 6));
    if (command != 25) Put<uint16_t>(a.body, code);
    return a;
}

// Echoes the byte at 12, the record and the lock index between the head and the code; money, exp,
// fame and items are not sent back.
Frame DoneAnswer(const Frame& f, uint16_t code) {
    Frame a = QuestHead(f, 27);
    Put<uint8_t>(a.body, Field<uint8_t>(f.body, 12));
    a.body.append(f.body, kRewardRecord, kRecord);
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, kLockAt));
    Put<uint16_t>(a.body, code);
    return a;
}

// Makes a rule that edits only the stored character. need is the shortest body accepted, and
// answer picks the layout: 4 echoes the whole record, other numbers go through QuestAnswer. The
// lambdas copy edit, change and answer because they are called after this function has returned.
ItemDBPlay::Rule StoreRule(QuestCharacterEdit edit, size_t need, uint32_t answer,
                           std::function<void(const Frame&, StoredCharacter&)> change) {
    ItemDBPlay::Rule r;
    r.changes = false;
    r.character = [need](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, need); };
    // The code is set to 1 before the edit, so a false return, such as for an unknown character,
    // does not leave a success code behind.
    r.apply = [edit, change](const Frame& f, CharacterItems&, uint16_t* code) {
        *code = 1;
        return edit(Field<uint32_t>(f.body, 2), [&](StoredCharacter& c) { change(f, c); });
    };
    if (answer == 4) {
        r.success = [](const Frame& f, const CharacterItems&) { return SetInfoAnswer(f, kSuccess); };
        r.failure = [](const Frame& f, uint16_t code) { return SetInfoAnswer(f, code); };
    } else {
        r.success = [answer](const Frame& f, const CharacterItems&) { return QuestAnswer(f, answer, kSuccess); };
        r.failure = [answer](const Frame& f, uint16_t code) { return QuestAnswer(f, answer, code); };
    }
    return r;
}

} // namespace questplay

// Clears the quest from all four lists, so a caller that adds it afterwards leaves it in just one.
void RemoveQuest(StoredCharacter& c, uint16_t quest) {
    using namespace questplay;
    EraseEvery(c.questsDoing, kRecord, quest);
    EraseEvery(c.questsDone, kDone, quest);
    EraseEvery(c.questsRepeat, kRecord, quest);
    std::vector<uint16_t> read;
    for (uint16_t q : c.questsRead)
        if (q != quest) read.push_back(q);
    c.questsRead = read;
}

// A short record returns before the removal and changes nothing. A full one first leaves its old
// list, so a quest going from doing to done is not kept in both.
void PutQuestRecord(StoredCharacter& c, const std::string& record) {
    using namespace questplay;
    if (record.size() < kRecord) return;
    const uint16_t quest = QuestOf(record);
    const uint8_t state = uint8_t(record[2]);
    RemoveQuest(c, quest);
    if (state >= kDoing && state <= kEndReady) c.questsDoing.append(record, 0, kRecord);
    if (state == kRepeat) c.questsRepeat.append(record, 0, kRecord);
    if (state == kRead) c.questsRead.push_back(quest);
    if (state == kDoneState) {
        Put<uint16_t>(c.questsDone, quest);
        // With the two-byte id this makes the 10 bytes of kDone, the step by which EraseEvery
        // walks the list.
        c.questsDone.append(record, 11, 8);  // the end time
    }
    (void)kFailed;
}

void TeachQuestRequests(ItemDBPlay& play, QuestCharacterEdit edit) {
    using namespace questplay;
    play.Teach(Word(17, 3), StoreRule(edit, 7 + kRecord, 4, [](const Frame& f, StoredCharacter& c) {
                   PutQuestRecord(c, f.body.substr(7, kRecord));
               }));
    play.Teach(Word(17, 5), StoreRule(edit, 8, 6, [](const Frame& f, StoredCharacter& c) {
                   RemoveQuest(c, Field<uint16_t>(f.body, 6));
               }));
    // Needs 8 bytes: the 6-byte head and the quest id. Removing before adding keeps a repeated
    // request from listing the quest twice as read.
    play.Teach(Word(17, 9), StoreRule(edit, 8, 10, [](const Frame& f, StoredCharacter& c) {
                   RemoveQuest(c, Field<uint16_t>(f.body, 6));
                   c.questsRead.push_back(Field<uint16_t>(f.body, 6));
               }));
    play.Teach(Word(17, 24), StoreRule(edit, 8, 25, [](const Frame& f, StoredCharacter& c) {
                   RemoveQuest(c, Field<uint16_t>(f.body, 6));
                   c.questsRead.push_back(Field<uint16_t>(f.body, 6));
               }));

    ItemDBPlay::Rule done;
    done.character = [](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, kEntries); };
    // Items are placed first and the character is edited last, so a refused item leaves exp and
    // quest lists untouched.
    done.apply = [edit](const Frame& f, CharacterItems& items, uint16_t* code) {
        *code = 1;
        const size_t n = uint8_t(f.body[kCountAt]);
        // Checks the whole entry table before the loop reads it; with n = 2 the body must hold at
        // least 83 + 76 = 159 bytes.
        if (f.body.size() < kEntries + kEntry * n) return false;
        for (size_t i = 0; i < n; ++i) {
            const size_t at = kEntries + kEntry * i;
            const size_t form = Field<uint16_t>(f.body, at + 36);
            // An item's attributes end where the next item's begin, and the last one's at the
            // body's end. Offsets 159 and 170 in a 200-byte body give 11 and 30 bytes.
            const size_t end = i + 1 < n ? Field<uint16_t>(f.body, at + kEntry + 36) : f.body.size();
            const uint16_t cell = Field<uint16_t>(f.body, at + 24);
            // Refuses offsets that run backwards or past the body, and a cell that already holds
            // an item, including one placed earlier in this loop.
            if (form > end || end > f.body.size() || At(items, cell) != nullptr) return false;
            StoredItem s;
            // The cell packs the box in its upper six bits and the slot in its lower ten: 9217 is
            // box 9, slot 1.
            s.box = uint8_t(cell >> 10);
            s.slot = cell & 0x3FF;
            s.regNo = Field<uint64_t>(f.body, at + 26);
            s.itemID = Field<uint16_t>(f.body, at + 34);
            s.attributes.assign(f.body.begin() + long(form), f.body.begin() + long(end));
            std::string error;
            if (!items.Add(s, &error)) return false;
        }
        items.money += Field<uint32_t>(f.body, kMoney);
        items.fame += Field<uint32_t>(f.body, kFame);
        const uint32_t exp = Field<uint32_t>(f.body, kExp);
        const std::string record = f.body.substr(kRewardRecord, kRecord);
        // Money and fame live with the items, but exp and the quest record belong to the stored
        // character, hence the separate edit.
        return edit(Field<uint32_t>(f.body, 2), [&](StoredCharacter& c) {
            c.exp += exp;
            PutQuestRecord(c, record);
        });
    };
    done.success = [](const Frame& f, const CharacterItems&) { return DoneAnswer(f, kSuccess); };
    done.failure = [](const Frame& f, uint16_t code) { return DoneAnswer(f, code); };
    play.Teach(Word(17, 26), done);
}

// True means the frame was a quest save, not that it was stored: a short body or an unknown
// character is taken and ignored, with the old lists kept.
bool KeepQuestSave(CharacterStore& store, const Frame& f) {
    using namespace questplay;
    const uint16_t doing = Word(16, 15), done = Word(16, 16), read = Word(16, 41), repeat = Word(16, 43);
    if (f.command != doing && f.command != done && f.command != read && f.command != repeat) return false;
    if (f.body.size() < 8) return true;
    StoredCharacter* c = store.FindByCharNo(Field<uint32_t>(f.body, 2));
    if (c == nullptr) return true;
    if (f.command == doing) {
        const size_t n = uint8_t(f.body[7]);
        // The list is replaced whole, so a count of 0 empties it.
        if (f.body.size() >= 8 + n * kRecord) c->questsDoing = f.body.substr(8, n * kRecord);
    } else if (f.command == done) {
        if (f.body.size() < 14) return true;
        const size_t n = Field<uint16_t>(f.body, 10), first = Field<uint16_t>(f.body, 12);
        if (f.body.size() < 14 + n * kDone) return true;
        // The done list may come in several frames. The one whose first index is 0 starts it
        // afresh and the others append, so 100 entries from 0 and then 20 from 100 leave 120; they
        // must arrive in order.
        if (first == 0) c->questsDone.clear();
        c->questsDone += f.body.substr(14, n * kDone);
    } else {
        const size_t size = f.command == read ? 2 : kRecord;
        const size_t n = Field<uint16_t>(f.body, 6);
        if (f.body.size() < 8 + n * size) return true;
        if (f.command == repeat) {
            c->questsRepeat = f.body.substr(8, n * size);
        } else {
            c->questsRead.clear();
            for (size_t i = 0; i < n; ++i) c->questsRead.push_back(Field<uint16_t>(f.body, 8 + 2 * i));
        }
    }
    return true;
}

} // namespace peers
