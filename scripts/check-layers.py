#!/usr/bin/env python3
"""Checks the includes of the sources against scripts/layers.txt, that no shipped slice uses,
includes or links a test-only slice, and that tests/ and benchmarks/ mirror the source folders.
Run through scripts/check-layers.sh."""
import fnmatch
import os
import re
import sys

SOURCE_ROOTS = ("platform", "shared", "sharedportable", "apps", "tools")
MIRRORS = ("tests", "benchmarks", "fuzz")
MIRROR_EXTRA = ("tests/support", "benchmarks/support", "fuzz/corpus",
                "tests/platform/chromium/pages")  # helpers, seed inputs, test pages: no source folders
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def fail(errors, text):
    errors.append(text)


def read_layers(path, errors):
    layers, slices, uses = {}, {}, {}
    folders, patterns, testing = {}, [], set()
    for number, raw in enumerate(open(path, encoding="utf-8"), 1):
        line = raw.split("#", 1)[0].split()
        if not line:
            continue
        where = f"{path}:{number}"
        kind, args = line[0], line[1:]
        if kind == "layer" and len(args) == 2:
            layers[args[1]] = int(args[0])
        elif kind == "slice" and len(args) >= 3:
            name, layer = args[0], args[1]
            if slices.setdefault(name, int(layer)) != int(layer):
                fail(errors, f"{where}: slice {name} given two layers")
            for p in args[2:]:
                if any(c in p for c in "*?[") or os.path.splitext(p)[1]:
                    patterns.append((p, name))
                else:
                    folders[p] = name
        elif kind == "uses" and len(args) >= 2:
            uses.setdefault(args[0], []).extend(args[1:])
        elif kind == "testing" and args:
            testing.update(args)
        else:
            fail(errors, f"{where}: cannot read this line")
    for name in sorted(testing):
        if name not in slices:
            fail(errors, f"{path}: 'testing {name}' names no slice")
        elif not name.endswith("_testing"):
            fail(errors, f"{path}: the test-only slice {name} must be named <name>_testing")
    # Every use names a slice of a lower or equal layer, unless marked with ^.
    for name, used in uses.items():
        if name not in slices:
            fail(errors, f"{path}: 'uses {name}' names no slice")
            continue
        for u in used:
            marked = u.startswith("^")
            u = u.lstrip("^")
            if u not in slices:
                fail(errors, f"{path}: slice {name} uses {u}, which is no slice")
            elif u in testing and name not in testing:
                fail(errors, f"{path}: slice {name} uses the test-only slice {u}")
            elif slices[u] > slices[name] and not marked:
                fail(errors, f"{path}: slice {name} (layer {slices[name]}) uses {u} of the higher "
                             f"layer {slices[u]}; mark it ^{u} with the reason, or move the code")
    clean = {n: [u.lstrip("^") for u in us] for n, us in uses.items()}
    cycle = find_cycle(clean)
    if cycle:
        fail(errors, f"{path}: the uses run in a circle: {' -> '.join(cycle)}")
    return slices, clean, folders, patterns, testing


def find_cycle(graph):
    state = {}
    stack = []

    def visit(n):
        state[n] = 1
        stack.append(n)
        for m in graph.get(n, []):
            if state.get(m) == 1:
                return stack[stack.index(m):] + [m]
            if m not in state:
                found = visit(m)
                if found:
                    return found
        stack.pop()
        state[n] = 2
        return None

    for n in list(graph):
        if n not in state:
            found = visit(n)
            if found:
                return found
    return None


def reachable(uses):
    closure = {}
    for start in uses:
        seen, todo = set(), list(uses[start])
        while todo:
            n = todo.pop()
            if n not in seen:
                seen.add(n)
                todo.extend(uses.get(n, []))
        closure[start] = seen
    return closure


def slice_of(path, folders, patterns):
    for pattern, name in patterns:
        if fnmatch.fnmatchcase(path, pattern):
            return name
    return folders.get(os.path.dirname(path))


def source_files(root):
    found = []
    for top in SOURCE_ROOTS:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for f in sorted(files):
                if f.endswith((".h", ".cpp")):
                    found.append(os.path.relpath(os.path.join(folder, f), root))
    return found


def resolve(root, including, name, known):
    for base in (os.path.dirname(including), "", "platform"):
        candidate = os.path.normpath(os.path.join(base, name))
        if candidate in known:
            return candidate
    return None


def check_includes(root, slices, uses, folders, patterns, testing, errors):
    files = source_files(root)
    known = set(files)
    closure = reachable(uses)
    unplaced = set()
    for path in files:
        own = slice_of(path, folders, patterns)
        if own is None:
            unplaced.add(os.path.dirname(path))
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = resolve(root, path, m.group(1), known)
                if target is None:
                    continue
                other = slice_of(target, folders, patterns)
                if other in testing and own not in testing:
                    fail(errors, f"{path}:{number}: include of the test-only {target} ({own} -> "
                                 f"{other}); only tests and the controlled test station use it")
                    continue
                if other is None or other == own or other in closure.get(own, ()):
                    continue
                if slices[other] > slices[own]:
                    how = "upward"
                elif slices[other] == slices[own]:
                    how = "sideways"
                else:
                    how = "undeclared"
                fail(errors, f"{path}:{number}: {how} include of {target} ({own} -> {other}); "
                             "not allowed by scripts/layers.txt")
    for folder in sorted(unplaced):
        fail(errors, f"{folder}: no slice in scripts/layers.txt holds this folder's files")


CMAKE_CALL = re.compile(r"\b(wm_library|target_link_libraries|add_executable|add_library)\s*"
                        r"\(([^)]*)\)", re.S)


def check_links(root, testing, errors):
    """A library or program of the source folders that links a test-only library would ship it."""
    for top in SOURCE_ROOTS:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            if "CMakeLists.txt" not in files:
                continue
            path = os.path.join(folder, "CMakeLists.txt")
            text = open(path, encoding="utf-8").read()
            text = re.sub(r"#[^\n]*", "", text)
            for m in CMAKE_CALL.finditer(text):
                args = m.group(2).split()
                if not args or args[0] in testing:
                    continue
                for lib in args[1:]:
                    if lib in testing:
                        fail(errors, f"{os.path.relpath(path, root)}: {args[0]} links the "
                                     f"test-only library {lib}")


def check_mirrors(root, errors):
    for top in MIRRORS:
        base = os.path.join(root, top)
        for folder, dirs, files in os.walk(base):
            rel = os.path.relpath(folder, root)
            mirrored = os.path.relpath(folder, base)
            if mirrored == "." or any(rel == e or rel.startswith(e + "/") for e in MIRROR_EXTRA):
                continue
            if not os.path.isdir(os.path.join(root, mirrored)):
                fail(errors, f"{rel}: matches no source folder ({mirrored} does not exist)")
            if any(f.endswith(".cpp") for f in files) and "CMakeLists.txt" not in files:
                fail(errors, f"{rel}: has sources but no CMakeLists.txt, so nothing builds them")


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    errors = []
    slices, uses, folders, patterns, testing = read_layers(
        os.path.join(root, "scripts", "layers.txt"), errors)
    check_includes(root, slices, uses, folders, patterns, testing, errors)
    check_links(root, testing, errors)
    check_mirrors(root, errors)
    for e in errors:
        print(e, file=sys.stderr)
    if errors:
        print(f"check-layers: {len(errors)} problem(s)", file=sys.stderr)
        return 1
    print("check-layers: every include follows scripts/layers.txt")
    return 0


if __name__ == "__main__":
    sys.exit(main())
