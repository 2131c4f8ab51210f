#!/usr/bin/env python3
"""Fails on a source file over MAX_FILE_LINES lines or a function over MAX_FUNCTION_LINES lines
that scripts/sizes.txt does not list with a reason, and on a line of sizes.txt that no longer
names anything over budget (so the list shrinks as the code does). Run through
scripts/check-sizes.sh.

Functions are found by matching braces, not by a compiler: comments, literals and the #else
branches of the preprocessor are blanked first, then every brace at namespace or class scope
whose head ends in a parameter list (with its qualifiers, trailing return type or constructor
initialisers) opens a function body. Lambdas and local classes count toward the function that
holds them; a brace initialiser at namespace scope (a table) is data, not a function."""
import os
import re
import sys

MAX_FILE_LINES = 600
MAX_FUNCTION_LINES = 120
ROOTS = ("apps", "platform", "shared", "sharedportable", "tools", "tests", "benchmarks", "fuzz")


def blank(text):
    """Comments, string and character literals blanked out, newlines kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == "/" and text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif c == "/" and text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == '"':
            raw = re.search(r"(?:^|[^\w])(?:u8|u|U|L)?R$", text[max(0, i - 4):i])
            if raw:
                m = re.match(r'"([^()\\\s]{0,16})\(', text[i:])
                end = text.find(")" + m.group(1) + '"', i) if m else -1
                j = n if end < 0 else end + len(m.group(1)) + 2
            else:
                j = i + 1
                while j < n and text[j] != '"':
                    j += 2 if text[j] == "\\" else 1
                j += 1
            out.append('""' + re.sub(r"[^\n]", "", text[i + 2:j]))
            i = j
        elif c == "'":
            # A digit separator (1'000) follows a digit of a number; a character literal does not.
            m = re.search(r"[\w.]+$", text[max(0, i - 40):i])
            if m and m.group(0)[0].isdigit():
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != "'" and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append("' '")
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def drop_preprocessor(text):
    """Directives blanked, and the #elif/#else branches too, so the braces of one branch count."""
    lines = text.split("\n")
    depth_skipped = []  # per #if nesting: is this branch blanked
    result = []
    joined = False
    for line in lines:
        stripped = line.lstrip()
        directive = stripped.startswith("#") and not joined
        if directive or joined:
            joined = line.endswith("\\")
            word = re.match(r"#\s*(\w+)", stripped)
            word = word.group(1) if word and directive else ""
            if word in ("if", "ifdef", "ifndef"):
                depth_skipped.append(False)
            elif word in ("elif", "else") and depth_skipped:
                depth_skipped[-1] = True
            elif word == "endif" and depth_skipped:
                depth_skipped.pop()
            result.append("")
        elif any(depth_skipped):
            result.append("")
        else:
            result.append(line)
    return "\n".join(result)


QUALIFIERS = re.compile(
    r"\)\s*(?:const\b|volatile\b|noexcept\b(?:\s*\([^()]*\))?|override\b|final\b|mutable\b"
    r"|&&|&|->\s*[\w:<>,\s*&]+?|requires\b[^{;]*|\s)*$")
INITIALISERS = re.compile(r"\)\s*(?:const\b|noexcept\b|\s)*:\s*[\w:]")
CONTROL = re.compile(r"^\s*(?:if|for|while|switch|catch|else|do|try)\b")


def function_name(head):
    """The name before the parameter list: a qualified name, an operator, or a test macro with
    its arguments (TEST(Suite,Case))."""
    head = " ".join(head.split())
    depth = 0
    for m in re.finditer(r"[()]", head):
        if m.group(0) == "(":
            if depth == 0:
                before = head[:m.start()].rstrip()
                name = re.search(r"(~?[\w:]*operator\s*(?:\(\)|[^\w\s(]+|\s\w[\w:<>*& ]*)"
                                 r"|~?[A-Za-z_][\w:~<>,]*)$", before)
                if name and not name.group(1).endswith("operator"):
                    found = name.group(1).replace(" ", "")
                    if re.fullmatch(r"[A-Z][A-Z0-9_]*", found):
                        close = head.find(")", m.start())
                        found += head[m.start():close + 1].replace(" ", "")
                    return found
            depth += 1
        else:
            depth -= 1
    return None


def scan_functions(text):
    """(name, first line, last line) of every function body in blanked text."""
    found = []
    # The stack holds "scope" (namespace, class, extern "C") or "skip" (a body or initialiser
    # whose braces only need matching); a function's entry carries its name and first line.
    stack = []
    head_start = 0
    line = 1
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
        elif c == "{":
            inside = stack and stack[-1][0] == "skip"
            if inside:
                stack.append(("skip", None, 0))
            else:
                head = text[head_start:i]
                kind, name = classify(head)
                if kind == "init-member":
                    # A member's brace initialiser in a constructor's initialiser list: match it
                    # and go on reading the same head.
                    depth, j = 0, i
                    while j < n:
                        if text[j] == "{":
                            depth += 1
                        elif text[j] == "}":
                            depth -= 1
                            if depth == 0:
                                break
                        j += 1
                    line += text.count("\n", i, j)
                    i = j + 1
                    continue
                start = line - head.lstrip().count("\n")
                stack.append(("skip" if kind != "scope" else "scope",
                              name if kind == "function" else None, start))
            head_start = i + 1
        elif c == "}":
            if stack:
                kind, name, start = stack.pop()
                if name is not None:
                    found.append((name, start, line))
            head_start = i + 1
        elif c == ";" and not (stack and stack[-1][0] == "skip"):
            head_start = i + 1
        elif c == ":" and not (stack and stack[-1][0] == "skip"):
            # An access label (public:) ends a head; a scope operator or an initialiser list
            # does not.
            before = text[head_start:i].strip()
            if before in ("public", "private", "protected") and text[i + 1:i + 2] != ":":
                head_start = i + 1
        i += 1
    return found


def classify(head):
    """What a brace at namespace or class scope opens, from the text before it."""
    flat = " ".join(head.split())
    if not flat:
        return "data", None
    if re.search(r"\bnamespace\b", flat) or re.fullmatch(r'extern\s*""', flat):
        return "scope", None
    if "=" in re.sub(r"(operator\s*[=!<>+\-*/%&|^]*=|==|!=|<=|>=)", "", flat.split("(")[0]):
        return "data", None  # a variable's initialiser (a table, a lambda held in a variable)
    if re.search(r"\b(class|struct|union)\b", flat) and not re.search(r"\)\s*$", flat):
        if re.search(r"\benum\b", flat):
            return "data", None
        return "scope", None
    if re.search(r"\benum\b", flat):
        return "data", None
    if CONTROL.match(flat):
        return "data", None
    if INITIALISERS.search(flat) and re.search(r"[\w>]\s*$", flat) and not QUALIFIERS.search(
            flat):
        return "init-member", None
    if QUALIFIERS.search(flat) or INITIALISERS.search(flat):
        return "function", function_name(flat)
    return "data", None


def source_files(root):
    for top in ROOTS:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for f in sorted(files):
                if f.endswith((".h", ".cpp")):
                    yield os.path.relpath(os.path.join(folder, f), root)


def read_budget(path, errors):
    """{key: reason}; a key is a path, or path:function."""
    budget = {}
    for number, raw in enumerate(open(path, encoding="utf-8"), 1):
        line = raw.split("#", 1)[0].split(None, 1)
        if not line:
            continue
        if len(line) < 2 or not line[1].strip():
            errors.append(f"{path}:{number}: '{line[0]}' needs a reason beside it")
            continue
        budget[line[0]] = (line[1].strip(), number)
    return budget


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    budget_path = os.path.join(root, "scripts", "sizes.txt")
    errors = []
    budget = read_budget(budget_path, errors)
    used = set()
    for path in source_files(root):
        text = open(os.path.join(root, path), encoding="utf-8", errors="replace").read()
        lines = text.count("\n") + (0 if text.endswith("\n") or not text else 1)
        if lines > MAX_FILE_LINES:
            if path in budget:
                used.add(path)
            else:
                errors.append(f"{path}: {lines} lines, over {MAX_FILE_LINES}; split it by "
                              "concept or list it with a reason in scripts/sizes.txt")
        for name, first, last in scan_functions(drop_preprocessor(blank(text))):
            length = last - first + 1
            if length <= MAX_FUNCTION_LINES:
                continue
            key = f"{path}:{name or first}"
            if key in budget:
                used.add(key)
            else:
                errors.append(f"{path}:{first}: {name or 'a function'} is {length} lines, over "
                              f"{MAX_FUNCTION_LINES}; split it or list {key} with a reason in "
                              "scripts/sizes.txt")
    for key, (reason, number) in sorted(budget.items(), key=lambda kv: kv[1][1]):
        if key not in used:
            errors.append(f"scripts/sizes.txt:{number}: {key} is within budget now (or gone); "
                          "remove its line")
    for e in errors:
        print(e, file=sys.stderr)
    if errors:
        print(f"check-sizes: {len(errors)} problem(s)", file=sys.stderr)
        return 1
    print(f"check-sizes: every file is within {MAX_FILE_LINES} lines and every function within "
          f"{MAX_FUNCTION_LINES}, or listed in scripts/sizes.txt")
    return 0


if __name__ == "__main__":
    sys.exit(main())
