#pragma once
// The built-in functions an expression calls as '@Name(arguments)'. Each is
// one shared, stateless object; the parser binds a call to it by name.
#include "script/quill/ScriptValue.h"

namespace QuillScriptStack {
class FrameStack;
}

namespace QuillEventScriptNode {

class ArgumentList;

class SysFuncBase {
public:
    virtual ~SysFuncBase() = default;
    // Writes the result into dest; false when there is none. The base
    // yields the empty value.
    virtual bool sfb_Calculate(ScriptValue* dest, QuillScriptStack::FrameStack* fs, ArgumentList* arguments);
};

// The object bound to a name (exact, case-sensitive), or null for a name
// that is no built-in function.
SysFuncBase* SysFuncFind(const char* name);
// Binds a name of the table to its function object (at start, before any
// script is parsed); false for a name the table does not hold.
bool SysFuncBind(const char* name, SysFuncBase* function);
// The base object, which every name is bound to until its function is given.
SysFuncBase* SysFuncBaseObject();

} // namespace QuillEventScriptNode
