#!/usr/bin/env python3
"""Checks that the subsystem libraries include upward only what they may.

Each library folder links only the folders before it in ORDER. A lower folder
may include from a higher one only the headers that declare the higher
subsystem's way in (ALLOWED_UP): its service, its object operations and the
row layouts of the tables it owns. Everything else it needs must live at or
below its own level.

  tools/layering.py [root]        check the tree (default: the script's parent folder)
  tools/layering.py --self-test   check that a planted violation is found
"""
import os
import re
import sys
import tempfile

ORDER = ["platform", "foundation", "server", "world", "player", "combat", "abstate", "mob", "item",
         "itemfeature", "social", "script", "lua", "house", "command"]

# The headers of a higher folder a lower one may include.
ALLOWED_UP = [re.compile(p) for p in (r".*Service\.h$", r".*ObjectOps\.h$", r".*TableRows\.h$", r".*Rows\.h$")]

# Files of a library folder that are not part of its library.
EXEMPT_FILES = {"server/main.cpp"}  # the executable's main, which links everything

INCLUDE = re.compile(r'^\s*#\s*include\s*"([A-Za-z0-9_]+)/([^"]+)"')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")


def violations(root):
    rank = {folder: i for i, folder in enumerate(ORDER)}
    found = []
    for folder in ORDER:
        base = os.path.join(root, folder)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames.sort()
            for name in sorted(filenames):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                if rel in EXEMPT_FILES:
                    continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target, header = m.group(1), m.group(2)
                        if target not in rank or rank[target] <= rank[folder]:
                            continue
                        if any(p.match(header) for p in ALLOWED_UP):
                            continue
                        found.append(f"{rel}:{number}: {folder} includes {target}/{header} from a higher library")
    return found


def check(root):
    found = violations(root)
    for v in found:
        print(v)
    if found:
        print(f"{len(found)} include(s) break the library order; a lower library may include from a higher one "
              "only its *Service.h, *ObjectOps.h, *TableRows.h and *Rows.h")
        return 1
    print("layering: ok")
    return 0


def self_test():
    def tree(files):
        d = tempfile.TemporaryDirectory()
        for rel, text in files.items():
            path = os.path.join(d.name, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        return d

    cases = [
        # (files, expected number of violations)
        ({"world/A.cpp": '#include "item/DropThing.h"\n'}, 1),
        ({"foundation/A.h": '  #  include "abstate/Names.h"\n'}, 1),
        ({"server/main.cpp": '#include "command/ZoneStart.h"\n'}, 0),
        ({"server/Other.cpp": '#include "command/ZoneStart.h"\n'}, 1),
        ({"world/A.cpp": '#include "item/ItemService.h"\n#include "house/HouseObjectOps.h"\n'
                         '#include "combat/CombatTableRows.h"\n#include "foundation/DataBoxRows.h"\n'}, 0),
        ({"command/A.cpp": '#include "world/FieldMap.h"\n#include "command/B.h"\n'}, 0),
        ({"tests/world/T.cpp": '#include "command/ZoneStart.h"\n'}, 0),
        ({"world/A.cpp": '#include <item/Thing.h>\n// #include "item/Thing.h"\n'}, 0),
    ]
    failed = 0
    for files, expected in cases:
        with tree(files) as root:
            got = violations(root)
        if len(got) != expected:
            print(f"self-test: {sorted(files)} gave {len(got)} violation(s), expected {expected}: {got}")
            failed += 1
    # And the command-line result: a planted violation fails the check.
    with tree({"world/A.cpp": '#include "lua/Scenario.h"\n'}) as root:
        if check(root) == 0:
            print("self-test: a planted violation passed the check")
            failed += 1
    print("layering self-test: " + ("failed" if failed else "ok"))
    return 1 if failed else 0


if __name__ == "__main__":
    args = sys.argv[1:]
    if args == ["--self-test"]:
        sys.exit(self_test())
    if len(args) > 1:
        print(__doc__)
        sys.exit(2)
    sys.exit(check(args[0] if args else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
