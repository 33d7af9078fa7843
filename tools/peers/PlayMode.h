#pragma once
// The test client's play mode: the map login of the login mode, then
// commands in words from standard input or a file (see PlayView.h), and
// what the character sees printed in words.
namespace peers {

// argv: WORLD CHARID [--wms N] [--script FILE] [--packets] (every packet's
// name printed too). Exit status 0 after quit or
// the end of the commands, 3 when the zone refused or closed, 1 when the
// world cannot be read or the zone reached, 2 for bad arguments.
int RunPlayMode(int argc, char** argv);

} // namespace peers
