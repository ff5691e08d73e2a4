#!/usr/bin/env python3
"""Holds the user documents to the program they describe.

- Every option that `leaftally-cli --help` lists has an entry in the user
  guide's option list (a `### ` heading under "## Options of leaftally-cli"
  in docs/guide.md, naming the option in backticks, with an example that
  uses it) and a `.TP` entry under OPTIONS in the man page
  cli/leaftally-cli.1; and neither documents an option that --help does not
  list.
- The README and CONTRIBUTING.md give the two set-up commands as they are,
  and both scripts are there to run.
- The README, the guide and CONTRIBUTING.md link to each other, and every
  relative link in them leads to a file that is there (and to a heading of
  it, where the link names one).

Each fault is one line that says what is missing where, so that an option
added to the program is documented by following the messages.
Usage: docs_agree.py LEAFTALLY_CLI SOURCE_DIR
"""
import os
import re
import subprocess
import sys

README = "README.md"
GUIDE = "docs/guide.md"
CONTRIBUTING = "CONTRIBUTING.md"
MAN_PAGE = "cli/leaftally-cli.1"
OPTIONS_HEADING = "## Options of leaftally-cli"

# The set-up commands, as users copy them from the README's first screen.
SETUP_LINES = [
    "scripts/run     # installs what is missing, builds, and starts the program",
    "scripts/test    # installs what is missing, builds with warnings as errors, runs every test",
]

# Which document must link to which (by path relative to the source folder).
REQUIRED_LINKS = {
    README: [GUIDE, CONTRIBUTING],
    GUIDE: [README, CONTRIBUTING, MAN_PAGE],
    CONTRIBUTING: [README, GUIDE, "docs/design.md"],
}

OPTION = re.compile(r"--?[A-Za-z0-9][A-Za-z0-9-]*")

faults = []


def fault(message):
    faults.append(message)


def read(source, name):
    with open(os.path.join(source, name), encoding="utf-8") as f:
        return f.read()


def help_options(cli):
    """The options in --help's list: the names before each description."""
    result = subprocess.run([cli, "--help"], capture_output=True, text=True, check=False)
    if result.returncode != 0:
        fault(f"leaftally-cli --help ended with {result.returncode}: {result.stderr.strip()}")
    options = []
    for line in result.stdout.splitlines():
        if not re.match(r"\s+-", line):
            continue
        names = line.split("\t", 1)[0] if "\t" in line else re.split(r"\s{2,}", line.strip())[0]
        options.append(OPTION.findall(names))
    if not options:
        fault(f"leaftally-cli --help lists no options:\n{result.stdout}")
    return options


def guide_entries(text):
    """The guide's option entries: (heading line, options named, body)."""
    start = text.find("\n" + OPTIONS_HEADING + "\n")
    if start < 0:
        fault(f"{GUIDE}: no section '{OPTIONS_HEADING}'")
        return []
    section = text[start + len(OPTIONS_HEADING) + 2 :]
    end = re.search(r"^## ", section, re.M)
    if end:
        section = section[: end.start()]
    entries = []
    for part in re.split(r"^(?=### )", section, flags=re.M):
        if not part.startswith("### "):
            continue
        heading, _, body = part.partition("\n")
        named = [n for code in re.findall(r"`([^`]*)`", heading) for n in OPTION.findall(code)]
        if not named:
            fault(f"{GUIDE}: the option entry '{heading}' names no option in backticks")
        entries.append((heading, named, body))
    return entries


def man_options(text):
    """The man page's options: the names on the line after each .TP."""
    match = re.search(r"^\.SH OPTIONS\n(.*?)^\.SH ", text, re.M | re.S)
    if not match:
        fault(f"{MAN_PAGE}: no OPTIONS section")
        return []
    lines = match.group(1).splitlines()
    options = []
    for i, line in enumerate(lines):
        if line == ".TP" and i + 1 < len(lines):
            tag = re.sub(r"\\f[BIRP]", "", lines[i + 1].replace("\\-", "-"))
            options.append(OPTION.findall(tag))
    return options


def check_options(cli, source):
    listed = help_options(cli)
    listed_names = {n for names in listed for n in names}
    entries = guide_entries(read(source, GUIDE))
    guide_names = {n for _, named, _ in entries for n in named}
    man_names = {n for names in man_options(read(source, MAN_PAGE)) for n in names}

    for names in listed:
        shown = ", ".join(names)
        entry = ", ".join(f"`{n}`" for n in names)
        missing = [n for n in names if n not in guide_names]
        if missing:
            fault(
                f"{GUIDE}: the option list ('{OPTIONS_HEADING}') has no entry for "
                f"{', '.join(missing)}, which leaftally-cli --help lists ({shown}): add "
                f"'### {entry}' with an example"
            )
        missing = [n for n in names if n not in man_names]
        if missing:
            fault(
                f"{MAN_PAGE}: OPTIONS has no .TP entry for {', '.join(missing)}, "
                f"which leaftally-cli --help lists ({shown})"
            )
    for name in sorted(guide_names - listed_names):
        fault(
            f"{GUIDE}: the option list has an entry for {name}, which leaftally-cli --help "
            "does not list"
        )
    for name in sorted(man_names - listed_names):
        fault(f"{MAN_PAGE}: OPTIONS has an entry for {name}, which leaftally-cli --help does not list")

    # Every entry shows its option at work: given to leaftally-cli, which may
    # stand at the end of a pipe.
    for heading, named, body in entries:
        commands = [
            line[line.index("leaftally-cli") :]
            for block in re.findall(r"^```(?:sh|console)\n(.*?)^```", body, re.M | re.S)
            for line in block.splitlines()
            if "leaftally-cli" in line
        ]
        if named and not any(
            re.search(r"(?<![\w-])" + re.escape(n) + r"(?![\w-])", c) for c in commands for n in named
        ):
            fault(
                f"{GUIDE}: the entry '{heading}' has no example (a leaftally-cli command in a "
                "```sh block) that uses it"
            )


def check_setup(source):
    for doc in (README, CONTRIBUTING):
        blocks = re.findall(r"^```sh\n(.*?)^```", read(source, doc), re.M | re.S)
        block_lines = {line for block in blocks for line in block.splitlines()}
        for line in SETUP_LINES:
            if line not in block_lines:
                fault(f"{doc}: no ```sh block gives the set-up command as it is: {line}")
    for line in SETUP_LINES:
        script = os.path.join(source, line.split()[0])
        if not (os.path.isfile(script) and os.access(script, os.X_OK)):
            fault(f"{line.split()[0]}, a set-up command of {README}, is not an executable file")


def slug(heading):
    """The anchor that GitHub gives a heading."""
    text = re.sub(r"[`*_]", "", heading.strip().lower())
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(source, name):
    text = read(source, name)
    text = re.sub(r"^```.*?^```", "", text, flags=re.M | re.S)
    return {slug(h) for h in re.findall(r"^#+ (.*)$", text, re.M)}


def check_links(source):
    for doc, required in REQUIRED_LINKS.items():
        text = read(source, doc)
        # Code blocks hold commands and output, not links.
        text = re.sub(r"^```.*?^```", "", text, flags=re.M | re.S)
        folder = os.path.dirname(doc)
        linked = set()
        for target in re.findall(r"\]\(([^)\s]+)\)", text):
            if re.match(r"[a-z]+:", target):
                continue
            path, _, anchor = target.partition("#")
            resolved = os.path.normpath(os.path.join(folder, path)) if path else doc
            linked.add(resolved)
            if not os.path.exists(os.path.join(source, resolved)):
                fault(f"{doc}: the link '{target}' leads to {resolved}, which is not there")
            elif anchor and resolved.endswith(".md") and anchor not in anchors(source, resolved):
                fault(f"{doc}: the link '{target}' names a heading that {resolved} does not have")
        for other in required:
            if other not in linked:
                fault(f"{doc}: no link to {other}")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: docs_agree.py LEAFTALLY_CLI SOURCE_DIR")
    cli, source = sys.argv[1], sys.argv[2]
    check_options(cli, source)
    check_setup(source)
    check_links(source)
    for message in faults:
        print("FAIL: " + message, file=sys.stderr)
    if faults:
        sys.exit(1)
    print("the README, the user guide and the man page agree with leaftally-cli --help")


if __name__ == "__main__":
    main()
