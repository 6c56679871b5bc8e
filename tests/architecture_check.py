#!/usr/bin/env python3
"""ARCHITECTURE.md holds to the code: every file it names is there, every symbol it names is
found in the sources, and every source file under src/ is named in it.

A name in backticks is taken as a file when it has a folder or a source file's ending, and as
a symbol when it is an identifier (a qualified one, or one called as `name()`); other names
in backticks (file names the program writes, options, commands) are not looked up.

usage: architecture_check.py SOURCE_DIR"""
import re
import sys
from pathlib import Path

root = Path(sys.argv[1])
text = (root / "ARCHITECTURE.md").read_text(encoding="utf-8")
sources = sorted(p for p in (root / "src").rglob("*") if p.suffix in (".cpp", ".h"))
code = "\n".join(p.read_text(encoding="utf-8") for p in sources)
# What the code declares, its comments left out.
code = re.sub(r"//[^\n]*", "", code)
# Tests, benchmarks and build targets may be named too.
others = [p for folder in ("tests", "bench") for p in (root / folder).rglob("*") if p.suffix in (".cpp", ".h", ".py", ".sh")]
others += list(root.rglob("CMakeLists.txt"))
words = set(re.findall(r"[A-Za-z_][A-Za-z0-9_]*", code + "\n".join(p.read_text(encoding="utf-8") for p in others)))
stems = {p.stem for p in sources}


def holds_member(kind, member):
    """Whether a class, struct or enum `kind` is defined with `member` in its body, or
    `kind::member` is defined outside it."""
    if re.search(r"\b" + kind + r"\s*::\s*" + member + r"\b", code):
        return True
    for found in re.finditer(r"\b(?:class|struct|enum class|enum)\s+" + kind + r"\b[^;{]*\{", code):
        depth, at = 1, found.end()
        while depth and at < len(code):
            depth += {"{": 1, "}": -1}.get(code[at], 0)
            at += 1
        if re.search(r"\b" + member + r"\b", code[found.end():at]):
            return True
    return False
problems = []

TOP = ("src/", "tests/", "bench/", "data/", "scripts/", "debian/", "docs/", "themes/", "translations/", ".ci/")
named = re.findall(r"`([^`\n]+)`", text)
for name in named:
    if name.startswith(TOP) or re.fullmatch(r"[\w/.-]+\.(cpp|h|py|sh|md|cmake)", name):
        path = name.rstrip("/")
        if not (root / path).exists() and not any(p.name == path for p in sources):
            problems.append(f"ARCHITECTURE.md names the file '{name}', which is not there")
        continue
    symbol = re.fullmatch(r"([A-Za-z_]\w*(?:::[A-Za-z_]\w*)*)(?:\(\))?", name)
    if not symbol:
        continue
    parts = symbol.group(1).split("::")
    if len(parts) == 1 and parts[0] in stems:
        continue  # a source file by its name
    if not all(part in words for part in parts):
        problems.append(f"ARCHITECTURE.md names '{name}', which no source holds")
    elif len(parts) > 1 and not holds_member(parts[-2], parts[-1]):
        problems.append(f"ARCHITECTURE.md names '{name}', which no source holds as such")

mentioned = set(named) | set(re.findall(r"[\w/.-]+", text))
for path in sources:
    relative = str(path.relative_to(root))
    if not ({path.stem, path.name, relative} & mentioned):
        problems.append(f"{relative} is not named in ARCHITECTURE.md")

for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)
