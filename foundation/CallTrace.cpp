#include "foundation/CallTrace.h"

OrvelStackStruct g_StackStruct;

void OrvelStackStruct::sss_PushProtocol(uint16_t command) {
    commands[commandIndex & kCommandMask] = command;
    commandIndex = (commandIndex + 1) & kCommandMask;
    commands[commandIndex] = 0;
}

void OrvelStackStruct::Push(const char* name, uint32_t value) {
    if (depth < kMaxDepth) {
        names[depth] = name;
        values[depth] = value;
        depth++;
    } else {
        overflow++;
    }
}

void OrvelStackStruct::Pop(const char*) {
    if (overflow) {
        overflow--;
    } else if (depth) {
        depth--;
    }
}

bool OrvelStackStruct::sss_WriteFile(const char*) {
    // TODO(trace file)
    return false;
}
