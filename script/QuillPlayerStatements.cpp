// The statements that talk to the players of a scenario's map and move
// them: NPC chat and shouts, dialog windows, notices and notice codes, map
// light, fog and screen effects, links, teleports, bans, gathering a guild,
// layers and revival. Texts shown to players come from the film's dialog
// script by key.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "combat/skill/SkillMove.h"
#include "foundation/AssertClass.h"
#include "foundation/MobDataBox.h"
#include "foundation/OrvelScript.h"
#include "player/PlayerService.h"
#include "script/QuillKeywordStatements.h"
#include "script/QuillPlayerStatements.h"
#include "script/QuillStatementServices.h"
#include "script/ScenarioHost.h"
#include "script/quill/QuillScriptStack.h"
#include "server/ProtocolPacket.h"
#include "world/ActRequests.h"
#include "world/AxialListCounters.h"
#include "world/AxialListPacketBroadcast.h"
#include "world/AxialListVisitors.h"
#include "world/FieldContainer.h"
#include "world/FieldListRow.h"
#include "world/FieldMap.h"
#include "world/MapLinkRecord.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMobileObject.h"
#include "world/OrvelObject.h"
#include "world/OrvelObjectManager.h"
#include "world/ZoneFields.h"

// Scans the format once, looking one character past each '%' to choose the case. With the single
// text "Ann", "%s has 50%% of %s" becomes "Ann has 50% of ", since the second "%s" finds no text
// left. A null format gives an empty string. `texts` must hold at least `count` entries.
std::string QuillFormatDialog(const char* format, const std::string* texts, int count) {
    std::string out;
    int next = 0;
    for (const char* p = format ? format : ""; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            ++p;
        } else if (p[1] == 's') {
            // `next` moves on even after the texts have run out, so a surplus "%s" is swallowed
            // and the rest of the line still prints. The bound check keeps the read inside the
            // array.
            if (next < count) out += texts[next];
            ++next;
            ++p;
        } else {
            // Only the '%' is written and p stays on it, so the next turn copies the following
            // character as plain text: "%d" comes out as "%d". A '%' at the very end lands here
            // too, because p[1] is then the terminator.
            out += '%';
        }
    }
    return out;
}

namespace QuillEventScriptNode {

using OrvelObjectClass::OrvelObject;
using QuillScriptStack::FrameStack;

namespace {

// The dialog script's text for the key; empty without a document or key.
std::string QpsText(FrameStack* fs, const char* key) {
    // The result does not tell a missing document from an empty text, so statements that must stay
    // silent without a document test fs_TextDocument themselves before calling this.
    if (fs == nullptr || fs->fs_TextDocument == nullptr) return {};
    // The frame holds the document as const while the lookup needs a non-const script, hence the
    // cast.
    return std::string(const_cast<OrvelScript*>(fs->fs_TextDocument)->ss_GetScrString(key));
}

// Takes the map's name from the film's theater and looks it up among the zone's maps instead of
// using t_Map directly. The result can be null, without a theater or a map on it for instance, and
// callers then do nothing.
FieldMap* QpsFilmMap(FrameStack* fs) {
    Movie::Theater* t = QuillTheater(fs);
    return t != nullptr && t->t_Map != nullptr ? ZoneFields().fc_FindFieldMap(t->t_Map->fm_Name) : nullptr;
}

// Scripts carry an object as the text of its handle. The number is narrowed to 16 bits, so 65537
// would select handle 1. The result can be null, and callers must test it before use.
OrvelObject* QpsObjectOf(const ScriptValue& v) {
    return g_OrvelObjectManager.som_GetObject(uint16_t(ScriptValueNumber(v.text)));
}

// The packet to every player of the film's map.
void QpsToMap(FrameStack* fs, ProtocolPacket& packet, int32_t length) {
    // `length` counts from the start of the protocol bytes, so a packet whose last filled byte is
    // p[4] is sent with 5. Without a theater nothing is sent.
    if (Movie::Theater* t = QuillTheater(fs)) t->t_AllInMap(packet, length);
}

// A player in a tent stands up before it is moved.
void QpsStandUp(OrvelObject* o) {
    // Mode 4 is the tent; objects in another mode, and those that are not players, are left alone.
    // The tent is folded while the mode still reads 4, and only then is mode 1 set.
    if (o->so_ObjectType() != ObjectKind::Player || o->so_GetMode() != 4) return;
    player::ObjectOps::Of(*o).sp_FoldTent(*o);
    o->so_SetMode(1);
}

void QpsLower(ScriptValue* v) { ScriptValueLower(v); }

// The dialog window (27/12): nothing when the text is over 255 bytes.
bool QpsDialog(ProtocolPacket& packet, uint16_t mobId, const std::string& text, int32_t* length) {
    // The length goes into the single byte p[4], which cannot describe more than 255. On false
    // neither the packet nor *length has been touched, so the caller must not send.
    if (text.size() > 255) return false;
    // The mob id takes bytes 2 and 3, the text length byte 4, and the text starts at byte 5
    // without a terminator. For "Hello" *length becomes 10.
    char* p = packet.pp_SetProtocol(27, 12);
    std::memcpy(p + 2, &mobId, 2);
    p[4] = char(uint8_t(text.size()));
    std::memcpy(p + 5, text.data(), text.size());
    *length = int32_t(5 + text.size());
    return true;
}

// The NPC's chat or shout: the key's text said by the object.
int QpsSpeak(OtherStatement& s, FrameStack* fs, const char* nullObject, const char* name, int how) {
    OrvelObject* o = s.os_OrvelObject(fs);
    if (o == nullptr) {
        g_Assert.ac_AssertFail(nullObject, 0);
        // Every exit pops the statement's frame exactly once, and the value of fs_Pop is what the
        // step returns. The sa_Step methods below keep the same rule, so a new early return must
        // pop as well.
        return fs->fs_Pop();
    }
    ScriptValue key;
    if (!s.os_Argument(0, &key, fs)) {
        g_Assert.ac_AssertFail(name, 0);
        return fs->fs_Pop();
    }
    // The cast gives null for an object that is not mobile. That case and a missing document end
    // the statement without an assert, unlike a missing object or argument.
    OrvelObjectClass::OrvelMobileObject* speaker = CastToMobileObject(o);
    if (fs->fs_TextDocument == nullptr || speaker == nullptr) return fs->fs_Pop();
    std::string text = QpsText(fs, key.text);
    // The length travels in one byte.
    if (text.size() > 255) text.resize(255);
    // `how` chooses the call: 2 shouts, while 0 and 1 go to so_Chat as its last argument. The size
    // fits the uint8_t cast only because the text was cut to 255 above.
    if (how == 2)
        ActRequests::smo_Shout(*speaker, 0xFFFF, nullptr, text.c_str(), uint8_t(text.size()));
    else
        ActRequests::so_Chat(*speaker, 0xFFFF, text.c_str(), uint8_t(text.size()), uint8_t(how));
    return fs->fs_Pop();
}

// A link record: the server map where links read their destination, the
// client's map name beside it, the point.
MapLinkRecord QpsLink(const char* serverMap, const char* clientMap, int32_t x, int32_t y) {
    // The braces zero the whole record, so whatever the three setters leave alone is zero and not
    // stack garbage. The two names are not interchangeable: OrvelObjectCollect has to look up the
    // server name from the client name before it calls this.
    MapLinkRecord r{};
    r.mlr_SetMap(Name3(serverMap));
    r.mlr_SetClientMap(Name3(clientMap));
    r.mlr_SetPoint(x, y);
    return r;
}

// A null point selects the overload without a destination, which is how the "anywhere" forms of
// the teleport statements arrive here.
void QpsTeleport(OrvelObject* o, const LocationRecord* point) {
    if (point)
        skillblast::so_mobile_Teleport(*o, *point);
    else
        skillblast::smo_Teleport(*o);
}

} // namespace

// Passes 1 as the last argument of so_Chat. NPCChatNoFacecut passes 0 there and otherwise differs
// only in its assert texts.
int OrvelNPCChat::sa_Step(int, FrameStack* fs, int32_t*) {
    return QpsSpeak(*this, fs, "QuillEventScriptNode::OrvelNPCChat::sa_Step : Null obj",
                    "QuillEventScriptNode::OrvelNPCChat::sa_Step", 1);
}

int NPCChatNoFacecut::sa_Step(int, FrameStack* fs, int32_t*) {
    return QpsSpeak(*this, fs, "QuillEventScriptNode::OrvelNPCChatNoFacecut::sa_Step : Null obj",
                    "QuillEventScriptNode::OrvelNPCChatNoFacecut::sa_Step", 0);
}

// The 2 makes QpsSpeak take the shout branch; finding the object and the text works as for chat.
int OrvelNPCShout::sa_Step(int, FrameStack* fs, int32_t*) {
    return QpsSpeak(*this, fs, "QuillEventScriptNode::OrvelNPCShout::sa_Step : Null obj",
                    "QuillEventScriptNode::OrvelNPCShout::sa_Step", 2);
}

// Needs no object on the map: the speaker's name is itself a text of the dialog script, fetched by
// the first argument's key, and the second key gives the words. Both arguments are read before the
// document is tested.
int OrvelSomeoneShout::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue speakerKey, textKey;
    if (!os_Argument(0, &speakerKey, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelChat::sa_Step : Null body", 0);
        return fs->fs_Pop();
    }
    if (!os_Argument(1, &textKey, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelChat::sa_Step : Null chat", 0);
        return fs->fs_Pop();
    }
    if (fs->fs_TextDocument == nullptr) return fs->fs_Pop();
    const std::string speaker = QpsText(fs, speakerKey.text);
    std::string text = QpsText(fs, textKey.text);
    // The length has to fit in the single byte p[23], so a longer text is cut here, whereas the
    // dialog window drops it altogether.
    if (text.size() > 255) text.resize(255);
    PacketBuilder<> packet;
    char* p = packet.pp_SetProtocol(8, 31);
    // The name field is 20 bytes, from p[2] to p[21]. It is zeroed first so that a shorter name is
    // padded, and a longer one is cut by the copy. A name of exactly 20 bytes fills the field,
    // which is why p[22] is set to zero separately.
    std::memset(p + 2, 0, 20);
    std::memcpy(p + 2, speaker.data(), std::min<size_t>(speaker.size(), 20));
    p[22] = 0;
    p[23] = char(uint8_t(text.size()));
    std::memcpy(p + 24, text.data(), text.size());
    // The text begins at byte 24, after the name, its terminator and the length byte, so "Hi" is
    // sent with length 26.
    QpsToMap(fs, packet, int32_t(24 + text.size()));
    return fs->fs_Pop();
}

// Argument 0 names the mob shown with the window, argument 1 is the dialog key, and arguments 2 to
// 8 fill the "%s" places of that text in order.
int OrvelChatWindow::sa_Step(int, FrameStack* fs, int32_t*) {
    static const char* const kName = "QuillEventScriptNode::OrvelChatWindow::sa_Step";
    ScriptValue mob, key;
    if (!os_Argument(0, &mob, fs)) {
        g_Assert.ac_AssertFail(kName, 0);
        return fs->fs_Pop();
    }
    const uint16_t mobId = g_MobDataBox.mdb_IndexFromName(mob.text);
    // An unknown mob name stops the statement here, so kNoMob never goes out as an id in the
    // packet.
    if (mobId == MobDataBox::kNoMob) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelChatWindow::sa_Step : no mob", mob.text);
        return fs->fs_Pop();
    }
    if (!os_Argument(1, &key, fs)) {
        g_Assert.ac_AssertFail(kName, 0);
        return fs->fs_Pop();
    }
    if (fs->fs_TextDocument == nullptr) return fs->fs_Pop();
    std::string texts[7];
    // These arguments are optional: a failed read raises no assert and leaves its text empty,
    // which QuillFormatDialog then inserts as nothing.
    for (int i = 0; i < 7; ++i) {
        ScriptValue v;
        if (os_Argument(2 + i, &v, fs)) texts[i] = v.text;
    }
    const std::string text = QuillFormatDialog(QpsText(fs, key.text).c_str(), texts, 7);
    PacketBuilder<> packet;
    int32_t length = 0;
    // The 255-byte limit applies to the text after its places are filled. A format of 250 bytes
    // with one "%s" and a 10-byte name grows to 258, and no window is sent.
    if (QpsDialog(packet, mobId, text, &length)) QpsToMap(fs, packet, length);
    return fs->fs_Pop();
}

// Works as OrvelChatWindow but only around one object. Argument 0 is that object's handle and
// argument 1 the range, so the mob and key move to 2 and 3, and five texts remain, in arguments 4
// to 8.
int OrvelChatWindowRange::sa_Step(int, FrameStack* fs, int32_t*) {
    static const char* const kName = "QuillEventScriptNode::OrvelChatWindowRange::sa_Step";
    ScriptValue centre, range, mob, key;
    if (!os_Argument(0, &centre, fs)) {
        g_Assert.ac_AssertFail(kName, 0);
        return fs->fs_Pop();
    }
    OrvelObject* o = QpsObjectOf(centre);
    // A handle that finds no object ends the statement without an assert, before the other
    // arguments are read.
    if (o == nullptr) return fs->fs_Pop();
    if (!os_Argument(1, &range, fs)) {
        g_Assert.ac_AssertFail(kName, 1);
        return fs->fs_Pop();
    }
    if (!os_Argument(2, &mob, fs)) {
        g_Assert.ac_AssertFail(kName, 0);
        return fs->fs_Pop();
    }
    const uint16_t mobId = g_MobDataBox.mdb_IndexFromName(mob.text);
    if (mobId == MobDataBox::kNoMob) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelChatWindow::sa_Step : no mob", mob.text);
        return fs->fs_Pop();
    }
    if (!os_Argument(3, &key, fs)) {
        g_Assert.ac_AssertFail(kName, 0);
        return fs->fs_Pop();
    }
    if (fs->fs_TextDocument == nullptr) return fs->fs_Pop();
    std::string texts[5];
    for (int i = 0; i < 5; ++i) {
        ScriptValue v;
        if (os_Argument(4 + i, &v, fs)) texts[i] = v.text;
    }
    const std::string text = QuillFormatDialog(QpsText(fs, key.text).c_str(), texts, 5);
    PacketBuilder<> packet;
    int32_t length = 0;
    Movie::Theater* t = QuillTheater(fs);
    if (t != nullptr && QpsDialog(packet, mobId, text, &length)) {
        // t_AllOfRange takes a visitor and not a packet, so the packet and its length are wrapped
        // in one. The centre is where the object stands at this moment.
        AxialListPacketBroadcast broadcast(packet, length);
        t->t_AllOfRange(*o->so_GetLocation(), uint32_t(ScriptValueNumber(range.text)), &broadcast);
    }
    return fs->fs_Pop();
}

int OrvelBroadcast::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue message;
    if (!os_Argument(0, &message, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelBroadcast::sa_Step : no message", 0);
        return fs->fs_Pop();
    }
    std::string text = message.text;
    // The message may be a dialog key or the words themselves. A key that yields a text replaces
    // the message; an empty result leaves the argument to be shown as it was written.
    if (const std::string keyed = QpsText(fs, message.text); !keyed.empty()) text = keyed;
    ScriptValue word;
    // The word is copied before it is lowered because QpsLower works in place and the original
    // belongs to the statement, which may run again. Without a target the word is empty and
    // matches neither branch, so nothing is sent.
    ScriptValueCopy(&word, target.id ? target.id->text.text : "");
    QpsLower(&word);
    if (strcmp(word.text, "all") == 0) {
        AxialListWall wall(text.c_str());
        if (Movie::Theater* t = QuillTheater(fs)) t->t_AllInMap(&wall);
    } else if (strcmp(word.text, "handle") == 0) {
        // The handle is read only in this branch, so the "all" form needs just the message.
        ScriptValue h;
        if (!os_Argument(1, &h, fs)) {
            g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelBroadcast::sa_Step : no Player with handle", 0);
        } else if (OrvelObject* o = QpsObjectOf(h)) {
            player::ObjectOps::Of(*o).so_ply_Notice(*o, text.c_str());
        }
    }
    return fs->fs_Pop();
}

int BroadcastCode::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue name;
    if (!os_Argument(0, &name, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::BroadcastCode::sa_Step : no message", 0);
        return fs->fs_Pop();
    }
    static const struct {
        const char* name;
        uint32_t code;
    } kCodes[] = {{"ERR_NOERR_TIMEATK_START", 8224},
                  {"ERR_NOERR_TIMEATK_WARNING", 8225},
                  {"ERR_NOERR_TIMEATK_EXPLODE", 8226},
                  {"ERR_NOERR_TIMEATK_WARNING_2", 8227}};
    // Zero means that the name was not found, which works because no entry of the table has that
    // code. The comparison is case-sensitive, and an unknown name ends the statement without an
    // assert.
    uint32_t code = 0;
    for (const auto& c : kCodes)
        if (strcmp(c.name, name.text) == 0) code = c.code;
    if (code == 0) return fs->fs_Pop();
    PacketBuilder<64> packet;
    char* p = packet.pp_SetProtocol(27, 4);
    // Two protocol bytes and a four-byte code make the length of 6 used by both branches below.
    std::memcpy(p + 2, &code, 4);
    ScriptValue word;
    ScriptValueCopy(&word, target.id ? target.id->text.text : "");
    QpsLower(&word);
    if (strcmp(word.text, "all") == 0) {
        QpsToMap(fs, packet, 6);
    } else if (strcmp(word.text, "handle") == 0) {
        ScriptValue h;
        if (!os_Argument(1, &h, fs)) {
            g_Assert.ac_AssertFail("QuillEventScriptNode::BroadcastCode::sa_Step : no Player with handle", 0);
        } else if (OrvelObject* o = QpsObjectOf(h)) {
            // A packet sent straight to one object must have its length set first. On the map-wide
            // path the length is passed along as an argument instead.
            if (packet.pp_SetPacketLen(6))
                o->so_SendProtocol(packet);
            else
                g_Assert.ac_AssertFail("QuillEventScriptNode::BroadcastCode::sa_Step : Packet Too Long", 6);
        }
    }
    return fs->fs_Pop();
}

int OrvelMapLight::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue v[3];
    for (int i = 0; i < 3; ++i)
        if (!os_Argument(i, &v[i], fs)) {
            g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelMapLight::sa_Step : no argument", 0);
            return fs->fs_Pop();
        }
    PacketBuilder<64> packet;
    char* p = packet.pp_SetProtocol(27, 10);
    // The order in the packet differs from the order in the script: the third argument goes before
    // the second, so 10, 20, 30 is sent as 10, 30, 20. Each number keeps only its low byte, so 256
    // becomes 0.
    p[2] = char(ScriptValueNumber(v[0].text));
    p[3] = char(ScriptValueNumber(v[2].text));
    p[4] = char(ScriptValueNumber(v[1].text));
    QpsToMap(fs, packet, 5);
    return fs->fs_Pop();
}

int OrvelMapFog::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue v[2];
    for (int i = 0; i < 2; ++i)
        if (!os_Argument(i, &v[i], fs)) {
            g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelMapFog::sa_Step : no argument", 0);
            return fs->fs_Pop();
        }
    PacketBuilder<64> packet;
    char* p = packet.pp_SetProtocol(27, 14);
    p[2] = char(ScriptValueNumber(v[0].text));
    const uint16_t second = uint16_t(ScriptValueNumber(v[1].text));
    // The second number is 16 bits wide and starts at the odd offset 3, so it is copied bytewise
    // instead of being stored through a uint16_t pointer. It ends at byte 4, hence the length of
    // 5.
    std::memcpy(p + 3, &second, 2);
    QpsToMap(fs, packet, 5);
    return fs->fs_Pop();
}

int OrvelBriefEffect::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue effect;
    if (!os_Argument(0, &effect, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelFindPlayer::sa_Step : no part", 0);
        return fs->fs_Pop();
    }
    ScriptValue word;
    ScriptValueCopy(&word, target.id ? target.id->text.text : "");
    QpsLower(&word);
    // "all" is the only word acted on; with another word, or without a target, the statement ends
    // and sends nothing.
    if (strcmp(word.text, "all") == 0) {
        PacketBuilder<64> packet;
        char* p = packet.pp_SetProtocol(27, 16);
        p[2] = char(ScriptValueNumber(effect.text));
        QpsToMap(fs, packet, 3);
    }
    return fs->fs_Pop();
}

// All four arguments are required whatever the target is, and the index of the one that fails
// picks its message from kMissing. One link record is built and then used for whichever target
// applies.
int OrvelLinkTo::sa_Step(int, FrameStack* fs, int32_t*) {
    static const char* const kMissing[4] = {"QuillEventScriptNode::OrvelLinkTo::sa_Step : no ServerMap",
                                            "QuillEventScriptNode::OrvelLinkTo::sa_Step : no ClientMap",
                                            "QuillEventScriptNode::OrvelLinkTo::sa_Step : no xcoord",
                                            "QuillEventScriptNode::OrvelLinkTo::sa_Step : no ycoord"};
    ScriptValue v[4];
    for (int i = 0; i < 4; ++i)
        if (!os_Argument(i, &v[i], fs)) {
            g_Assert.ac_AssertFail(kMissing[i], 0);
            return fs->fs_Pop();
        }
    const MapLinkRecord link =
        QpsLink(v[0].text, v[1].text, ScriptValueNumber(v[2].text), ScriptValueNumber(v[3].text));
    ScriptValue word;
    ScriptValueCopy(&word, target.id ? target.id->text.text : "");
    QpsLower(&word);
    Movie::Theater* t = QuillTheater(fs);
    if (strcmp(word.text, "all") == 0) {
        AxialListLinkTo visitor(link);
        if (t) t->t_AllInMap(&visitor);
    } else if (strcmp(word.text, "observer") == 0) {
        AxialListLinkToByObserver visitor(link);
        // A word other than "all" and "observer" is not an error: the target is then taken as a
        // single object below.
        if (t) t->t_AllInMap(&visitor);
    } else if (OrvelObject* o = os_OrvelObject(fs)) {
        // Standing up comes before the link is reserved, so a player does not leave with the tent
        // still up.
        QpsStandUp(o);
        o->so_LinkToReserv(link, 0);
    }
    return fs->fs_Pop();
}

int SaveLinkto::sa_Step(int, FrameStack* fs, int32_t*) {
    // The parser takes plain pointers, while the statement keeps ownership of its arguments. The
    // array is borrowed for this call only.
    Express* raw[kSlots];
    for (int i = 0; i < kSlots; ++i) raw[i] = arguments[i].get();
    ScriptParameterPaser read(raw, kSlots, fs, "SaveLinkto::sa_Step");
    const char* text = nullptr;
    std::string serverMap, clientMap;
    int32_t x = 0, y = 0;
    if (!read.spp_Text(0, &text)) return fs->fs_Pop();
    // Both names are read through the same `text` pointer, so each is copied into its own string
    // before the next read replaces it.
    serverMap = text;
    if (!read.spp_Text(1, &text)) return fs->fs_Pop();
    clientMap = text;
    if (!read.spp_Number(2, &x) || !read.spp_Number(3, &y)) return fs->fs_Pop();
    // The destination is kept on the film's map and no player is moved here. The 1 marks it as
    // set; ClearSaveLinkto passes 0 in the same place.
    if (FieldMap* map = QpsFilmMap(fs)) map->fm_SetSaveLinktoData(QpsLink(serverMap.c_str(), clientMap.c_str(), x, y), 1);
    return fs->fs_Pop();
}

int ClearSaveLinkto::sa_Step(int, FrameStack* fs, int32_t*) {
    // A cleared destination is no destination: nothing reads the zeroes.
    if (FieldMap* map = QpsFilmMap(fs)) map->fm_SetSaveLinktoData(MapLinkRecord{}, 0);
    return fs->fs_Pop();
}

int OrvelTeleport::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue h, x, y;
    if (!os_Argument(0, &h, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelSubLayerShift::sa_Step : no Player", 0);
        return fs->fs_Pop();
    }
    OrvelObject* o = QpsObjectOf(h);
    if (o == nullptr) return fs->fs_Pop();
    ScriptValue word;
    ScriptValueCopy(&word, target.id ? target.id->text.text : "");
    QpsLower(&word);
    // Tested before the coordinates are read, so "anywhere" needs only the handle. Other words,
    // and a missing target, go on to require X and Y.
    if (strcmp(word.text, "anywhere") == 0) {
        QpsTeleport(o, nullptr);
        return fs->fs_Pop();
    }
    if (!os_Argument(1, &x, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelSubLayerShift::sa_Step : no X", 0);
        return fs->fs_Pop();
    }
    if (!os_Argument(2, &y, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelSubLayerShift::sa_Step : no Y", 0);
        return fs->fs_Pop();
    }
    const LocationRecord point{ScriptValueNumber(x.text), ScriptValueNumber(y.text)};
    QpsTeleport(o, &point);
    return fs->fs_Pop();
}

int OrvelTeleportAll::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue word;
    ScriptValueCopy(&word, target.id ? target.id->text.text : "");
    QpsLower(&word);
    const bool anywhere = strcmp(word.text, "anywhere") == 0, split = strcmp(word.text, "split") == 0;
    int32_t n[4] = {};
    // "anywhere" reads no numbers, "split" reads two points as X, Y, X, Y, and other words, or
    // none, read one point. Numbers that are not read stay zero and are not used.
    const int needed = anywhere ? 0 : split ? 4 : 2;
    for (int i = 0; i < needed; ++i) {
        ScriptValue v;
        if (!os_Argument(i, &v, fs)) {
            // Even positions are X and odd ones Y, so with "split" a missing third argument is
            // reported as an X.
            g_Assert.ac_AssertFail(i % 2 == 0 ? "QuillEventScriptNode::OrvelSubLayerShift::sa_Step : no X"
                                              : "QuillEventScriptNode::OrvelSubLayerShift::sa_Step : no Y",
                                   0);
            return fs->fs_Pop();
        }
        n[i] = ScriptValueNumber(v.text);
    }
    Movie::Theater* t = QuillTheater(fs);
    if (t == nullptr) return fs->fs_Pop();
    // The players are collected first: a teleport re-sorts the lists the
    // walk runs on.
    AxialListPlayerList players;
    t->t_AllInMap(&players);
    // The division rounds down: with 5 objects collected, indexes 0 and 1 go to the second point
    // (n[2], n[3]) and indexes 2 to 4 to the first (n[0], n[1]). With a single object toSecond is
    // 0 and it goes to the first point.
    const size_t toSecond = split ? players.objects.size() / 2 : 0;
    for (size_t i = 0; i < players.objects.size(); ++i) {
        OrvelObject* o = players.objects[i];
        if (o->so_ObjectType() != ObjectKind::Player) continue;
        QpsStandUp(o);
        if (anywhere) {
            QpsTeleport(o, nullptr);
        } else if (split) {
            // "split" reserves the teleport on the object, while the other two forms call
            // QpsTeleport.
            o->so_TeleportReserv(i < toSecond ? LocationRecord{n[2], n[3]} : LocationRecord{n[0], n[1]});
        } else {
            const LocationRecord point{n[0], n[1]};
            QpsTeleport(o, &point);
        }
    }
    return fs->fs_Pop();
}

int OrvelBanFromArea::sa_Step(int, FrameStack* fs, int32_t*) {
    static const char* const kMissing[5] = {
        "QuillEventScriptNode::OrvelBanFromArea::sa_Step : no area", "QuillEventScriptNode::OrvelBanFromArea::sa_Step : no area",
        "QuillEventScriptNode::OrvelBanFromArea::sa_Step : no map", "QuillEventScriptNode::OrvelBanFromArea::sa_Step : no X",
        "QuillEventScriptNode::OrvelBanFromArea::sa_Step : no Y"};
    ScriptValue v[5];
    for (int i = 0; i < 5; ++i)
        if (!os_Argument(i, &v[i], fs)) {
            // Both area arguments report 0, and the map, X and Y report 1, 2 and 3.
            g_Assert.ac_AssertFail(kMissing[i], i < 2 ? 0 : i - 1);
            return fs->fs_Pop();
        }
    // The first argument names the map that the area in the second belongs to. The third, with X
    // and Y, names a map and point of its own, which go to the visitor unchecked by this method.
    FieldMap* areaMap = ZoneFields().fc_FindFieldMap(Name3(v[0].text));
    Movie::Theater* t = QuillTheater(fs);
    if (areaMap == nullptr || t == nullptr) return fs->fs_Pop();
    AxialListBanArea ban(Name8(v[1].text), areaMap, Name3(v[2].text), ScriptValueNumber(v[3].text),
                         ScriptValueNumber(v[4].text));
    t->t_AllInMap(&ban);
    // A separate call made once the walk has ended, so its work does not run while the map's lists
    // are being walked. Without it the walk alone would not complete the statement.
    ban.alba_BanAll();
    return fs->fs_Pop();
}

int OrvelObjectCollect::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue v[4];
    for (int i = 0; i < 4; ++i)
        if (!os_Argument(i, &v[i], fs)) {
            g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelChatWindowRange::sa_Step", 0);
            return fs->fs_Pop();
        }
    // The script gives the client's map name. The row found for it supplies the server's name, and
    // the link needs both.
    const uint8_t* row = ZoneFields().fc_FindMapIDClient(v[0].text);
    if (row == nullptr) return fs->fs_Pop();
    // The row's name field is 12 bytes and may fill them all, so the zeroed thirteenth byte
    // guarantees a terminator.
    char serverMap[13] = {};
    std::memcpy(serverMap, row + FieldListRow::kName, 12);
    // The server map must be found among this zone's maps before a link to it is built; otherwise
    // nobody is gathered.
    if (ZoneFields().fc_FindFieldMap(serverMap) == nullptr) return fs->fs_Pop();
    ScriptValue word;
    ScriptValueCopy(&word, target.id ? target.id->text.text : "");
    QpsLower(&word);
    Movie::Theater* t = QuillTheater(fs);
    if (strcmp(word.text, "guild") == 0 && t != nullptr) {
        // The fourth argument goes to the collector beside the link, as an unsigned number. Only
        // the word "guild" leads here.
        AxialListObjectCollector collector(
            QpsLink(serverMap, v[0].text, ScriptValueNumber(v[1].text), ScriptValueNumber(v[2].text)),
            uint32_t(ScriptValueNumber(v[3].text)));
        t->t_AllInMap(&collector);
    }
    return fs->fs_Pop();
}

int OrvelSubLayerShift::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue h, layer;
    if (!os_Argument(0, &h, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelSubLayerShift::sa_Step : no Player", 0);
        return fs->fs_Pop();
    }
    OrvelObject* o = QpsObjectOf(h);
    if (o == nullptr) return fs->fs_Pop();
    if (!os_Argument(1, &layer, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelSendKQResult::sa_Step : no value", 0);
        return fs->fs_Pop();
    }
    ScriptValue word;
    ScriptValueCopy(&word, target.id ? target.id->text.text : "");
    QpsLower(&word);
    if (strcmp(word.text, "logout") == 0) o->so_Logout();
    // The layer is kept in one byte, so 256 would become 0.
    o->so_GetFieldState()->subLayer = uint8_t(ScriptValueNumber(layer.text));
    // The layer is already written when the routine is woken. Objects that are not mobile have
    // none to wake, and the cast gives null for them.
    if (auto* mobile = CastToMobileObject(o)) mobile->smo_WakeRoutine();
    return fs->fs_Pop();
}

int OrvelRevival::sa_Step(int, FrameStack* fs, int32_t*) {
    AxialListRevival revival;
    if (Movie::Theater* t = QuillTheater(fs)) t->t_AllInMap(&revival);
    // Runs after the walk, as the ban does, so reviving does not happen while the lists are being
    // walked. Without a theater the visitor has met nobody.
    revival.alr_ReviveAll();
    return fs->fs_Pop();
}

} // namespace QuillEventScriptNode
