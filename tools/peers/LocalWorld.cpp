/*
 * Runs three peer servers that play a zone's world manager, game database and game log around one
 * shared character store. A received frame goes to the watcher, then to OnWorldManager or
 * OnGameDB, which offers it to a series of plays, gathers their answers, lets an optional edit
 * change them and sends them back on the same connection. The constructor wires the item play to
 * the store, and Start must follow before frames flow. storeLock_ guards the store and partyLock_
 * the parties; where both are needed, partyLock_ comes first. Pushes from outside use SendToZone,
 * and the functions at the end read ports from a world's server information.
 */
#include "tools/peers/LocalWorld.h"

#include "tools/peers/KingdomQuestPlay.h"
#include "tools/peers/AcademyMoneyPlay.h"
#include "tools/peers/SocialPlay.h"
#include "tools/peers/WeddingPlay.h"
#include "tools/peers/TournamentPlay.h"
#include "tools/peers/ChargedPlay.h"
#include "tools/peers/ItemActionPlay.h"
#include "tools/peers/GatherPlay.h"

#include "tools/peers/EquipPlay.h"
#include "tools/peers/StripPlay.h"
#include "tools/peers/StoragePlay.h"
#include "tools/peers/ItemCreatePlay.h"
#include "tools/peers/PickupPlay.h"
#include "tools/peers/StatClassPlay.h"
#include "tools/peers/TitlePlay.h"
#include "tools/peers/MoverPlay.h"
#include "tools/peers/HorsePlay.h"
#include "tools/peers/ItemUpgradePlay.h"
#include "tools/peers/EnchantPlay.h"
#include "tools/peers/ItemUsePlay.h"
#include "tools/peers/CardPlay.h"
#include "tools/peers/GamblePlay.h"
#include "tools/peers/ChestPlay.h"
#include "tools/peers/KQRewardPlay.h"
#include "tools/peers/SlotPlay.h"
#include "tools/peers/MixPlay.h"
#include "tools/peers/MallPlay.h"
#include "tools/peers/TimedItemPlay.h"
#include "tools/peers/MiniHouseEffectPlay.h"
#include "tools/peers/MiniHousePlay.h"
#include "tools/peers/DicePlay.h"
#include "tools/peers/SkillTeachPlay.h"
#include "tools/peers/PetPlay.h"
#include "tools/peers/BoothPlay.h"
#include "tools/peers/TradePlay.h"
#include "tools/peers/TutorialPlay.h"

#include <optional>

#include <algorithm>
#include <ctime>

#include "foundation/DefineFile.h"
#include "server/ProtocolCommands.h"
#include "server/ServerInfo.h"
#include "tools/peers/CharacterSaveApply.h"
#include "tools/peers/QuestPlay.h"
#include "tools/peers/LocalWorldRecords.h"

namespace peers {

bool LocalWorld::Start(const std::string& host, const Ports& ports) {
    // Binds a peer's name to a handler. watcher_ is tested on each frame, so without a watcher the
    // report is simply skipped.
    auto watch = [this](Peer peer) {
        return [this, peer](int, const Frame& f) {
            if (watcher_) watcher_(peer, f);
        };
    };
    // The watcher runs before OnWorldManager on the same thread, so a request is reported before
    // its answers are sent.
    worldManager_.SetHandler([this, watch](int connection, const Frame& f) {
        watch(Peer::WorldManager)(connection, f);
        OnWorldManager(connection, f);
    });
    gameDB_.SetHandler([this, watch](int connection, const Frame& f) {
        watch(Peer::GameDB)(connection, f);
        OnGameDB(connection, f);
    });
    // The log has no answering step: its frames are reported and nothing is sent back from here.
    gameLog_.SetHandler(watch(Peer::GameLog));
    // The chain ends at the first peer that cannot start, so the ticker thread is made only when
    // all three are up. A failure falls through to Stop, which also covers peers that were never
    // started.
    if (worldManager_.Start(host, ports.worldManager) && gameDB_.Start(host, ports.gameDB) &&
        gameLog_.Start(host, ports.gameLog)) {
        // Cleared before the thread is made: after an earlier Stop the flag is still true and the
        // loop would end at once.
        stopTicker_ = false;
        holdTicker_ = std::thread([this] {
            while (!stopTicker_) {
                // Answers held back by the item play go straight to Send on the connection kept
                // with them, so the edit set by SetGameDBAnswerEdit does not see them. The wedding
                // play's released frames take the same way.
                for (const ItemDBPlay::Due& d : itemPlay_.Poll()) gameDB_.Send(d.connection, d.frame.command, d.frame.body);
                for (const WeddingPlay::Due& d : TheWeddingPlay().TakeReleased())
                    gameDB_.Send(d.connection, d.frame.command, d.frame.body);
                // The pause sets the grain of held answers: one falling due just after a poll
                // waits about 10 ms more. Stop waits for the same pause when it joins the thread.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        return true;
    }
    Stop();
    return false;
}

// Teaches the item play its requests before a peer thread exists. The callbacks given here take
// storeLock_ themselves, so itemPlay_ must not be entered with that lock held: a std::mutex cannot
// be taken twice by one thread.
LocalWorld::LocalWorld(CharacterStore store)
    : store_(std::move(store)), parties_([this](uint32_t charNo, PartyPlay::Character* out) {
          // The LocalWorld methods call the party play with partyLock_ held, so this lookup fixes
          // the order partyLock_ then storeLock_. Entering parties_ while holding storeLock_ could
          // deadlock.
          std::lock_guard<std::mutex> lock(storeLock_);
          const StoredCharacter* c = store_.FindByCharNo(charNo);
          if (c == nullptr) return false;
          *out = {c->id, c->level, c->classId};
          return true;
      }) {
    // Reads the store without its lock, which works only because Start has not yet made the peer
    // threads.
    GuildsOfStore(store_, guilds_);
    TeachBaseItemRequests(itemPlay_);
    TeachShopRequests(itemPlay_);
    TeachStorageRequests(itemPlay_);
    TeachEquipRequests(itemPlay_);
    TeachStripRequests(itemPlay_);
    TeachItemCreateRequests(itemPlay_);
    TeachFriendPointRequests(itemPlay_);
    TeachAcademyMoneyRequests(itemPlay_, guilds_);
    TeachItemChangeRequests(itemPlay_);
    TeachItemUseRequests(itemPlay_);
    TheCardPlay().Teach(itemPlay_);
    TheGamblePlay().Teach(itemPlay_);
    TeachChestRequests(itemPlay_);
    TeachKQRewardRequests(itemPlay_);
    TheSlotPlay().Teach(itemPlay_);
    TeachItemUpgradeRequests(itemPlay_);
    TeachEnchantRequests(itemPlay_);
    TeachDismantleMixVaultRequests(itemPlay_);
    TeachPickupRequests(itemPlay_);
    TeachTradeRequests(itemPlay_);
    TeachMallRequests(itemPlay_);
    TeachTimedItemRequests(itemPlay_);
    TeachMiniHouseRequests(itemPlay_);
    TeachMiniHouseEffectRequests(itemPlay_);
    TeachDiceRequests(itemPlay_);
    TeachQuestRequests(itemPlay_, [this](uint32_t charNo, const std::function<void(StoredCharacter&)>& change) {
        // The change runs under the lock, so a save arriving on another thread cannot mix with it.
        // The change must not call anything that takes storeLock_ again. The result tells whether
        // the character exists.
        std::lock_guard<std::mutex> lock(storeLock_);
        StoredCharacter* c = store_.FindByCharNo(charNo);
        if (c != nullptr) change(*c);
        return c != nullptr;
    });
    // Bought soul stones count in the character at once.
    TeachSoulStones(itemPlay_, [this](uint32_t charNo, uint8_t kind, uint16_t count) {
        std::lock_guard<std::mutex> lock(storeLock_);
        StoredCharacter* c = store_.FindByCharNo(charNo);
        if (c == nullptr) return;
        // Kind 0 is the HP stones, any other value the SP stones. The sum is made in 32 bits and
        // capped: 65530 held plus 10 bought gives 65540, stored as 65535 instead of wrapping to 4.
        uint16_t& held = kind == 0 ? c->hpStones : c->spStones;
        held = uint16_t(std::min<uint32_t>(uint32_t(held) + count, 0xFFFF));
    });
    // A class exchange takes effect at the character's next login.
    TeachStatClassRequests(itemPlay_, [this](uint32_t charNo, uint8_t classId) {
        // Only the class number in the store changes; nothing is sent to the zone here, and an
        // unknown character is ignored.
        std::lock_guard<std::mutex> lock(storeLock_);
        if (StoredCharacter* c = store_.FindByCharNo(charNo)) c->classId = classId;
    });
    itemPlay_.SetAccountOf([this](uint32_t charNo) {
        // An unknown character yields account 0.
        std::lock_guard<std::mutex> lock(storeLock_);
        const StoredCharacter* c = store_.FindByCharNo(charNo);
        return c != nullptr ? c->userNo : 0u;
    });
    // The database keeps money and fame with the items once a request
    // changed them; until then the character store holds them.
    itemPlay_.SetSeed([this](uint32_t charNo) {
        // A character missing from the store gets a default CharacterItems, as there is no failure
        // result. Only money and fame are copied from the store.
        CharacterItems seed;
        std::lock_guard<std::mutex> lock(storeLock_);
        if (const StoredCharacter* c = store_.FindByCharNo(charNo)) {
            seed.money = c->money;
            seed.fame = c->fame;
        }
        return seed;
    });
    // Booth trades change two characters: the second starts from the same seed.
    TeachBoothRequests(itemPlay_, items_, [this](uint32_t charNo) {
        CharacterItems seed;
        std::lock_guard<std::mutex> lock(storeLock_);
        if (const StoredCharacter* c = store_.FindByCharNo(charNo)) {
            seed.money = c->money;
            seed.fame = c->fame;
        }
        return seed;
    });
}

// Can be called again, and the destructor does so: joinable() is false once the ticker has been
// joined or if it was never started.
void LocalWorld::Stop() {
    stopTicker_ = true;
    // The ticker is joined before the peers stop, since its loop still sends through gameDB_.
    if (holdTicker_.joinable()) holdTicker_.join();
    worldManager_.Stop();
    gameDB_.Stop();
    gameLog_.Stop();
}

// Picks the first confirmed link each time, so successive pushes share one connection as long as
// that link stays first. An empty list gives false without a send.
bool LocalWorld::SendToZone(const Frame& f) {
    const std::vector<int> links = worldManager_.Confirmed();
    return !links.empty() && worldManager_.Send(links.front(), f.command, f.body);
}

bool LocalWorld::PushWorldEvent(const layout::WorldEventRecord& record) { return SendToZone(WorldEventAdd(record)); }
bool LocalWorld::DeleteWorldEvent(uint16_t id) { return SendToZone(WorldEventDelete(id)); }
bool LocalWorld::StandEventNPC(const std::string& indexName, bool show) {
    Frame f;
    // The command word holds the department above the low ten bits: 2 << 10 is 2048, so showing is
    // 2154 and hiding 2155.
    f.command = uint16_t(2 << 10 | (show ? 106 : 107));
    // The body stays at 32 bytes: a name of 5 characters replaces the first 5 zeros and leaves 27.
    // A longer name is cut at 32, and a name of 32 or more leaves no closing zero.
    f.body.assign(32, '\0');
    f.body.replace(0, std::min<size_t>(indexName.size(), 32), indexName.substr(0, 32));
    return SendToZone(f);
}

void LocalWorld::SendPartyFrames(const std::vector<Frame>& frames) {
    for (const Frame& f : frames) SendToZone(f);
}

// The lock is held through the sends, so the frames of two such calls from different threads do
// not mix. The frames come from parties_.Due() after the change, and the number is returned
// whether or not a frame was due.
uint16_t LocalWorld::FormParty(const std::vector<uint32_t>& members) {
    std::lock_guard<std::mutex> lock(partyLock_);
    const uint16_t number = parties_.Form(members);
    SendPartyFrames(parties_.Due());
    return number;
}

bool LocalWorld::JoinParty(uint16_t party, uint32_t charNo) {
    std::lock_guard<std::mutex> lock(partyLock_);
    // The frames due are sent even when the join is refused.
    const bool taken = parties_.Join(party, charNo);
    SendPartyFrames(parties_.Due());
    return taken;
}

uint16_t LocalWorld::MakeRaid(uint16_t party) {
    std::lock_guard<std::mutex> lock(partyLock_);
    const uint16_t number = parties_.MakeRaid(party);
    SendPartyFrames(parties_.Due());
    return number;
}

bool LocalWorld::JoinRaid(uint16_t raid, uint32_t charNo) {
    std::lock_guard<std::mutex> lock(partyLock_);
    const bool known = parties_.JoinRaid(raid, charNo);
    SendPartyFrames(parties_.Due());
    return known;
}

bool LocalWorld::LeaveRaid(uint16_t raid, uint32_t charNo) {
    std::lock_guard<std::mutex> lock(partyLock_);
    // Unlike joining, leaving hands back its own frames. An empty list means that nothing was
    // done, and this is what the result reports.
    const std::vector<Frame> frames = parties_.LeaveRaid(raid, charNo);
    SendPartyFrames(frames);
    return !frames.empty();
}

bool LocalWorld::DismissRaid(uint16_t raid) {
    std::lock_guard<std::mutex> lock(partyLock_);
    // As in LeaveRaid, success is read from the frames: no frames, no raid ended.
    const std::vector<Frame> frames = parties_.DismissRaid(raid);
    SendPartyFrames(frames);
    return !frames.empty();
}

uint16_t LocalWorld::PartyOf(uint32_t charNo) {
    std::lock_guard<std::mutex> lock(partyLock_);
    return parties_.PartyOf(charNo);
}

// Copies under the lock, because the peer threads may change the character right after. When the
// character is unknown, out keeps its old content.
bool LocalWorld::StoredNow(uint32_t charNo, StoredCharacter* out) const {
    std::lock_guard<std::mutex> lock(storeLock_);
    const StoredCharacter* c = store_.FindByCharNo(charNo);
    if (c != nullptr) *out = *c;
    return c != nullptr;
}

LocalWorld::Ports LocalWorld::BoundPorts() const {
    // Where Start was given port 0, this is how a caller learns the port the system picked.
    return {worldManager_.Port(), gameDB_.Port(), gameLog_.Port()};
}

namespace {

// 2/33: the local time as nine 32-bit fields (seconds to daylight flag).
Frame WorldTimeMessage() {
    const time_t now = time(nullptr);
    struct tm t {};
    // localtime_r fills the local struct, so no static buffer is shared with other threads.
    localtime_r(&now, &t);
    // Copied field by field into 32-bit values, because struct tm may hold more than these nine.
    // The month counts from 0 and the year from 1900: March is 2 and the year 2000 is 100. The
    // body is 36 bytes.
    const int32_t fields[9] = {t.tm_sec, t.tm_min, t.tm_hour, t.tm_mday, t.tm_mon, t.tm_year, t.tm_wday, t.tm_yday,
                               t.tm_isdst};
    Frame f;
    f.command = proto::NC_MISC_TIMEFROMWORLD_CMD.Word();
    f.body.assign(reinterpret_cast<const char*>(fields), sizeof fields);
    return f;
}

} // namespace

// Several plays may answer the same frame; their answers go out in the order they are gathered
// here. The locks are taken in separate blocks, so partyLock_ and storeLock_ are never nested the
// wrong way round.
void LocalWorld::OnWorldManager(int connection, const Frame& f) {
    std::string packet;
    std::vector<Frame> answers;
    {
        std::lock_guard<std::mutex> lock(partyLock_);
        answers = parties_.FromZone(f);
    }
    for (Frame& a : guilds_.FromWorldManager(f)) answers.push_back(std::move(a));
    for (Frame& a : TheSocialPlay().FromWorldManager(f)) answers.push_back(std::move(a));
    for (Frame& a : KingdomQuestFromWorldManager(f)) answers.push_back(std::move(a));
    {
        // The tournament play is handed the store itself, so the lock must cover the whole call.
        std::lock_guard<std::mutex> lock(storeLock_);
        for (Frame& a : TheTournamentPlay().FromWorldManager(f, store_)) answers.push_back(std::move(a));
    }
    // The party play reads the store: its lock is never taken under the store's.
    std::optional<uint32_t> gameRecordOf;
    {
        // One lock covers the whole chain below, since most branches read or change the store. The
        // first branch that takes the frame ends the chain; the Keep calls with empty bodies take
        // it without an answer.
        std::lock_guard<std::mutex> lock(storeLock_);
        if (f.command == proto::NC_MISC_S2SCONNECTION_REQ.Word()) {
            // The link is up (the zone introduced itself): the world's time.
            answers.push_back(WorldTimeMessage());
        } else if (f.command == proto::NC_CHAR_REGISTNUMBER_REQ.Word()) {
            if (auto* r = FrameLayout<layout::NC_CHAR_REGISTNUMBER_REQ>(f, packet))
                answers.push_back(RegistNumberAnswer(store_, *r));
        } else if (f.command == proto::NC_CHAR_ZONE_CHARDATA_REQ.Word()) {
            if (auto* r = FrameLayout<layout::NC_CHAR_ZONE_CHARDATA_REQ>(f, packet)) {
                // The character's records come first. The FillLogin calls are handed that list, so
                // they must run after it is built; the later lines append a frame only if they
                // have one for this character.
                for (Frame& a : CharacterDataAnswer(store_, *r, &items_)) answers.push_back(std::move(a));
                TheGamblePlay().FillLogin(answers, r->zoneHandle, r->nCharRegNo);
                TheChargedPlay().FillLogin(answers, r->nCharRegNo);
                TheItemActionPlay().FillLogin(answers, r->nCharRegNo);
                // Only noted here: the party number is filled in after storeLock_ is released,
                // because the party play takes that lock in its own lookup.
                gameRecordOf = r->nCharRegNo;
                if (auto list = repurchase_.ListFor(r->zoneHandle, r->nCharRegNo)) answers.push_back(*list);
                if (auto link = TheMoverLinks().TakeFor(r->nCharRegNo)) answers.push_back(*link);
                if (auto record = minimons_.RecordFor(r->zoneHandle, r->nCharRegNo)) answers.push_back(*record);
                if (auto pet = ThePetPlay().TakeResummonFor(r->nCharRegNo)) answers.push_back(*pet);
            }
        } else if (KeepQuestSave(store_, f)) {
        } else if (TheMoverLinks().Keep(f)) {
        } else if (TheGamblePlay().Keep(f)) {
        } else if (TheChargedPlay().Keep(f)) {
        } else if (TheItemActionPlay().Keep(f)) {
        } else if (ThePetPlay().KeepResummon(f)) {
        } else if (f.command == uint16_t(16 << 10 | 55)) {
            repurchase_.Keep(f);
        } else if (f.command == MinimonPlay::kWorldSave) {
            minimons_.Keep(f);
        } else if (IsTitleRecord(f)) {
            // The save is applied only if a character number can be read from the frame and the
            // store knows it.
            uint32_t charNo = 0;
            if (TitleRecordCharNo(f, &charNo))
                if (StoredCharacter* c = store_.FindByCharNo(charNo)) ApplyTitleRecord(*c, f);
        }
    }
    // CharacterDataAnswer writes 0xFFFF as party and raid number; the party play now edits that
    // record among the answers.
    if (gameRecordOf) {
        std::lock_guard<std::mutex> lock(partyLock_);
        parties_.EditGameRecord(answers, *gameRecordOf);
    }
    if (answers.empty()) return;
    // Runs once over the full list, after the last answer is added, and may change, add or drop
    // frames. It is not called when there is nothing to answer.
    if (edit_) edit_(answers);
    for (const Frame& a : answers) worldManager_.Send(connection, a.command, a.body);
}

// The item play sees the frame first and decides whether the guilds are asked. The later plays are
// offered it in any case, unless the connection is cut on the way.
void LocalWorld::OnGameDB(int connection, const Frame& f) {
    std::string packet;
    std::vector<Frame> answers;
    // Called without storeLock_, since the seed, account and quest callbacks set in the
    // constructor take it.
    const ItemDBPlay::Outcome played = itemPlay_.Handle(connection, f);
    if (played.handled) {
        // A cut ends the handling here: the other plays do not see the frame, and the answers sent
        // first skip gameDBEdit_.
        if (played.close) {
            // A cut after some answers: those go out first.
            for (const Frame& a : played.answers) gameDB_.Send(connection, a.command, a.body);
            gameDB_.Close(connection);
            return;
        }
        answers = played.answers;
    }
    // The guilds' requests the item play took (the academy money) are answered there.
    if (!played.handled)
        for (Frame& a : guilds_.FromGameDB(f)) answers.push_back(std::move(a));
    for (Frame& a : TheSocialPlay().FromGameDB(f)) answers.push_back(std::move(a));
    // The wedding play reports a cut through this flag; the connection is then closed and the
    // function returns before the common send below.
    bool weddingCut = false;
    for (Frame& a : TheWeddingPlay().Play(connection, f, &weddingCut)) answers.push_back(std::move(a));
    if (weddingCut) {
        gameDB_.Close(connection);
        return;
    }
    for (Frame& a : TheTournamentPlay().FromGameDB(f)) answers.push_back(std::move(a));
    for (Frame& a : TheSlotPlay().FromGameDB(f)) answers.push_back(std::move(a));
    std::optional<Frame> petAnswer;
    // Two conditions: the pet play took the frame, and it also set an answer. A request taken
    // without an answer adds nothing.
    if (ThePetPlay().Handle(f, &petAnswer) && petAnswer) answers.push_back(*petAnswer);
    // The name lookup takes storeLock_ itself, so this call must stay above the block that holds
    // it.
    TheCardPlay().Peeping(f, [this](const std::string& name, uint32_t* charNo) {
        std::lock_guard<std::mutex> lock(storeLock_);
        const StoredCharacter* c = store_.FindByID(name);
        if (c != nullptr) *charNo = c->charNo;
        return c != nullptr;
    }, &answers);
    {
        // From here to the end of the chain the store is read and changed under one lock. The
        // first matching branch ends the chain.
        std::lock_guard<std::mutex> lock(storeLock_);
        if (f.command == ProtocolCommand{DEPT_CHAR, 179}.Word()) {
            if (auto* r = FrameLayout<layout::NC_CHAR_REGNUM_VARIFICATION_REQ>(f, packet))
                answers.push_back(RegistVerifyAnswer(store_, *r));
        } else if (f.command == MinimonPlay::kDatabaseSave) {
            minimons_.Keep(f);
        } else if (IsSkillTeachRequest(f)) {
            answers.push_back(SkillTeachAnswer(f, store_));
        } else if (IsTutorialStepSave(f)) {
            Frame answer;
            // A frame is added only when the helper reports that it wrote one.
            if (TutorialStepSaveAnswer(f, store_, &answer)) answers.push_back(std::move(answer));
        } else if (IsFreeStatInitRequest(f)) {
            Frame answer;
            if (FreeStatInitAnswer(f, &answer)) answers.push_back(std::move(answer));
        } else if (IsClassChangeRequest(f)) {
            // The pointer stays valid because storeLock_ is held until the answer is made. The
            // last argument tells ClassChangeAnswer whether the character exists; the setter uses
            // c and so may run only when it is true.
            StoredCharacter* c = store_.FindByCharNo(ClassChangeCharNo(f));
            answers.push_back(ClassChangeAnswer(f, [c](uint32_t, uint8_t classId) { c->classId = classId; }, c != nullptr));
        } else if (TheItemActionPlay().Keep(f)) {
        } else if (f.command >> 10 == DEPT_CHARSAVE) {
            ApplyCharacterSave(store_, f);
        } else if (IsTitleRecord(f)) {
            uint32_t charNo = 0;
            if (TitleRecordCharNo(f, &charNo))
                if (StoredCharacter* c = store_.FindByCharNo(charNo)) ApplyTitleRecord(*c, f);
        }
    }
    if (answers.empty()) return;
    {
        // The edit may be replaced while the peers run, so it is called under its lock. An edit
        // must not call SetGameDBAnswerEdit itself, or its thread would wait for its own lock.
        std::lock_guard<std::mutex> lock(gameDBEditLock_);
        if (gameDBEdit_) gameDBEdit_(answers);
    }
    for (const Frame& a : answers) gameDB_.Send(connection, a.command, a.body);
}

namespace {

// Loads the file into info and finds the zone's own entry in it. Both failures give the same
// message, and error may be null.
bool ReadServerInfo(const std::string& worldRoot, DefineFile& info, ServerInfo::MyServerInfo* own, std::string* error) {
    std::string path = worldRoot + "/ZoneServer/ZoneServerInfo/ZoneServerInfo.txt";
    if (!info.df_ReadFile(path.c_str()) || !ServerInfo::si_MyServerInfo(info, own)) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    return true;
}

} // namespace

// Looks up the three peers in turn and writes each port as it is found, so a failure at the second
// or third leaves the earlier ports in out. error and host may be null.
bool LocalWorldPortsOf(const std::string& worldRoot, LocalWorld::Ports* out, std::string* host, std::string* error) {
    DefineFile info;
    ServerInfo::MyServerInfo own;
    if (!ReadServerInfo(worldRoot, info, &own, error)) return false;
    struct Want {
        int32_t kind;
        uint16_t* port;
        const char* name;
    } wants[] = {{ServerInfo::kWorldManager, &out->worldManager, "world manager"},
                 {ServerInfo::kGameDatabase, &out->gameDB, "game database"},
                 {ServerInfo::kGameLog, &out->gameLog, "game log"}};
    for (const Want& w : wants) {
        DefineFile::Entry e;
        // The range check comes before the narrowing to 16 bits: 65536 would otherwise become port
        // 0.
        if (!ServerInfo::si_LinkPeer(info, own, w.kind, &e) || e.port <= 0 || e.port > 0xFFFF) {
            if (error) *error = std::string("no ") + w.name + " entry in the server information";
            return false;
        }
        *w.port = uint16_t(e.port);
        // Overwritten on each turn, so the caller gets the address of the last entry that has one.
        if (host && e.address) *host = e.address;
    }
    return true;
}

// Uses the same file and port range as LocalWorldPortsOf, but a single entry, so out is written
// only on success.
bool ZoneClientPortOf(const std::string& worldRoot, uint16_t* out, std::string* host, std::string* error) {
    DefineFile info;
    ServerInfo::MyServerInfo own;
    if (!ReadServerInfo(worldRoot, info, &own, error)) return false;
    DefineFile::Entry e;
    if (!ServerInfo::si_ClientListenEntry(info, own, &e) || e.port <= 0 || e.port > 0xFFFF) {
        if (error) *error = "no client entry in the server information";
        return false;
    }
    *out = uint16_t(e.port);
    if (host && e.address) *host = e.address;
    return true;
}

} // namespace peers
