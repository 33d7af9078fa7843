/*
 * Turns quest script text into fixed-layout statement records and runs the ones that work on
 * registers and labels. qps_Load comes first: it reads the whole text once through qps_Next to
 * count errors and collect labels, then loads the text again so that the run starts at the top.
 * After that qps_Next yields one statement at a time and qps_Execute runs it or returns 0. Both
 * move the same reader, so a jump or a failed condition changes what is read next. The statement
 * lives in the shared record_, which the next qps_Next overwrites.
 */
#include "script/CQuestParserScript.h"

#include <cstring>

#include "foundation/CodePage949.h"
#include "foundation/DefineFileText.h"
#include "script/CQuest.h"
#include "script/QuestParserData.h"

// The index of a word is its Code, so the order must follow the enum: GOTO stands at 18 and
// QSC_GOTO is 18.
const char* const kQuestStatementWords[CQuestParserScript::QSC_EOF + 1] = {
    "ERROR", "END", "SAY", "SCENARIO", "CALLPS", "CLEAR", "ACCEPT", "CANCEL", "PROGRESS", "FAILED", "DONE", "LINK",
    "ABORT", "DELETE_ITEM", "CREATE_ITEM", "DROP_ITEM", ";", "IF", "GOTO", ":", "SET", "ADD", "SUB",
    "GET_PLAYER_RACE", "GET_PLAYER_CLASS", "GET_PLAYER_LEVEL", "GET_PLAYER_GENDER", "GET_PLAYER_EMPTY_INVENTORY",
    "REPEAT_QUEST_GIVE_UP", "UNKNOWNED", "SET_ABSTATE", "RESET_ABSTATE", "IS_ABSTATE", "GET_ITEM_LOT", "MAX", "EOF"};

namespace {

constexpr const char* kQuestScriptSeparators = " ,\t\r\n";
constexpr int kQuestScriptWordCount = 34;  // ERROR to GET_ITEM_LOT
// The index is stored as the operand kind, so the order must follow Operand. Scripts have to spell
// PROGESS as it stands here.
const char* const kQuestRegisterNames[CQuestParserScript::kNamedRegisters] = {"RESULT", "VAR1", "VAR2", "VAR3",
                                                                             "VAR4",   "VAR5", "PROGESS"};
const char* const kQuestComparisons[6] = {"==", "!=", "<", ">", "<=", ">="};
const char* const kQuestSpeakers[2] = {"NPC", "ME"};

// Takes unsigned decimal digits alone: null, an empty word, a sign or a letter gives false and
// leaves out unwritten. The sum is kept in 32 bits, so 4294967296 reads as 0.
bool QuestScriptNumber(const char* word, uint32_t* out) {
    if (word == nullptr || *word == 0) return false;
    uint32_t v = 0;
    for (const char* p = word; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + uint32_t(*p - '0');
    }
    *out = v;
    return true;
}

// strchr also finds the NUL that ends the list, so c == 0 has to be ruled out first.
bool QuestScriptIsSeparator(char c) { return c != 0 && strchr(kQuestScriptSeparators, c) != nullptr; }

} // namespace

// Offsets count from the start of the record, and Args begins after the 4-byte Code and the flag
// byte: offset 5 is Args[0], 100 is Args[95]. Outside that span reads give 0 and writes do
// nothing.
uint8_t QuestStatement::Get8(int at) const { return at >= 5 && at < 101 ? Args[at - 5] : 0; }
uint16_t QuestStatement::Get16(int at) const {
    uint16_t v = 0;
    if (at >= 5 && at + 2 <= 101) memcpy(&v, Args + (at - 5), 2);
    return v;
}
uint32_t QuestStatement::Get32(int at) const {
    uint32_t v = 0;
    if (at >= 5 && at + 4 <= 101) memcpy(&v, Args + (at - 5), 4);
    return v;
}
void QuestStatement::Put8(int at, uint8_t v) {
    if (at >= 5 && at < 101) Args[at - 5] = v;
}
void QuestStatement::Put16(int at, uint16_t v) {
    if (at >= 5 && at + 2 <= 101) memcpy(Args + (at - 5), &v, 2);
}
void QuestStatement::Put32(int at, uint32_t v) {
    if (at >= 5 && at + 4 <= 101) memcpy(Args + (at - 5), &v, 4);
}
// room counts the NUL, so a field of 64 takes 63 bytes of text. A text that does not fit is
// refused whole, not cut, and the record stays unchanged.
bool QuestStatement::PutText(int at, int room, const char* text) {
    const size_t n = strlen(text);
    if (at < 5 || at + room > 101 || n + 1 > size_t(room)) return false;
    memcpy(Args + (at - 5), text, n + 1);
    return true;
}

CQuestParserScript::CQuestParserScript() { reader_.df_SetSeparators(kQuestScriptSeparators); }

char* CQuestParserScript::Word() {
    char* w = reader_.df_NextWord();
    return w != nullptr && *w != 0 ? w : nullptr;
}

// Callers tell two failures apart: null means the end of the text, while a word with a negative
// index is one the table does not hold.
char* CQuestParserScript::FindWord(const char* const* table, int count, int* index) {
    char* w = reader_.df_FindWord(table, count, index);
    if (w == nullptr || *w == 0) {
        *index = -1;
        return nullptr;
    }
    return w;
}

bool CQuestParserScript::OptionalNumber(uint32_t* out, bool all) {
    // The mark must be set before the word is read, so that df_Restart can give the word back. In
    // CLEAR SAY 5 NPC the word SAY is no number, so CLEAR takes its default and SAY is read again
    // as a statement.
    reader_.df_Mark();
    const char* w = Word();
    if (all && w != nullptr && deftext::EqualNoCase(w, "ALL")) {
        *out = 0xFFFFFFFFu;
        return true;
    }
    if (QuestScriptNumber(w, out)) return true;
    // Not ours: the word starts the next statement.
    reader_.df_Restart();
    return false;
}

bool CQuestParserScript::RequiredNumber(uint32_t* out) {
    const char* w = Word();
    if (QuestScriptNumber(w, out)) return true;
    Fail(record_.Code, w);
    return false;
}

bool CQuestParserScript::Register(int count, uint32_t* out) {
    int index = -1;
    const char* w = FindWord(kQuestRegisterNames, count, &index);
    if (index < 0) {
        Fail(record_.Code, w);
        return false;
    }
    *out = uint32_t(index);
    return true;
}

// Replaces a half-filled record with an error record: the failing code at 5, the word at 9. code
// is passed by value, so callers may hand in record_.Code although record_ is cleared here.
void CQuestParserScript::Fail(uint32_t code, const char* word) {
    const uint8_t withoutNPC = record_.WithoutNPC;
    record_ = {};
    record_.WithoutNPC = withoutNPC;
    record_.Code = QSC_ERROR;
    record_.Put32(5, code);
    // The offending word, cut to the field.
    char text[101 - 9] = {};
    if (word != nullptr) {
        size_t n = strlen(word);
        if (n > sizeof text - 1) n = sizeof text - 1;
        memcpy(text, word, n);
    }
    record_.PutText(9, int(sizeof text), text);
}

// The returned reference is to record_ and holds good until the next call. WithoutNPC survives the
// clearing because it belongs to the run, not to one statement.
const QuestStatement& CQuestParserScript::qps_Next() {
    // Nothing of an earlier statement stays in the record.
    const uint8_t withoutNPC = record_.WithoutNPC;
    record_ = {};
    record_.WithoutNPC = withoutNPC;
    if (!loaded_) {
        record_.Code = QSC_EOF;
        return record_;
    }
    int index = -1;
    const char* w = FindWord(kQuestStatementWords, kQuestScriptWordCount, &index);
    if (w == nullptr) {
        record_.Code = QSC_EOF;
        return record_;
    }
    if (index < 0) {
        // A lone ':' is in the word table and becomes an error below; a colon with a name attached
        // is recognised as a label here.
        if (w[0] == ':' && w[1] != 0) {
            record_.Code = QSC_LABEL;
            const uint32_t at = uint32_t(reader_.df_CurrentPosition());
            // The start of the name and the position just past its end. For :loop at position 10
            // these are 11 and 15.
            record_.Put32(5, at + 1);
            record_.Put32(9, at + uint32_t(strlen(w)));
            return record_;
        }
        Fail(QSC_UNKNOWNED, w);
        return record_;
    }
    record_.Code = uint32_t(index);
    if (index == QSC_ERROR || index == QSC_LABEL || index == QSC_REPEAT_QUEST_GIVE_UP || index == QSC_UNKNOWNED) {
        Fail(uint32_t(index), w);
        return record_;
    }
    // The result can be ignored: whenever it is false, Fail has already turned record_ into an
    // error record.
    ReadArguments(uint32_t(index));
    return record_;
}

bool CQuestParserScript::ReadArguments(uint32_t code) {
    uint32_t v = 0;
    switch (code) {
    case QSC_END: return true;
    case QSC_SAY: {
        if (!RequiredNumber(&v)) return false;
        record_.Put32(5, v);
        int speaker = -1;
        const char* w = FindWord(kQuestSpeakers, 2, &speaker);
        if (speaker < 0) {
            Fail(code, w);
            return false;
        }
        record_.Put32(9, uint32_t(speaker));
        // The extra number is looked for after NPC alone. SAY 120 NPC 7 stores 120, 0 and 7;
        // without the 7 the field holds 0xFFFF, and after ME it stays 0.
        if (speaker == 0) record_.Put16(13, OptionalNumber(&v) ? uint16_t(v) : uint16_t(0xFFFF));
        return true;
    }
    case QSC_SCENARIO:
    case QSC_GET_ITEM_LOT:
        if (!RequiredNumber(&v)) return false;
        record_.Put16(5, uint16_t(v));
        return true;
    case QSC_CALLPS: {
        const char* name = Word();
        if (name == nullptr || !record_.PutText(5, kFilmName, name)) {
            Fail(code, name);
            return false;
        }
        const char* argument = Word();
        if (argument == nullptr || !record_.PutText(69, kFilmArgument, argument)) {
            Fail(code, argument);
            return false;
        }
        return true;
    }
    case QSC_CLEAR:
    case QSC_ACCEPT:
    case QSC_CANCEL:
    case QSC_FAILED:
    case QSC_DONE:
    case QSC_LINK:
    case QSC_ABORT:
        record_.Put16(5, OptionalNumber(&v) ? uint16_t(v) : questID_);
        return true;
    case QSC_PROGRESS:
        if (!RequiredNumber(&v)) return false;
        // Text order and record order differ: PROGRESS 3 40 puts 3 at 7 and the quest 40 at 5.
        record_.Put8(7, uint8_t(v));
        record_.Put16(5, OptionalNumber(&v) ? uint16_t(v) : questID_);
        return true;
    case QSC_DELETE_ITEM:
    case QSC_CREATE_ITEM:
    case QSC_DROP_ITEM:
        if (!RequiredNumber(&v)) return false;
        record_.Put16(5, uint16_t(v));
        // The amount defaults to 1. ALL becomes 0xFFFFFFFF for DELETE_ITEM; after the other two it
        // is left for the next statement, where it is an unknown word.
        record_.Put32(7, OptionalNumber(&v, code == QSC_DELETE_ITEM) ? v : 1);
        return true;
    case QSC_COMMENT: reader_.df_SkipLine(); return true;
    case QSC_IF: {
        // Left operand at 5 and 9, comparison at 13, right operand at 17 and 21. IF VAR1 >= 10
        // gives kind 1, value 0, comparison 5, kind 7, value 10. A word is tried as a register,
        // then as a named constant, then as a number.
        for (int side = 0; side < 2; ++side) {
            int index = -1;
            const char* w = FindWord(kQuestRegisterNames, kNamedRegisters, &index);
            uint32_t kind = OP_CONSTANT, value = 0;
            int32_t named = 0;
            if (index >= 0) {
                kind = uint32_t(index);
            } else if (w != nullptr && FindQuestParserData(w, &named)) {
                value = uint32_t(named);
            } else if (!QuestScriptNumber(w, &value)) {
                Fail(code, w);
                return false;
            }
            record_.Put32(side == 0 ? 5 : 17, kind);
            record_.Put32(side == 0 ? 9 : 21, value);
            if (side == 0) {
                int comparison = -1;
                const char* c = FindWord(kQuestComparisons, 6, &comparison);
                if (comparison < 0) {
                    Fail(code, c);
                    return false;
                }
                record_.Put32(13, uint32_t(comparison));
            }
        }
        return true;
    }
    case QSC_GOTO: {
        const char* w = Word();
        if (w == nullptr) {
            Fail(code, w);
            return false;
        }
        // Stores the place of the name and looks up no label yet, since the label may stand
        // further down the text.
        record_.Put32(5, uint32_t(reader_.df_CurrentPosition()));
        return true;
    }
    case QSC_SET:
    case QSC_ADD:
    case QSC_SUB: {
        if (!Register(kNamedRegisters, &v)) return false;
        record_.Put32(5, v);
        int index = -1;
        const char* w = FindWord(kQuestRegisterNames, kNamedRegisters, &index);
        uint32_t value = 0;
        if (index >= 0) {
            record_.Put32(13, uint32_t(index));
        } else if (QuestScriptNumber(w, &value)) {
            record_.Put32(13, OP_CONSTANT);
            record_.Put32(17, value);
        } else {
            Fail(code, w);
            return false;
        }
        return true;
    }
    case QSC_GET_PLAYER_RACE:
    case QSC_GET_PLAYER_CLASS:
    case QSC_GET_PLAYER_LEVEL:
    case QSC_GET_PLAYER_GENDER:
    case QSC_GET_PLAYER_EMPTY_INVENTORY:
        if (!Register(6, &v)) return false;  // RESULT and VAR1 to VAR5
        record_.Put32(5, v);
        return true;
    case QSC_SET_ABSTATE:
    case QSC_RESET_ABSTATE:
    case QSC_IS_ABSTATE: {
        const char* w = Word();
        if (w == nullptr) {
            Fail(code, w);
            return false;
        }
        record_.Put32(5, uint32_t(reader_.df_CurrentPosition()));
        if (code != QSC_SET_ABSTATE) return true;
        if (!RequiredNumber(&v)) return false;
        record_.Put8(9, uint8_t(v));
        if (!RequiredNumber(&v)) return false;
        record_.Put32(10, v);
        return true;
    }
    default: Fail(code, nullptr); return false;
    }
}

// A false result makes qps_Load fail. It comes from a full table, a colon without a name, or a
// name already stored, compared without case after the cut to 15 bytes.
bool CQuestParserScript::StoreLabel(uint32_t position) {
    const std::string word = WordAt(position);
    if (labelCount_ >= kMaxLabels || word.size() < 2) return false;
    Label label{};
    // The name without its colon, cut to the field (a double-byte
    // character is never split).
    size_t n = 0;
    const char* name = word.c_str() + 1;
    while (name[n] != 0) {
        // With 14 bytes taken, a double-byte character would need 16, so the name ends at 14.
        const size_t step = CodePage949::cp_IsLeadByte(uint8_t(name[n])) && name[n + 1] != 0 ? 2 : 1;
        if (n + step > size_t(kLabelName)) break;
        n += step;
    }
    memcpy(label.name, name, n);
    for (int i = 0; i < labelCount_; ++i)
        if (deftext::EqualNoCase(labels_[i].name, label.name)) return false;
    label.position = position;
    labels_[labelCount_++] = label;
    return true;
}

// Reads from text_ and not from the reader, so looking up a name does not move the reading
// position.
std::string CQuestParserScript::WordAt(uint32_t position) const {
    if (position >= text_.size()) return {};
    size_t end = position;
    while (end < text_.size() && text_[end] != 0 && !QuestScriptIsSeparator(text_[end]))
        end += CodePage949::cp_IsLeadByte(uint8_t(text_[end])) && end + 1 < text_.size() && text_[end + 1] ? 2 : 1;
    if (end > text_.size()) end = text_.size();
    return text_.substr(position, end - position);
}

bool CQuestParserScript::qps_Load(uint16_t questID, const char* text) {
    qps_Close();
    questID_ = questID;
    for (uint32_t& r : m_Register) r = 0;
    labelCount_ = 0;
    if (text == nullptr || !reader_.df_LoadText(text)) return false;
    text_ = text;
    // Must be set before the loop, as qps_Next reports QSC_EOF while it is false.
    loaded_ = true;
    int failures = 0;
    for (;;) {
        const QuestStatement& s = qps_Next();
        if (s.Code == QSC_EOF) break;
        if (s.Code == QSC_ERROR) ++failures;
        // The label's own word: a GOTO goes on reading after it.
        if (s.Code == QSC_LABEL && !StoreLabel(s.Get32(5) - 1)) ++failures;
    }
    // The checking pass left the reader at the end, so the text is loaded again. A single failure
    // closes the script, and qps_Next then gives QSC_EOF.
    if (failures > 0 || !reader_.df_LoadText(text)) {
        qps_Close();
        return false;
    }
    return true;
}

bool CQuestParserScript::qps_GetValue(uint32_t kind, uint32_t value, uint32_t* out) const {
    if (kind < OP_PROGESS) {
        *out = m_Register[kind];
        return true;
    }
    if (kind == OP_PROGESS) {
        const QuestRecord* r = quest_ ? quest_->FindRecord(questID_) : nullptr;
        if (r == nullptr) return false;
        *out = r->Progress;
        return true;
    }
    if (kind == OP_CONSTANT) {
        *out = value;
        return true;
    }
    return false;
}

int CQuestParserScript::qps_Execute(const QuestStatement& statement) {
    const uint32_t code = statement.Code;
    switch (code) {
    case QSC_COMMENT: reader_.df_SkipLine(); return 1;
    case QSC_IF: {
        uint32_t a = 0, b = 0;
        const uint32_t comparison = statement.Get32(13);
        if (!qps_GetValue(statement.Get32(5), statement.Get32(9), &a) ||
            !qps_GetValue(statement.Get32(17), statement.Get32(21), &b))
            return 0;
        bool holds = false;
        switch (comparison) {
        case 0: holds = a == b; break;
        case 1: holds = a != b; break;
        case 2: holds = a < b; break;
        case 3: holds = a > b; break;
        case 4: holds = a <= b; break;
        case 5: holds = a >= b; break;
        default: break;
        }
        // Reading the statement overwrites record_, to which the statement argument may refer, so
        // nothing may be taken from it after this call.
        if (!holds) qps_Next();  // the statement the condition guards is dropped
        return 1;
    }
    case QSC_GOTO: {
        // Labels outlive qps_Close, so a closed script has to be refused here.
        if (!loaded_) return 0;
        const std::string name = WordAt(statement.Get32(5));
        for (int i = 0; i < labelCount_; ++i) {
            if (!deftext::EqualNoCase(labels_[i].name, name.c_str())) continue;
            reader_.df_Restart(long(labels_[i].position));
            return 1;
        }
        return 0;
    }
    case QSC_LABEL:
    case QSC_UNKNOWNED: return 1;
    case QSC_SET:
    case QSC_ADD:
    case QSC_SUB: {
        const uint32_t target = statement.Get32(5);
        uint32_t v = 0;
        if (target >= uint32_t(kNamedRegisters) || !qps_GetValue(statement.Get32(13), statement.Get32(17), &v))
            return 0;
        // Unsigned arithmetic wraps: SUB of 1 from 0 leaves 4294967295, which IF then compares as
        // a very large number.
        if (code == QSC_SET) m_Register[target] = v;
        else if (code == QSC_ADD) m_Register[target] += v;
        else m_Register[target] -= v;
        return 1;
    }
    // QSC_EOF is 35 and gives 1; SAY, CREATE_ITEM and ERROR give 0 and are left to the caller.
    default: return code > QSC_GET_ITEM_LOT ? 1 : 0;
    }
}

void CQuestParserScript::qps_Close() {
    reader_.df_Close();
    reader_.df_SetSeparators(kQuestScriptSeparators);
    text_.clear();
    loaded_ = false;
}
