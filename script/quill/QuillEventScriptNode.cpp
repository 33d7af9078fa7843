// Parsing: recursive descent over the token reader with one token of
// put-back. A node whose first token does not fit puts it back and fails, so
// the caller may try something else; a later mismatch just fails.
#include "script/quill/QuillEventScriptNode.h"

#include <cstdio>
#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "script/quill/StatementPrototypeTable.h"
#include "script/quill/SysFuncBase.h"

namespace QuillEventScriptNode {

namespace {
// Builds the node tree of an event script from its tokens. A Script reads blocks, a Block reads
// statements up to "close", and a Statement lets the prototypes in the table try the tokens at
// hand; the statements pull in conditions and expressions, which end in identifiers, numbers,
// strings and system calls. The nodes share one reader, which carries the position, the put-back
// token, the nesting count and the error. After a failed attempt callers ask tr_Error whether
// another form may still be tried. The prototype table must be filled before any script with
// statements is loaded.
bool QuillTokenIs(const ScriptValue& t, const char* s) { return strcmp(t.text, s) == 0; }
// Looks at the first character alone, so keywords such as "then" or "close" pass as identifiers
// too. Callers that expect a keyword must test for it before they try an identifier.
bool QuillIdentifierToken(const ScriptValue& t) {
    char c = t.text[0];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool QuillDigitsToken(const ScriptValue& t) {
    // Without this test the loop below would accept an empty token as a number. Signs and points
    // do not fit either: "12" passes, "-5" does not.
    if (t.empty())
        return false;
    for (const char* p = t.text; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}
// Reads one token and answers whether it is s; a different token is put back.
bool QuillExpectOrPutBack(QuillTokenReader* tr, const char* s) {
    ScriptValue t;
    if (!tr->tr_ReadToken(&t))
        return false;
    if (QuillTokenIs(t, s))
        return true;
    tr->tr_PutBack(t.text);
    return false;
}
// Reads one token and answers whether it is s; nothing is put back.
bool QuillExpect(QuillTokenReader* tr, const char* s) {
    ScriptValue t;
    return tr->tr_ReadToken(&t) && QuillTokenIs(t, s);
}
// Counts one level of nesting for the life of a parse.
class QuillNestingGuard {
public:
    // Term, Express, Block and StateIf, the nodes that can contain their own kind, each hold one
    // while they parse. When tr_Enter refuses, they fail instead of recursing further.
    explicit QuillNestingGuard(QuillTokenReader* tr) : tr_(tr), entered_(tr->tr_Enter()) {}
    ~QuillNestingGuard() {
        // Only a level that was entered is given back, so a refused one does not upset the count.
        // Doing it in the destructor covers every early return of a parse.
        if (entered_)
            tr_->tr_Leave();
    }
    bool entered() const { return entered_; }

private:
    QuillTokenReader* tr_;
    bool entered_;
};
} // namespace

// Defaults for nodes without the role: a step that ends the film, no value, and no answer to a
// break's label.
int ScriptAtom::sa_Step(int, QuillScriptStack::FrameStack*, int32_t*) { return 0; }
bool ScriptAtom::sa_Value(ScriptValue*, QuillScriptStack::FrameStack*) { return false; }
bool ScriptAtom::sa_IsNamed(const char*) { return false; }

namespace {
// Reads one token into text when it is of the kind; otherwise puts it back.
bool QuillLoadLeaf(QuillTokenReader* tr, ScriptValue* text, bool (*fits)(ScriptValue*)) {
    if (!tr->tr_ReadToken(text))
        return false;
    // The check may also rewrite the text it accepts, as QuillFitsString does when it drops the
    // quotes, so the leaf is left holding its final value.
    if (fits(text))
        return true;
    tr->tr_PutBack(text->text);
    // A leaf that did not fit keeps no trace of the foreign token.
    ScriptValueClear(text);
    return false;
}
bool QuillFitsIdentifier(ScriptValue* t) { return QuillIdentifierToken(*t); }
bool QuillFitsDigits(ScriptValue* t) { return QuillDigitsToken(*t); }
// The string's quotes go.
bool QuillFitsString(ScriptValue* t) { return t->text[0] == '"' && ScriptValueUnquote(t); }
} // namespace

bool Id::sa_Load(QuillTokenReader* tr) { return QuillLoadLeaf(tr, &text, QuillFitsIdentifier); }
bool Number::sa_Load(QuillTokenReader* tr) { return QuillLoadLeaf(tr, &text, QuillFitsDigits); }
bool String::sa_Load(QuillTokenReader* tr) { return QuillLoadLeaf(tr, &text, QuillFitsString); }

Identify::Identify() = default;
Identify::~Identify() = default;

bool Identify::sa_Load(QuillTokenReader* tr) {
    ScriptValue t;
    if (!tr->tr_ReadToken(&t))
        return false;
    // After "#" a whole expression belongs to the name, so in "#a + 1 = 5 ." the target is a + 1.
    // Exactly one of express and id is set by a successful load.
    if (QuillTokenIs(t, "#")) {
        auto e = std::make_unique<Express>();
        if (!e->sa_Load(tr))
            return false;
        express = std::move(e);
        return true;
    }
    // Id reads this token again and puts it back itself if it does not fit. A failure on the first
    // token therefore leaves the reader as it was, which Term relies on to try its next form.
    tr->tr_PutBack(t.text);
    auto i = std::make_unique<Id>();
    if (!i->sa_Load(tr))
        return false;
    id = std::move(i);
    return true;
}

ArgumentList::ArgumentList() = default;
ArgumentList::~ArgumentList() = default;

bool ArgumentList::sa_Load(QuillTokenReader* tr) {
    if (!QuillExpectOrPutBack(tr, "("))
        return false;
    for (int slot = 0;; ++slot) {
        ScriptValue t;
        if (!tr->tr_ReadToken(&t))
            return false;
        // The closing bracket is tested before the slot limit, so a call with exactly 10 arguments
        // is accepted and an 11th fails. No separator is read: an expression ends at the first
        // token that is not an operator, so "(a b + 1)" holds two arguments, a and b + 1.
        if (QuillTokenIs(t, ")"))
            return true;
        if (slot == kSlots)
            return false;
        tr->tr_PutBack(t.text);
        auto e = std::make_unique<Express>();
        if (!e->sa_Load(tr))
            return false;
        arguments[slot] = std::move(e);
    }
}

// Starts with the base object, so the pointer is set even before a name has been resolved.
SystemFunction::SystemFunction() : function(SysFuncBaseObject()) {}

bool SystemFunction::sa_Load(QuillTokenReader* tr) {
    if (!QuillExpectOrPutBack(tr, "@"))
        return false;
    ScriptValue name;
    if (!tr->tr_ReadToken(&name))
        return false;
    if (!arguments.sa_Load(tr))
        return false;
    // The name is looked up after the arguments are parsed, so an undefined function is reported
    // for a call whose brackets are complete.
    SysFuncBase* f = SysFuncFind(name.text);
    if (f == nullptr) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::SystemFunction::sa_Load : undefined function", name.text);
        return false;
    }
    function = f;
    return true;
}

Term::Term() = default;
Term::~Term() = default;

bool Term::sa_Load(QuillTokenReader* tr) {
    QuillNestingGuard nest(tr);
    if (!nest.entered())
        return false;
    ScriptValue t;
    if (!tr->tr_ReadToken(&t))
        return false;
    // Here "#" binds just the next term: "#a + 1" is #a, then + 1. Because it is taken first, the
    // wider "#" form of Identify is not reached from a term.
    if (QuillTokenIs(t, "#")) {
        auto n = std::make_unique<Term>();
        if (!n->sa_Load(tr))
            return false;
        nested = std::move(n);
        return true;
    }
    tr->tr_PutBack(t.text);
    {
        auto i = std::make_unique<Identify>();
        if (i->sa_Load(tr)) {
            sub = std::move(i);
            return true;
        }
    }
    {
        auto n = std::make_unique<Number>();
        if (n->sa_Load(tr)) {
            sub = std::move(n);
            return true;
        }
    }
    {
        auto s = std::make_unique<String>();
        if (s->sa_Load(tr)) {
            sub = std::move(s);
            return true;
        }
    }
    {
        auto f = std::make_unique<SystemFunction>();
        if (f->sa_Load(tr)) {
            sub = std::move(f);
            return true;
        }
        // A call that failed past its "@" has lost its tokens: stop here.
        if (tr->tr_Error() != QuillTokenReader::kNone)
            return false;
    }
    if (!QuillExpect(tr, "("))
        return false;
    auto e = std::make_unique<Express>();
    if (!e->sa_Load(tr) || !QuillExpect(tr, ")"))
        return false;
    sub = std::move(e);
    return true;
}

bool CalculateOperator::sa_Load(QuillTokenReader* tr) {
    ScriptValue t;
    if (!tr->tr_ReadToken(&t))
        return false;
    // "%" joins its operands rather than giving a remainder. A token that is no operator goes back
    // and yields false, which is how Express learns that it has ended.
    switch (t.text[0]) {
    case '+': code = kScriptCalculateAdd; break;
    case '-': code = kScriptCalculateSubtract; break;
    case '*': code = kScriptCalculateMultiply; break;
    case '/': code = kScriptCalculateDivide; break;
    case '%': code = kScriptCalculateConcat; break;
    default:
        tr->tr_PutBack(t.text);
        code = kScriptCalculateNone;
        return false;
    }
    text = t;
    return true;
}

// The operator is put together from separate tokens, with text growing alongside. "=" "=" gives
// equal, a third "=" makes it same, and "=" "!" "=" gives order. A lone "=" is no comparison and
// fails.
bool CompareOperator::sa_Load(QuillTokenReader* tr) {
    ScriptValue t;
    if (!tr->tr_ReadToken(&t))
        return false;
    text = t;
    if (QuillTokenIs(t, "!")) {
        if (!tr->tr_ReadToken(&t) || !QuillTokenIs(t, "="))
            return false;
        ScriptValueAppend(&text, t.text);
        code = kScriptCompareNotEqual;
        return true;
    }
    if (QuillTokenIs(t, "<") || QuillTokenIs(t, ">")) {
        bool less = QuillTokenIs(t, "<");
        if (QuillExpectOrPutBack(tr, "=")) {
            ScriptValueAppend(&text, "=");
            code = less ? kScriptCompareLessEqual : kScriptCompareGreaterEqual;
        } else {
            code = less ? kScriptCompareLess : kScriptCompareGreater;
        }
        return true;
    }
    if (!QuillTokenIs(t, "="))
        return false;
    if (!tr->tr_ReadToken(&t))
        return false;
    ScriptValueAppend(&text, t.text);
    if (QuillTokenIs(t, "=")) {
        // For "a == b" this reads b, finds no third "=" and puts b back for the right-hand side.
        if (QuillExpectOrPutBack(tr, "=")) {
            ScriptValueAppend(&text, "=");
            code = kScriptCompareSame;
        } else {
            code = kScriptCompareEqual;
        }
        return true;
    }
    if (QuillTokenIs(t, "!")) {
        if (!QuillExpect(tr, "="))
            return false;
        ScriptValueAppend(&text, "=");
        code = kScriptCompareOrder;
        return true;
    }
    return false;
}

bool Express::sa_Load(QuillTokenReader* tr) {
    QuillNestingGuard nest(tr);
    if (!nest.entered())
        return false;
    if (!term.sa_Load(tr))
        return false;
    if (!op.sa_Load(tr))
        return true;
    // Everything after the operator becomes one nested expression, so 10 - 4 - 3 is held as 10 -
    // (4 - 3). The guard above stays held meanwhile, so long chains use up nesting as brackets do:
    // three operators have four Express levels open.
    auto r = std::make_unique<Express>();
    if (!r->sa_Load(tr))
        return false;
    rest = std::move(r);
    return true;
}

// The operator is required; a single expression does not make a condition.
bool Condition::sa_Load(QuillTokenReader* tr) { return left.sa_Load(tr) && op.sa_Load(tr) && right.sa_Load(tr); }

bool BlockName::sa_Load(QuillTokenReader* tr) {
    if (!QuillExpectOrPutBack(tr, "["))
        return false;
    // Unchecked on purpose: a missing name or "]" leaves its token for the block.
    if (!name.sa_Load(tr))
        return false;
    QuillExpectOrPutBack(tr, "]");
    return true;
}

bool Statement::sa_Load(QuillTokenReader* tr) {
    const StatementPrototypeTable& table = g_StatementPrototypeTable;
    // A prototype is never filled itself; each try works on a fresh node that is dropped on
    // failure. The next prototype sees the same tokens only if the failed one put its first token
    // back.
    for (int i = table.spt_Count() - 1; i >= 0; --i) {
        std::unique_ptr<StatementBase> s = table.spt_At(i)->sb_New();
        if (s->sa_Load(tr)) {
            statement = std::move(s);
            return true;
        }
        // A reader error means the tokens can no longer be trusted to start a statement, so no
        // further prototype is asked.
        if (tr->tr_Error() != QuillTokenReader::kNone)
            return false;
    }
    return false;
}

Block::Block() = default;

bool Block::sa_Load(QuillTokenReader* tr) {
    QuillNestingGuard nest(tr);
    if (!nest.entered())
        return false;
    if (!QuillExpectOrPutBack(tr, "open"))
        return false;
    // The result is ignored because a name is optional: without "[" the token is back in the
    // reader and starts the first statement.
    name.sa_Load(tr);
    statements.reserve(16);
    for (;;) {
        ScriptValue t;
        if (!tr->tr_ReadToken(&t))
            return false;
        // Must come before the statement attempt, since "close" would otherwise pass as the
        // identifier that begins an assignment.
        if (QuillTokenIs(t, "close"))
            return true;
        tr->tr_PutBack(t.text);
        auto s = std::make_unique<Statement>();
        if (!s->sa_Load(tr))
            return false;
        statements.push_back(std::move(s));
    }
}

Script::Script() = default;

bool Script::sa_Load(QuillTokenReader* tr) {
    // Destroys the blocks of an earlier load, so pointers obtained from s_FindBlock do not outlive
    // a reload.
    blocks.clear();
    blocks.reserve(4);
    for (;;) {
        ScriptValue t;
        // Between blocks the end of the input is the normal finish, so that one reader error
        // counts as success here. Inside a block the same error makes the load fail.
        if (!tr->tr_ReadToken(&t))
            return tr->tr_Error() == QuillTokenReader::kUnexpectedEof;
        if (!QuillTokenIs(t, "open"))
            return false;
        tr->tr_PutBack(t.text);
        auto b = std::make_unique<Block>();
        if (!b->sa_Load(tr))
            return false;
        blocks.push_back(std::move(b));
    }
}

bool Script::LoadFrom(QuillTokenReader* tr) {
    bool ok = sa_Load(tr);
    // A good load ends with kUnexpectedEof set, so its text is suppressed. When the input runs out
    // inside a block, ok is false and the text is kept.
    ScriptValueCopy(&error_, tr->tr_Error() == QuillTokenReader::kUnexpectedEof && ok ? "" : tr->tr_ErrorText());
    if (!ok)
        blocks.clear();
    return ok;
}

bool Script::s_LoadFile(const char* path, int* line) {
    FUNCTION_TRACE("QuillEventScriptNode::Script::s_LoadFile");
    *line = 1;
    // Emptied before the file is opened, so a path that is null or cannot be opened leaves no
    // blocks or error text from an earlier load.
    blocks.clear();
    ScriptValueClear(&error_);
    FILE* f = path ? fopen(path, "r") : nullptr;
    if (f == nullptr)
        return false;
    QuillTokenReader tr(f, line);
    bool ok = LoadFrom(&tr);
    // The reader works on the open file, so it is closed once parsing is over, whether or not that
    // succeeded.
    fclose(f);
    return ok;
}

bool Script::s_LoadText(const char* data, size_t size, int* line) {
    *line = 1;
    QuillTokenReader tr(data, size, line);
    return LoadFrom(&tr);
}

// The script keeps ownership of the block. It is held through a pointer of its own, so it stays
// put when the list grows.
Block* Script::s_FindBlock(const char* name) const {
    if (name == nullptr)
        return nullptr;
    for (const auto& b : blocks)
        if (strcmp(b->b_Name(), name) == 0)
            return b.get();
    return nullptr;
}

// Any identifier, keywords included, is consumed before "=" is looked for, and a mismatch there is
// not put back. Keyword statements must therefore be asked first, which in Statement's backward
// walk means a higher place in the table.
bool StateAssignment::sa_Load(QuillTokenReader* tr) {
    return target.sa_Load(tr) && QuillExpect(tr, "=") && value.sa_Load(tr) && QuillExpect(tr, ".");
}

bool StateVarDeclear::sa_Load(QuillTokenReader* tr) {
    if (!QuillExpectOrPutBack(tr, "var"))
        return false;
    for (;;) {
        ScriptValue t;
        if (!tr->tr_ReadToken(&t))
            return false;
        if (QuillTokenIs(t, "."))
            return true;
        // Tested after ".", so 64 pairs are accepted and a 65th fails. Pairs have no "=" between
        // name and value: "var a 1 b 2 ." declares a with 1 and b with 2.
        if (count == kPairs)
            return false;
        tr->tr_PutBack(t.text);
        auto name = std::make_unique<Identify>();
        if (!name->sa_Load(tr))
            return false;
        auto value = std::make_unique<Express>();
        if (!value->sa_Load(tr)) {
            g_Assert.ac_AssertFail("Var : Not init", 1);
            return false;
        }
        // Stored together after both parts have parsed, so every index below count has a name and
        // a value.
        names[count] = std::move(name);
        values[count] = std::move(value);
        ++count;
    }
}

bool StateInfinite::sa_Load(QuillTokenReader* tr) { return QuillExpectOrPutBack(tr, "infinite") && body.sa_Load(tr); }

bool StateWhile::sa_Load(QuillTokenReader* tr) {
    return QuillExpectOrPutBack(tr, "while") && condition.sa_Load(tr) && body.sa_Load(tr);
}

// The "then" block may be missing, which leaves thenNode null. Each "else if" is loaded inside the
// one before it, with that guard still held, so a long chain counts as deep nesting.
bool StateIf::sa_Load(QuillTokenReader* tr) {
    QuillNestingGuard nest(tr);
    if (!nest.entered())
        return false;
    if (!QuillExpectOrPutBack(tr, "if") || !condition.sa_Load(tr))
        return false;
    if (QuillExpectOrPutBack(tr, "then")) {
        auto b = std::make_unique<Block>();
        if (!b->sa_Load(tr))
            return false;
        thenNode = std::move(b);
    }
    // A false from QuillExpectOrPutBack can mean another word or a failed read. This check tells
    // them apart before "else" is tried.
    if (tr->tr_Error() != QuillTokenReader::kNone)
        return false;
    if (QuillExpectOrPutBack(tr, "else")) {
        auto nestedIf = std::make_unique<StateIf>();
        if (nestedIf->sa_Load(tr)) {
            elseNode = std::move(nestedIf);
            return true;
        }
        // If the token after "else" was not "if", it is back in the reader and a block can be
        // tried. A reader error rules that out.
        if (tr->tr_Error() != QuillTokenReader::kNone)
            return false;
        auto b = std::make_unique<Block>();
        if (!b->sa_Load(tr))
            return false;
        elseNode = std::move(b);
    }
    return tr->tr_Error() == QuillTokenReader::kNone;
}

bool StateCall::sa_Load(QuillTokenReader* tr) {
    if (!QuillExpectOrPutBack(tr, "call") || !callee.sa_Load(tr))
        return false;
    ScriptValue t;
    if (!tr->tr_ReadToken(&t))
        return false;
    if (QuillTokenIs(t, "."))
        return true;
    // A second expression before "." becomes the fallback: "call a b ." has callee a and fallback
    // b, while "call a + b ." has a single callee.
    tr->tr_PutBack(t.text);
    auto e = std::make_unique<Express>();
    if (!e->sa_Load(tr) || !QuillExpect(tr, "."))
        return false;
    fallback = std::move(e);
    return true;
}

StatementBaseExpress::StatementBaseExpress(const char* word) {
    // Room for 31 characters; a longer word is cut, and the cut form is what sa_Load compares.
    snprintf(keyword, sizeof keyword, "%s", word);
}

bool StatementBaseExpress::sa_Load(QuillTokenReader* tr) {
    return QuillExpectOrPutBack(tr, keyword) && express.sa_Load(tr) && QuillExpect(tr, ".");
}

bool StatePermillage::sa_Load(QuillTokenReader* tr) {
    return QuillExpectOrPutBack(tr, "permillage") && target.sa_Load(tr) && QuillExpect(tr, ".");
}

bool StateBreak::sa_Load(QuillTokenReader* tr) {
    if (!QuillExpectOrPutBack(tr, "break"))
        return false;
    // The label is optional: "break ." leaves it null.
    ScriptValue t;
    if (!tr->tr_ReadToken(&t))
        return false;
    if (QuillTokenIs(t, "."))
        return true;
    tr->tr_PutBack(t.text);
    auto e = std::make_unique<Express>();
    if (!e->sa_Load(tr) || !QuillExpect(tr, "."))
        return false;
    label = std::move(e);
    return true;
}

OtherStatement::OtherStatement(const char* word, bool target, int32_t min, int32_t max)
    : minimum(min), maximum(max), hasTarget(target ? 1 : 0) {
    snprintf(keyword, sizeof keyword, "%s", word);
}

int OtherStatement::os_ArgumentCount() const {
    int n = 0;
    // Slots are filled from 0 without gaps, so the first empty one gives the count.
    while (n < kSlots && arguments[n])
        ++n;
    return n;
}

bool OtherStatement::sa_Load(QuillTokenReader* tr) {
    if (!QuillExpectOrPutBack(tr, keyword))
        return false;
    if (hasTarget && !target.sa_Load(tr))
        return false;
    for (int slot = 0; slot < kSlots; ++slot) {
        ScriptValue t;
        if (!tr->tr_ReadToken(&t))
            return false;
        if (QuillTokenIs(t, ".")) {
            // A maximum of 0 or less turns off the whole count check, the minimum included.
            if (maximum <= 0)
                return true;
            // Counts are judged by single slots. With minimum 2 and maximum 3, a fourth argument
            // fills arguments[3] and is too many, while a lone one leaves arguments[1] empty and
            // is too few. The comparisons with kSlots keep both indexes inside the array.
            bool tooMany = maximum < kSlots && arguments[maximum] != nullptr;
            bool tooFew = minimum > 0 && (minimum > kSlots || arguments[minimum - 1] == nullptr);
            if (tooMany || tooFew) {
                // Nothing accepts "~": the load stops here.
                tr->tr_PutBack("~");
                return false;
            }
            return true;
        }
        tr->tr_PutBack(t.text);
        auto e = std::make_unique<Express>();
        if (!e->sa_Load(tr))
            return false;
        arguments[slot] = std::move(e);
    }
    // The 32nd argument ends the statement without a ".".
    return true;
}

} // namespace QuillEventScriptNode
