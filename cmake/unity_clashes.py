#!/usr/bin/env python3
"""Lists the file-local names (an unnamed namespace's or `static` functions,
variables and types, and the macros a .cpp defines) that two sources of one
target share. A unity batch puts such files in one translation unit: the same
function twice stops the compile, but two functions of one name with different
parameters become overloads and a call may quietly bind to the other file's
function, and a macro leaks into the files after it. Rename them before a
batch puts them together.

    cmake/unity_clashes.py            # the whole tree; exit 1 when a clash is found
    cmake/unity_clashes.py world tests/world
Needs universal-ctags.
"""
import collections
import json
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
LIBS = ["platform", "foundation", "server", "world", "player", "combat", "abstate", "mob", "item",
        "itemfeature", "social", "script", "lua", "house", "command"]
KINDS = {"function", "variable", "class", "struct", "union", "enum", "typedef", "macro", "enumerator"}
# gtest's macros look like functions to ctags; the generated names are unique per program.
SKIP = {"TEST", "TEST_F", "TEST_P", "INSTANTIATE_TEST_SUITE_P", "TYPED_TEST", "main"}


def groups(only):
    """Each unity target's folder: the libraries, the tools' libraries, the test programs."""
    dirs = [pathlib.Path(d) for d in LIBS + ["tools/peers", "tools/worldgen", "tests/support", "bench"]]
    dirs += [p.relative_to(ROOT) for p in sorted((ROOT / "tests").iterdir())
             if p.is_dir() and p.name != "support"]
    for d in dirs:
        if only and str(d) not in only:
            continue
        files = [f for f in sorted((ROOT / d).rglob("*.cpp")) if not f.name.endswith("main.cpp")]
        if files:
            yield str(d), files


def namespace_scope(files):
    """The names declared at namespace scope: (key, path, kind, signature, file-local)."""
    out = subprocess.run(["ctags", "--output-format=json", "--fields=+fSZ", "--extras=-q",
                          "--language-force=C++", "-o", "-"] + [str(f) for f in files],
                         capture_output=True, text=True, cwd=ROOT, check=True).stdout
    for line in out.splitlines():
        tag = json.loads(line)
        if tag.get("kind") not in KINDS or tag["name"] in SKIP:
            continue
        scope = tag.get("scope", "")
        if scope and tag.get("scopeKind") not in ("namespace", "enum"):
            continue
        raw = [s for s in scope.split("::") if s]
        if tag["kind"] == "enumerator":
            if tag.get("scopeKind") != "enum":
                continue
            # An unscoped enum's names belong to the enclosing namespace (an
            # enum class is reported too: rare enough to read past).
            raw = raw[:-1]
        parts = [s for s in raw if not s.startswith("__anon")]
        local = bool(tag.get("file") or "__anon" in scope or tag["kind"] == "macro")
        # Names in the same named namespaces meet in a batch; unnamed ones add nothing.
        key = "::".join(parts + [tag["name"]])
        yield key, tag["path"], tag["kind"], tag.get("signature", ""), local


def file_local(files):
    for key, path, kind, sig, local in namespace_scope(files):
        if local:
            yield key, path, kind, sig


def header_names():
    """Namespace-scope names of the project's headers, which every later file of a batch sees."""
    headers = [h for d in LIBS + ["tools", "tests/support"] for h in sorted((ROOT / d).rglob("*.h"))]
    names = collections.defaultdict(set)
    for key, path, kind, _, local in namespace_scope(headers):
        if kind != "macro":
            names[key].add(path)
    return names


def main():
    only = set(sys.argv[1:])
    found = 0
    headers = header_names()
    for name, files in groups(only):
        seen = collections.defaultdict(list)
        for key, path, kind, sig in file_local(files):
            seen[key].append((path, kind, sig))
        for key, where in sorted(seen.items()):
            # A file-local name that a header also declares: the files after it
            # in a batch see both, an ambiguity or a quiet overload.
            if key in headers and kind != "macro":
                found += 1
                print(f"{name}: {key} (also in {', '.join(sorted(headers[key]))})")
                for path, kind, sig in sorted(set(where)):
                    print(f"    {path}: {kind} {sig}")
                continue
            # The same alias twice is allowed; two different ones stop the compile.
            if len({p for p, _, _ in where}) > 1 and any(k != "typedef" for _, k, _ in where):
                found += 1
                print(f"{name}: {key}")
                for path, kind, sig in sorted(set(where)):
                    print(f"    {path}: {kind} {sig}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
