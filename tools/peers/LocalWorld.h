#pragma once
// A local world: the world manager, game database and game log peers as
// services holding characters, so that a zone can be played without the
// real siblings. The world manager answers a character's registration (4/75)
// and data request (4/28) from the character store, the database its
// registration check (4/179) and keeps the character saves (16/1, 16/7, 16/9,
// 16/11) in the store for the next login; otherwise the database and the log
// only record what they get (every peer keeps its frames, see
// ServerPeer). Each peer serves on its own thread.
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <atomic>
#include <string>
#include <vector>

#include "player/WorldEventPackets.h"
#include "tools/peers/CharacterStore.h"
#include "tools/peers/GuildPlay.h"
#include "tools/peers/ItemDBPlay.h"
#include "tools/peers/ItemStore.h"
#include "tools/peers/MinimonPlay.h"
#include "tools/peers/PartyPlay.h"
#include "tools/peers/ServerPeer.h"
#include "tools/peers/ShopItemPlay.h"

namespace peers {

class LocalWorld {
public:
    struct Ports {
        uint16_t worldManager = 0, gameDB = 0, gameLog = 0;  // 0: the system picks one
    };
    // Which peer received a frame.
    enum class Peer { WorldManager, GameDB, GameLog };
    using Watcher = std::function<void(Peer, const Frame&)>;

    explicit LocalWorld(CharacterStore store);
    ~LocalWorld() { Stop(); }

    // Called on the peers' threads with every frame received (for printing).
    void SetWatcher(Watcher watcher) { watcher_ = std::move(watcher); }
    // Changes the world manager's answers before they go out (tests: a wrong
    // ID, a record for another character). Called on the peer's thread; set
    // it before Start.
    using AnswerEdit = std::function<void(std::vector<Frame>&)>;
    void SetAnswerEdit(AnswerEdit edit) { edit_ = std::move(edit); }
    // The same for the game database's answers (4/180); may be set while
    // the peers run.
    void SetGameDBAnswerEdit(AnswerEdit edit) {
        std::lock_guard<std::mutex> lock(gameDBEditLock_);
        gameDBEdit_ = std::move(edit);
    }
    // False when a port cannot be bound (the peers started are stopped).
    bool Start(const std::string& host, const Ports& ports);
    void Stop();

    // Pushes a timed world event (52/11), or its deletion (52/12), to the
    // zone on its first confirmed world-manager link, so that pushes reach
    // it in order; false when no link is confirmed.
    bool PushWorldEvent(const layout::WorldEventRecord& record);
    bool DeleteWorldEvent(uint16_t id);
    // Shows (2/106) or hides (2/107) the event NPC of that index name (at
    // most 32 bytes), the same way.
    bool StandEventNPC(const std::string& indexName, bool show);
    // Any world-manager frame to the zone the same way (the prison's and
    // the link's records of tools/peers/PrisonPlay.h).
    bool SendFromWorldManager(const Frame& f) { return SendToZone(f); }

    // Parties and raids of the world manager (tools/peers/PartyPlay.h): a
    // party of these characters, made on the zone once all are in play; its
    // number, or 0xFFFF. The raid of a party; a character joining it or
    // leaving it; its end.
    uint16_t FormParty(const std::vector<uint32_t>& members);
    bool JoinParty(uint16_t party, uint32_t charNo);
    uint16_t MakeRaid(uint16_t party);
    bool JoinRaid(uint16_t raid, uint32_t charNo);
    bool LeaveRaid(uint16_t raid, uint32_t charNo);
    bool DismissRaid(uint16_t raid);
    uint16_t PartyOf(uint32_t charNo);

    Ports BoundPorts() const;
    ServerPeer& WorldManager() { return worldManager_; }
    ServerPeer& GameDB() { return gameDB_; }
    ServerPeer& GameLog() { return gameLog_; }
    const CharacterStore& Store() const { return store_; }
    // A copy of a stored character as it stands now (false: none of that number).
    bool StoredNow(uint32_t charNo, StoredCharacter* out) const;
    // The characters' items (money, fame, cells), read by the world manager
    // at each login; fill it before the characters log in.
    ItemStore& Items() { return items_; }
    // The database's play of item requests: its modes and totals.
    ItemDBPlay& ItemPlay() { return itemPlay_; }
    // The repurchase lists the world manager keeps between zones.
    RepurchaseLists& Repurchase() { return repurchase_; }
    // The minimon records saved by the zones.
    MinimonPlay& Minimons() { return minimons_; }
    // The world's guilds, their storages and wars (tools/peers/GuildPlay.h).
    GuildPlay& Guilds() { return guilds_; }

private:
    void OnWorldManager(int connection, const Frame& f);
    bool SendToZone(const Frame& f);
    void OnGameDB(int connection, const Frame& f);

    // The database applies saves on its thread while the world manager
    // reads on its own.
    CharacterStore store_;
    mutable std::mutex storeLock_;
    ItemStore items_;
    Watcher watcher_;
    AnswerEdit edit_;
    std::mutex gameDBEditLock_;
    AnswerEdit gameDBEdit_;
    ServerPeer worldManager_, gameDB_, gameLog_;
    ItemDBPlay itemPlay_{items_};
    RepurchaseLists repurchase_;
    MinimonPlay minimons_;
    GuildPlay guilds_{items_};
    // Kept on the world manager's thread and the callers': under its lock.
    std::mutex partyLock_;
    PartyPlay parties_;
    // Sends what the party play made due.
    void SendPartyFrames(const std::vector<Frame>& frames);
    // Sends the database's held answers as they fall due.
    std::thread holdTicker_;
    std::atomic<bool> stopTicker_{false};
};

// The ports of a generated world's peers, as its zone finds them in its
// server information file (WORLD/ZoneServer/ZoneServerInfo/ZoneServerInfo.txt);
// false with the reason when an entry is missing.
bool LocalWorldPortsOf(const std::string& worldRoot, LocalWorld::Ports* out, std::string* host, std::string* error);
// The zone's client port of a generated world, found the same way.
bool ZoneClientPortOf(const std::string& worldRoot, uint16_t* out, std::string* host, std::string* error);

} // namespace peers
