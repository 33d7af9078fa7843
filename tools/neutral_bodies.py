#!/usr/bin/env python3
"""Lists the neutral bodies of built subsystems that the server still runs.

Every operation of a subsystem's way in (the virtual members of its
*Service.h and *ObjectOps.h headers) has a neutral body. A marker comment
names the subsystem that owns those bodies:

    // neutral-owner: player

It holds for every virtual body after it in the same header, until the next
marker. "shared" marks bodies that are the real answer for every kind (they
only combine other operations).

An operation is open when product code (the library folders) calls it and no
product class overrides it. An open operation whose owner is built (BUILT)
fails the check: a built subsystem installs the real body of every operation
lower code calls. Test fixtures may override what they like; they do not
count. Operations still waiting for their body are listed in PENDING, each
with its owner; the list only shrinks.

  tools/neutral_bodies.py [root]        check the tree (default: the script's parent folder)
  tools/neutral_bodies.py --list [root] print every open operation, built or not
  tools/neutral_bodies.py --self-test   check that a planted open operation is found
"""
import os
import re
import sys
import tempfile

ORDER = ["platform", "foundation", "server", "world", "player", "combat", "abstate", "mob", "item",
         "itemfeature", "social", "script", "lua", "house", "command"]
# The subsystems whose own features are built: 1 (foundation) to 8 (item).
BUILT = {"foundation", "server", "world", "player", "combat", "abstate", "mob", "item"}
OWNERS = set(ORDER) | {"shared"}

# Open operations of built subsystems that still wait for their body: {name: reason}.
PENDING = {
    # mob
    "smo_HeldHook": "mob: the held monster's hook does nothing anyone has described",
    # player
    "sp_GetLinkWord": "player: the zone link's 16-bit player value has no named source",
    "sp_GetLinkByte": "player: the zone link's player byte has no named source",
    "sp_IsBusy": "player: no pending activity is named for the busy check",
    "sp_RestartActionTimers": "player: the action timers are not described",
    "sp_AttackDelayRoutine": "player: the attack-delay component is not described beyond the delayed hits",
    # social
    # script
}

HEADER = re.compile(r".*(Service|ObjectOps)\.h$")
MARKER = re.compile(r"//\s*neutral-owner:\s*([A-Za-z]+)")
VIRTUAL = re.compile(r"\bvirtual\b")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")
EXEMPT_FILES = {"server/main.cpp"}


def library_files(root):
    for folder in ORDER:
        base = os.path.join(root, folder)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames.sort()
            for name in sorted(filenames):
                if name.endswith(SOURCE_SUFFIXES):
                    path = os.path.join(dirpath, name)
                    rel = os.path.relpath(path, root).replace(os.sep, "/")
                    if rel not in EXEMPT_FILES:
                        yield rel, path


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def neutral_bodies(rel, text):
    """(name, owner, line) of each virtual with a body in a way-in header; owner None when unmarked."""
    found = []
    owner = None
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        m = MARKER.search(line)
        if m:
            owner = m.group(1)
        code = re.sub(r"//.*", "", line)
        if VIRTUAL.search(code) and "~" not in code:
            decl = code
            j = i
            while not re.search(r"[{;]", decl) and j + 1 < len(lines):
                j += 1
                decl += " " + re.sub(r"//.*", "", lines[j])
            head = decl[:re.search(r"[{;]", decl).start()] if re.search(r"[{;]", decl) else decl
            name = re.search(r"(\w+)\s*\(", head[VIRTUAL.search(head).end():])
            has_body = "{" in decl and (";" not in decl or decl.index("{") < decl.index(";"))
            if name and has_body and "override" not in head and "= 0" not in head:
                found.append((name.group(1), owner, i + 1))
            i = j
        i += 1
    return found


def scan(root):
    bodies = {}     # name -> (owner, rel, line)
    unmarked = []
    product = []    # (rel, stripped text)
    for rel, path in library_files(root):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        product.append((rel, strip_comments(text)))
        if HEADER.match(os.path.basename(rel)):
            for name, owner, line in neutral_bodies(rel, text):
                if owner is None or owner not in OWNERS:
                    unmarked.append(f"{rel}:{line}: {name} has no neutral-owner marker naming a subsystem")
                    continue
                bodies.setdefault(name, (owner, rel, line))
    if not bodies:
        return [], unmarked
    names = "|".join(sorted(map(re.escape, bodies), key=len, reverse=True))
    call = re.compile(r"(?:\.|->)\s*(" + names + r")\s*\(")
    decl = re.compile(r"\b(" + names + r")\s*\(([^;{]*)")
    called, overridden = set(), set()
    for rel, text in product:
        for m in call.finditer(text):
            called.add(m.group(1))
        for m in decl.finditer(text):
            if re.search(r"\boverride\b", m.group(2)):
                overridden.add(m.group(1))
    open_ops = []
    for name, (owner, rel, line) in sorted(bodies.items(), key=lambda kv: (kv[1][1], kv[1][2])):
        if owner != "shared" and name in called and name not in overridden:
            open_ops.append((name, owner, rel, line))
    return open_ops, unmarked


def check(root, list_all=False, pending=None):
    pending = PENDING if pending is None else pending
    open_ops, unmarked = scan(root)
    failed = list(unmarked)
    for name, owner, rel, line in open_ops:
        built = owner in BUILT
        if list_all:
            print(f"{rel}:{line}: {name} ({owner}{', built' if built else ''}{', pending' if name in pending else ''})")
        if built and name not in pending:
            failed.append(f"{rel}:{line}: {name} of {owner} is called and only its neutral body is installed")
    stale = sorted(n for n in pending if n not in {o[0] for o in open_ops})
    for name in stale:
        failed.append(f"PENDING names {name}, which is no longer open: take it off the list")
    for f in failed:
        print(f)
    if failed:
        print(f"neutral bodies: {len(failed)} problem(s); a built subsystem overrides every operation "
              "lower code calls, and every neutral body carries a neutral-owner marker")
        return 1
    print("neutral bodies: ok")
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

    header = ("class ObjectOps {\n"
              "    // neutral-owner: player\n"
              "    virtual int sp_A(const O& self) { return 0; }\n"
              "    virtual void sp_B(O& self,\n"
              "                      int x) { (void)x; }\n"
              "    // neutral-owner: social\n"
              "    virtual int sp_C(O& self) { return 0; }\n"
              "    // neutral-owner: shared\n"
              "    virtual bool sp_D(O& self) { return sp_A(self) != 0; }\n"
              "    virtual int sp_E(O& self) = 0;\n"
              "};\n")
    calls = "void f(O& o) { ops.sp_A(o); ops->sp_B(o, 1); ops.sp_C(o); ops.sp_D(o); }\n"
    cases = [
        # (files, expected open names, expected result)
        ({"player/PlayerService.h": header, "world/Use.cpp": calls}, ["sp_A", "sp_B", "sp_C"], 1),
        ({"player/PlayerService.h": header, "world/Use.cpp": calls,
          "player/Impl.cpp": "int sp_A(const O& self) override { return 1; }\n"
                             "void sp_B(O& self,\n   int x) override {}\n"}, ["sp_C"], 0),
        # A test fixture's override does not count; a comment is not a call.
        ({"player/PlayerService.h": header, "world/Use.cpp": "// ops.sp_A(o);\nvoid g(O& o) { ops.sp_B(o, 2); }\n",
          "tests/player/Fake.cpp": "void sp_B(O& self, int x) override {}\n"}, ["sp_B"], 1),
        # An unmarked body fails on its own.
        ({"item/ItemService.h": "class S {\n    virtual void sp_F() {}\n};\n"}, [], 1),
    ]
    failed = 0
    for files, expected, result in cases:
        with tree(files) as root:
            got = sorted(o[0] for o in scan(root)[0])
            code = check(root, pending={})
        if got != sorted(expected) or code != result:
            print(f"self-test: {sorted(files)} gave {got} (result {code}), expected {expected} (result {result})")
            failed += 1
    print("neutral bodies self-test: " + ("failed" if failed else "ok"))
    return 1 if failed else 0


if __name__ == "__main__":
    args = sys.argv[1:]
    if args == ["--self-test"]:
        sys.exit(self_test())
    list_all = bool(args) and args[0] == "--list"
    if list_all:
        args = args[1:]
    if len(args) > 1:
        print(__doc__)
        sys.exit(2)
    sys.exit(check(args[0] if args else os.path.dirname(os.path.dirname(os.path.abspath(__file__))), list_all))
