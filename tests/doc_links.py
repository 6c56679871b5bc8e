#!/usr/bin/env python3
"""The documents stay linked: every relative link in README.md, ARCHITECTURE.md and docs/*.md
leads to a file or folder of the tree, and a link with an #anchor to a heading of that page
(named as GitHub names it: lower case, punctuation dropped, spaces as hyphens, a repeated
heading numbered -1, -2, ...). Links in code are no links; web addresses are not followed.

Before the documents, the checker is tried on a table of small pages with known faults, so
that a checker that finds nothing cannot pass.

usage: doc_links.py SOURCE_DIR"""
import re
import sys
import tempfile
import unicodedata
from pathlib import Path

FENCE = re.compile(r"^ {0,3}(`{3,}|~{3,})")
HEADING = re.compile(r"^ {0,3}(#{1,6})[ \t]+(.*?)(?:[ \t]+#+)?[ \t]*$")
CODE_SPAN = re.compile(r"(`+)(.+?)\1", re.DOTALL)
INLINE_LINK = re.compile(r"!?\[((?:[^\[\]]|\[[^\[\]]*\])*)\]\(\s*<?([^)\s>]*)>?(?:\s+(?:\"[^\"]*\"|'[^']*'))?\s*\)")
DEFINITION = re.compile(r"^ {0,3}\[[^\]]+\]:[ \t]*<?(\S+?)>?(?:[ \t]+.*)?$", re.MULTILINE)
HTML_ANCHOR = re.compile(r"<a\s+(?:id|name)=\"([^\"]+)\"", re.IGNORECASE)
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


def prose(text):
    """The page without its fenced code blocks (each line kept as an empty one)."""
    lines, fence = [], None
    for line in text.split("\n"):
        opened = FENCE.match(line)
        if fence is None and opened:
            fence = opened.group(1)
            lines.append("")
        elif fence is not None:
            if line.strip().startswith(fence[0] * len(fence)) and set(line.strip()) == {fence[0]}:
                fence = None
            lines.append("")
        else:
            lines.append(line)
    return "\n".join(lines)


def slug(title):
    title = CODE_SPAN.sub(lambda m: m.group(2), title)
    title = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", title)  # a link keeps its text
    title = re.sub(r"<[^>]+>", "", title).strip().lower()
    kept = "".join(c for c in title
                   if c in " -_" or unicodedata.category(c)[0] in "LN" or unicodedata.category(c) == "Mn")
    return kept.replace(" ", "-")


def anchors(text):
    names, seen = set(), {}
    for line in prose(text).split("\n"):
        found = HEADING.match(line)
        if found:
            base = slug(found.group(2))
            count = seen.get(base, 0)
            seen[base] = count + 1
            names.add(base if count == 0 else f"{base}-{count}")
    names.update(HTML_ANCHOR.findall(text))
    return names


def links(text):
    """(line, target) of each link outside code."""
    body = prose(text)
    body = CODE_SPAN.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), body)
    found = [(m.start(), m.group(2)) for m in INLINE_LINK.finditer(body)]
    found += [(m.start(), m.group(1)) for m in DEFINITION.finditer(body)]
    return sorted((body.count("\n", 0, at) + 1, target) for at, target in found)


def problems_of(root, pages):
    problems, cache = [], {}

    def anchors_of(page):
        if page not in cache:
            cache[page] = anchors(page.read_text(encoding="utf-8"))
        return cache[page]

    for page in pages:
        shown = page.relative_to(root)
        for line, target in links(page.read_text(encoding="utf-8")):
            if not target or SCHEME.match(target) or target.startswith("//"):
                continue
            path, _, anchor = target.partition("#")
            goal = (page.parent / path).resolve() if path else page.resolve()
            if path.startswith("/") or root.resolve() not in (goal, *goal.parents):
                problems.append((f"{shown}:{line}", target, "leads out of the tree"))
            elif not goal.exists():
                problems.append((f"{shown}:{line}", target, f"there is no {path}"))
            elif anchor and goal.suffix == ".md" and anchor not in anchors_of(goal):
                problems.append((f"{shown}:{line}", target,
                                 f"{goal.relative_to(root.resolve())} has no heading #{anchor}"))
    return problems


# Each case: the pages of a small tree, and the problems the checker must find there (by line
# and target), none where it must find none.
CASES = [
    ({"README.md": "# Title\n\nSee [the docs](docs/a.md), [a part](docs/a.md#two-words-here) and [top](#title).\n",
      "docs/a.md": "# A\n\n## Two words: here\n\nBack [home](../README.md#title).\n"}, []),
    ({"README.md": "[gone](docs/missing.md)\n\n[folder](docs/)\n", "docs/a.md": "# A\n"},
     ["README.md:1: 'docs/missing.md'"]),
    ({"README.md": "# Title\n\n[here](#titel) and\n[there](docs/a.md#b)\n", "docs/a.md": "# A\n"},
     ["README.md:3: '#titel'", "README.md:4: 'docs/a.md#b'"]),
    # Code is no link, nor a heading; a web address is not followed; a link may break its line.
    ({"README.md": "# Title\n\n```sh\n# not-a-heading\n[x](nowhere.md)\n```\n\n`[y](nowhere.md)` and "
                   "[a web page](https://example.org/x.md) and [the\n`second` title](#title-1)\n\n# Title\n"}, []),
    ({"README.md": "[up](../outside.md)\n\n[see][ref]\n\n[ref]: docs/none.md\n"},
     ["README.md:1: '../outside.md'", "README.md:5: 'docs/none.md'"]),
    ({"README.md": "# `make test-cluster`: a farm\n\n[it](#make-test-clustera-farm) [it too](#make-test-cluster-a-farm)\n"},
     ["README.md:3: '#make-test-clustera-farm'"]),
]


def check_the_checker():
    failures = []
    for number, (files, expected) in enumerate(CASES, 1):
        with tempfile.TemporaryDirectory() as work:
            root = Path(work) / "tree"
            for name, text in files.items():
                (root / name).parent.mkdir(parents=True, exist_ok=True)
                (root / name).write_text(text, encoding="utf-8")
            found = problems_of(root, sorted(root.rglob("*.md")))
            if sorted(f"{where}: '{target}'" for where, target, _ in found) != sorted(expected):
                failures.append(f"case {number}: expected {sorted(expected)}, found {found}")
    return failures


def main():
    root = Path(sys.argv[1])
    failures = check_the_checker()
    if failures:
        print("The link checker itself is wrong:", *failures, sep="\n  ")
        return 1
    pages = [root / "README.md", root / "ARCHITECTURE.md", *sorted((root / "docs").glob("*.md"))]
    pages = [page for page in pages if page.exists()]
    problems = problems_of(root, pages)
    for where, target, why in problems:
        print(f"{where}: '{target}': {why}")
    print(f"{len(pages)} pages, {len(problems)} broken links")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
