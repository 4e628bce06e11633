#!/usr/bin/env python3
"""Turns a program's --help page into a manual page, so that the two cannot drift apart.

    help_to_man.py PROGRAM VERSION DATE > PROGRAM.1   (the page is read from standard input)

The page is laid out as a manual page already: a heading at the start of a line begins a
section (NAME first, "PROGRAM - what it does"); the text under it is indented four columns.
Within a section:
  - lines indented four columns are running text, filled into paragraphs at blank lines;
  - an item is a line indented four columns that starts with '-' (an option) or a number
    (an exit status) and has a description: its term runs up to the column where the
    description starts, the column its next lines keep (or, for a one-line item, the one
    the section's other items keep, or the first run of two spaces); a line without one is
    running text;
  - a line of running text with a run of two spaces in it is kept a line of its own;
  - lines indented further are shown as they stand (examples, tables, messages).
"""
import re
import sys

TEXT_INDENT = 4


def escape(text):
    """Roff text: backslashes kept, a hyphen that starts a word is a minus (option names)."""
    text = text.replace("\\", "\\e")
    text = re.sub(r"(?<![\w])-", r"\\-", text)
    if text[:1] in (".", "'"):
        text = "\\&" + text
    return text


def indent_of(line):
    return len(line) - len(line.lstrip(" "))


def is_item(line):
    return indent_of(line) == TEXT_INDENT and re.match(r" {4}(-|\d+ )", line) is not None


def split_column(line, following, known):
    """Where the description of the item `line` starts, or None when it has none."""
    if following and following.strip() and indent_of(following) > TEXT_INDENT:
        column = indent_of(following)
        if column < len(line) and line[column - 1] == " " and line[column] != " ":
            return column
        if "  " not in line.strip():
            return len(line)  # a term alone on its line, the description below it
    if known and known < len(line) and line[known - 1] == " " and line[known] != " ":
        return known
    gap = re.search(r"\S( {2,})\S", line[TEXT_INDENT:])
    return TEXT_INDENT + gap.end(1) if gap else None


def section_column(body):
    """The description column the section's items keep (from an item with a next line)."""
    for k, line in enumerate(body[:-1]):
        if is_item(line):
            column = split_column(line, body[k + 1], None)
            if column and body[k + 1].strip():
                return column
    return None


def section_roff(body):
    out = []
    known = section_column(body)
    mode = None  # "text", "item" or "verbatim"
    k = 0
    while k < len(body):
        line = body[k]
        following = body[k + 1] if k + 1 < len(body) else ""
        if not line.strip():
            if mode == "verbatim":
                out.append("")
            else:
                mode = None
            k += 1
            continue
        depth = indent_of(line)
        column = split_column(line, following, known) if is_item(line) else None
        if column:
            if mode == "verbatim":
                out += [".fi", ".RE"]
            out += [".TP", "\\fB%s\\fR" % escape(line[:column].strip())]
            if line[column:].strip():
                out.append(escape(line[column:].strip()))
            else:
                column = indent_of(following)  # the description starts on the next line
            k += 1
            # Its next lines, at the description's column, go on with the description.
            while (k < len(body) and body[k].strip()
                   and indent_of(body[k]) == column):
                out.append(escape(body[k].strip()))
                k += 1
            mode = "item"
            continue
        if depth > TEXT_INDENT:
            if mode != "verbatim":
                if mode is None and out:
                    out.append(".PP")  # after a blank line
                out += [".RS %d" % (depth - TEXT_INDENT), ".nf"] if mode != "item" else \
                       [".RS", ".nf"]
                base = depth
                mode = "verbatim"
            out.append(escape(" " * max(indent_of(line) - base, 0) + line.strip()))
            k += 1
            continue
        if mode == "verbatim":
            # Verbatim lines trail blank lines of their own: drop them before the text.
            trailing = out and out[-1] == ""
            while out and out[-1] == "":
                out.pop()
            out += [".fi", ".RE"]
            # Text right below the lines shown goes on with the paragraph above them.
            mode = None if trailing else "text"
        if mode != "text":
            out.append(".PP")
            mode = "text"
        out.append(escape(line.strip()))
        # A line with a run of spaces in it is laid out by hand: keep it a line of its own.
        if "  " in line.strip():
            out.append(".br")
        k += 1
    if mode == "verbatim":
        while out and out[-1] == "":
            out.pop()
        out += [".fi", ".RE"]
    # Blank lines are not roff text; in verbatim blocks they become empty requests.
    return [line if line else ".sp" for line in out]


def sections(text):
    """[(heading, [body lines])] in the order of the page."""
    found = []
    for line in text.rstrip("\n").split("\n"):
        line = line.rstrip()
        if line and not line.startswith(" "):
            found.append((line, []))
        elif found:
            found[-1][1].append(line)
    return found


def manual_page(text, program, version, date):
    # No hyphenation: the page is full of paths and option names.
    out = ['.TH "%s" 1 "%s" "%s" "User Commands"' % (program.upper(), date, version), ".nh"]
    for heading, body in sections(text):
        out.append(".SH %s" % heading)
        if heading == "NAME":
            out.append(escape(" ".join(line.strip() for line in body if line.strip())))
        else:
            out += section_roff(body)
    return "\n".join(out) + "\n"


def main(argv):
    if len(argv) != 3:
        print(__doc__.split("\n")[3].strip(), file=sys.stderr)
        return 2
    text = sys.stdin.read()
    if not text.startswith("NAME\n"):
        print("help_to_man: the page does not start with NAME", file=sys.stderr)
        return 1
    sys.stdout.write(manual_page(text, *argv))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
