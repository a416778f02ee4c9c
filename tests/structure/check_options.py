#!/usr/bin/env python3
"""Fails when the command line's options are not the same in the places that
name them: the parser, --help, the manual page and the bash, zsh and fish
completions; and when a completion's output formats are not the table's."""
import os
import re
import sys


def read(root, path):
    with open(os.path.join(root, path), encoding="utf-8") as f:
        return f.read()


def main(root):
    parser = set(re.findall(r'arg == "(-[-a-z]+)"', read(root, "src/app/command_line.cpp")))
    parser.add("--")  # the end of the options, handled apart
    usage = read(root, "src/app/main.cpp")
    usage = usage[usage.index("kUsage"):usage.index(";\n", usage.index("kUsage"))]
    help_options = set()
    for line in re.findall(r'"(.*?)\\n"', usage):
        m = re.match(r"\s+(?:(-[a-z]), )?(--[-a-z]*)", line)
        if m:
            help_options.update(o for o in m.groups() if o)
    manual = read(root, "docs/ledgerlift.1")
    options_section = manual[manual.index(".SH OPTIONS"):manual.index(".SH", manual.index(".SH OPTIONS") + 1)]
    manual_options = set()
    for line in options_section.splitlines():
        if line.startswith((".BR ", ".BI ", ".B ")) and "\\-" in line:
            manual_options.update(o.replace("\\-", "-") for o in re.findall(r"(\\-\\-[a-z]+(?:\\-[a-z]+)*|\\-[a-z]\b)", line))
            if line.strip() in (".B \\-\\-",):
                manual_options.add("--")
    completion = read(root, "packaging/ledgerlift.bash-completion")
    listed = re.search(r"local options='(.*?)'", completion, re.S).group(1).split()
    listed += re.search(r"options\+=' (.*?)'", completion).group(1).split()
    completion_options = set(listed)

    # zsh: '(...)'{-o,--output}'[...]' or '--section[...]'; _arguments -S takes --.
    zsh = read(root, "packaging/ledgerlift.zsh-completion")
    zsh_options = set()
    for short, long in re.findall(r"\{(-[a-z]),(--[-a-z]+)\}'\[", zsh):
        zsh_options.update((short, long))
    zsh_options.update(re.findall(r"^\s*'(?:\([^)]*\))?(--?[a-z][-a-z]*)\[", zsh, re.M))
    if re.search(r"^_arguments -S\b", zsh, re.M):
        zsh_options.add("--")
    # fish: complete -c ledgerlift -s o -l output; fish itself ends the options at --.
    fish = read(root, "packaging/ledgerlift.fish")
    fish_options = {"--"}
    for line in fish.splitlines():
        if line.startswith("complete -c ledgerlift"):
            fish_options.update("-" + o for o in re.findall(r" -s ([a-z])\b", line))
            fish_options.update("--" + o for o in re.findall(r" -l ([-a-z]+)", line))

    problems = []
    for name, options in [("--help", help_options), ("the manual page", manual_options),
                          ("the completion", completion_options), ("the zsh completion", zsh_options),
                          ("the fish completion", fish_options)]:
        for o in sorted(parser - options):
            problems.append(f"{o} is an option but {name} does not name it")
        for o in sorted(options - parser):
            problems.append(f"{name} names {o}, which is no option")
    # The formats -f takes, in the completion, as the table of output kinds has them.
    kinds = re.findall(r'\{OutputKind::\w+,\s*"([a-z]+)"', read(root, "src/export/output_kinds.cpp"))
    formats = re.search(r"-f \| --format\)\s*COMPREPLY=\(\$\(compgen -W '([^']*)'", completion).group(1).split()
    if sorted(kinds) != sorted(formats):
        problems.append(f"the completion offers the formats {formats}, the table has {kinds}")
    zsh_formats = re.search(r"\{-f,--format\}'\[[^]]*\]:format:\(([^)]*)\)", zsh)
    fish_formats = re.search(r"-l format -x -a '([^']*)'", fish)
    for name, found in [("zsh", zsh_formats), ("fish", fish_formats)]:
        offered = found.group(1).split() if found else []
        if sorted(kinds) != sorted(offered):
            problems.append(f"the {name} completion offers the formats {offered}, the table has {kinds}")
    for p in problems:
        print(p)
    print(f"{0 if problems else 1} passed, {1 if problems else 0} failed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")))
