#!/usr/bin/env python3
"""The translations are whole and in step with the sources: lupdate finds nothing new in the
sources, every message is translated, and each translation keeps its source's place markers
(%1, %n) and, where the source has one, one keyboard mnemonic (&).

usage: translations_check.py LUPDATE SOURCE_DIR"""
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

lupdate, root = sys.argv[1], Path(sys.argv[2])
# The options (the presets' and the finished files' rows among them) and the targets' table are
# the command line's file's, which the window loads too.
shared = {"command_options.cpp", "command_options.h", "targets.cpp", "preset_options.cpp", "output_options.cpp", "look_options.cpp", "look_options.h"}
core = sorted(str(p) for p in (root / "src/core").glob("*/*.[ch]*") if p.name not in shared)
gui = sorted(str(p) for p in (root / "src/gui").glob("*.[ch]*"))
cli = [str(root / "src/cli/main.cpp"), str(root / "src/cli/watch_run.cpp"),
       str(root / "src/core/job/command_options.cpp"), str(root / "src/core/job/command_options.h"),
       str(root / "src/core/media/targets.cpp"), str(root / "src/core/job/preset_options.cpp"),
       str(root / "src/core/job/output_options.cpp"),
       str(root / "src/core/job/look_options.cpp"), str(root / "src/core/job/look_options.h")]
sets = {"mezzanine_de.ts": gui + core, "mezzanine-cli_de.ts": cli}
# The core's rooms include each other's headers by name, as the build does.
includes = [f"-I{folder}" for folder in sorted((root / "src/core").iterdir()) if folder.is_dir()]
problems = []
with tempfile.TemporaryDirectory() as work:
    for name, sources in sets.items():
        copy = Path(work) / name
        shutil.copy(root / "translations" / name, copy)
        said = subprocess.run([lupdate, "-no-obsolete", "-locations", "none", *includes, *sources, "-ts", str(copy)],
                              capture_output=True, text=True, check=True).stdout
        found = re.search(r"\((\d+) new and \d+ already existing\)", said)
        if not found or found.group(1) != "0":
            problems.append(f"{name}: the sources hold texts the translation does not have ({said.strip()}); "
                            "run `cmake --build build --target update_translations` and translate them")
        for context in ET.parse(copy).getroot().iter("context"):
            for message in context.iter("message"):
                source = message.findtext("source") or ""
                translation = message.find("translation")
                text = "".join(translation.itertext()) if translation is not None else ""
                where = f"{name} [{context.findtext('name')}] {source!r}"
                if translation is None or translation.get("type") in ("unfinished", "obsolete", "vanished") or not text:
                    problems.append(f"{where}: not translated")
                    continue
                if sorted(re.findall(r"%(?:\d+|n)", source)) != sorted(re.findall(r"%(?:\d+|n)", text)):
                    problems.append(f"{where}: place markers differ in {text!r}")
                mnemonics = len(re.findall(r"&(?!&)", source))
                if mnemonics and len(re.findall(r"&(?!&)", text)) != mnemonics:
                    problems.append(f"{where}: the mnemonic is lost in {text!r}")
for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)
