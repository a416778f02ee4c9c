#!/usr/bin/env python3
"""Fails when a file of src/ includes a module of its own layer or above.

The layers, from the bottom up; a module may include only modules of lower
layers (and itself). HACKING.md explains them.
"""
import os
import re
import sys

LAYERS = [
    ["platform"],
    ["model", "settings"],
    ["readers", "online", "i18n"],
    ["workspace"],
    ["export", "session"],
    ["report"],
    ["gui"],
    ["app"],
]
LAYER = {module: i for i, modules in enumerate(LAYERS) for module in modules}
INCLUDE = re.compile(r'\s*#\s*include\s+"([a-z_0-9]+)/')


def main(source_root):
    src = os.path.join(source_root, "src")
    found = sorted(d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d)))
    unknown = [d for d in found if d not in LAYER]
    problems = [f"src/{d}: a module with no layer: give it one in {__file__}" for d in unknown]
    for module in found:
        if module in unknown:
            continue
        folder = os.path.join(src, module)
        for name in sorted(os.listdir(folder)):
            if not name.endswith((".h", ".cpp")):
                continue
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m or m.group(1) == module or m.group(1) not in LAYER:
                        continue
                    if LAYER[m.group(1)] >= LAYER[module]:
                        problems.append(f"src/{module}/{name}:{number}: includes {m.group(1)}/, "
                                        f"which is not below {module}")
    for p in problems:
        print(p)
    print(f"{0 if problems else 1} passed, {1 if problems else 0} failed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")))
