#!/usr/bin/env python3
"""Builds the C++ glyph tables of the font catalogue from their ASCII-art sources.

    gen_fonts.py            rewrite graphics/fonts/<font>.cpp for every catalogue font
    gen_fonts.py --check    exit 1 if a committed table differs from its source (or the
                            catalogue here from the one graphics/fonts.h declares)
    gen_fonts.py --png P    also draw the catalogue picture to P

Sources live in scripts/fonts/<name>.txt, one font a file; files named base_*.txt are shared
alphabets that other fonts start from and produce no table. A source is read top to bottom as a
list of steps that build up the font's 96 glyphs (codes 32 to 127); lines starting with ';' are
comments.

    cell N              bytes (columns) per glyph of the finished font
    from NAME           start from the finished glyphs of another source
    glyph C             the next eight lines draw the glyph of character C ('#' ink, '.' none),
                        top row first; C is the character itself, or 'space' or 'del'
    lower_from_caps     a to z become copies of A to Z
    blank C C ...       these glyphs become blank

Transforms change every glyph of the font so far, or only the ones of a scope given as the last
word: 'caps' (A-Z), 'lower' (a-z), 'alnum' (A-Z, a-z, 0-9), 'other' (all but alnum) or 'all'
(the default):

    shift DY            move down by DY rows (up when negative)
    bold                add a copy one column to the right (one column wider)
    widen MINW          repeat the middle column of glyphs at least MINW columns wide (a
                        neighbour instead when the middle column is a stem, as in T)
    fit W               widen glyphs three or more columns wide until they are W wide
    dup_row R           repeat row R (the rows below move down)
    del_row R           drop row R (the rows below move up)
    slant R             move the rows above row R one column right (an italic lean)
    square              fill the gap of every rounded outer corner
    double_width        every column twice
    outline             the ring of pixels around the ink, corners included, without the ink
                        (moved one column right, so it starts in column 0)
    bubble              as outline, but without the corner pixels (rounded)

When all steps have run, a glyph that sticks out above row 0 or below row 7 is moved back in as
a whole; a glyph taller than eight rows or wider than the cell is an error.
"""
import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SOURCE_DIR = os.path.join(HERE, "fonts")
TABLE_DIR = os.path.join(ROOT, "graphics", "fonts")
sys.path.insert(0, HERE)

FIRST_CODE = 32
GLYPHS = 96
HEIGHT = 8

# The catalogue, in the order its objects are declared.
CATALOGUE = [
    "font_5x5", "font_7linedigital", "font_acme_5_outlines", "font_aztech", "font_BMplain",
    "font_BMSPA", "font_Blokus", "font_bubblesstandard", "font_Commo_Monospaced", "font_crackers",
    "font_formplex12", "font_haiku", "font_HISKYF21", "font_homespun", "font_HUNTER", "font_m38",
    "font_Minimum", "font_Minimum_1", "font_pzim3x5", "font_Raumsond", "font_renew", "font_sloth",
    "font_SUPERDIG", "font_tama_mini02", "font_zxpix",
]

CHAR_NAMES = {" ": "space", "\x7f": "del"}
ALL_CODES = set(range(FIRST_CODE, FIRST_CODE + GLYPHS))
CAPS = set(range(ord("A"), ord("Z") + 1))
LOWER = set(range(ord("a"), ord("z") + 1))
ALNUM = CAPS | LOWER | set(range(ord("0"), ord("9") + 1))
SCOPES = {"all": ALL_CODES, "caps": CAPS, "lower": LOWER, "alnum": ALNUM,
          "other": ALL_CODES - ALNUM}


class SourceError(Exception):
    pass


# A glyph is a frozenset of inked (x, y) pixels; coordinates may leave the cell while steps run.

def width_of(glyph):
    return max(x for x, _ in glyph) + 1 if glyph else 0


def shift(glyph, dy):
    return frozenset((x, y + dy) for x, y in glyph)


def bold(glyph):
    return glyph | frozenset((x + 1, y) for x, y in glyph)


def repeat_column(glyph, col):
    moved = frozenset((x + 1 if x > col else x, y) for x, y in glyph)
    return moved | frozenset((col + 1, y) for x, y in glyph if x == col)


def column_to_repeat(glyph):
    """The middle column, unless it is clearly heavier than a neighbour (the stem of T or Y,
    which repeating would thicken): then the lighter neighbour, on the side with fewer columns
    so that a stem drifts back towards the middle."""
    width = width_of(glyph)
    middle = width // 2
    if width < 4:
        return middle
    ink = [sum(1 for x, _ in glyph if x == col) for col in range(width)]
    left, right = middle - 1, middle + 1
    if ink[middle] <= min(ink[left], ink[right]) + 1:
        return middle
    if ink[left] != ink[right]:
        return left if ink[left] < ink[right] else right
    return left if middle <= width - 1 - middle else right


def widen(glyph, min_width):
    return repeat_column(glyph, column_to_repeat(glyph)) if width_of(glyph) >= min_width else glyph


def fit(glyph, target):
    if width_of(glyph) < 3:
        return glyph
    while width_of(glyph) < target:
        glyph = repeat_column(glyph, column_to_repeat(glyph))
    return glyph


def dup_row(glyph, row):
    moved = frozenset((x, y + 1 if y > row else y) for x, y in glyph)
    return moved | frozenset((x, row + 1) for x, y in glyph if y == row)


def del_row(glyph, row):
    return frozenset((x, y - 1 if y > row else y) for x, y in glyph if y != row)


def slant(glyph, row):
    return frozenset((x + 1 if y < row else x, y) for x, y in glyph)


def square(glyph):
    filled = set(glyph)
    for x, y in {(x + dx, y + dy) for x, y in glyph for dx in (-1, 1) for dy in (-1, 1)}:
        if (x, y) in glyph:
            continue
        for dx in (-1, 1):
            for dy in (-1, 1):
                if ((x + dx, y) in glyph and (x, y + dy) in glyph
                        and (x + dx, y + dy) not in glyph):
                    filled.add((x, y))
    return frozenset(filled)


def double_width(glyph):
    return frozenset((2 * x + s, y) for x, y in glyph for s in (0, 1))


def ring(glyph, corners):
    offsets = [(dx, dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)
               if (dx or dy) and (corners or not (dx and dy))]
    around = {(x + dx, y + dy) for x, y in glyph for dx, dy in offsets}
    return frozenset((x + 1, y) for x, y in around - glyph)


TRANSFORMS = {
    "shift": (1, lambda g, a: shift(g, a[0])),
    "bold": (0, lambda g, a: bold(g)),
    "widen": (1, lambda g, a: widen(g, a[0])),
    "fit": (1, lambda g, a: fit(g, a[0])),
    "dup_row": (1, lambda g, a: dup_row(g, a[0])),
    "del_row": (1, lambda g, a: del_row(g, a[0])),
    "slant": (1, lambda g, a: slant(g, a[0])),
    "square": (0, lambda g, a: square(g)),
    "double_width": (0, lambda g, a: double_width(g)),
    "outline": (0, lambda g, a: ring(g, True)),
    "bubble": (0, lambda g, a: ring(g, False)),
}


def char_code(name):
    if name == "space":
        return 32
    if name == "del":
        return 127
    if len(name) == 1 and FIRST_CODE <= ord(name) < FIRST_CODE + GLYPHS:
        return ord(name)
    raise SourceError("unknown character %r" % name)


class FontSource:
    def __init__(self, name):
        self.name = name
        self.cell = None
        self.glyphs = {code: frozenset() for code in range(FIRST_CODE, FIRST_CODE + GLYPHS)}


def read_art(lines, start, where):
    rows = lines[start:start + HEIGHT]
    if len(rows) < HEIGHT:
        raise SourceError("%s: a glyph needs %d rows" % (where, HEIGHT))
    pixels = set()
    for y, row in enumerate(rows):
        row = row.rstrip()
        if any(ch not in ".#" for ch in row):
            raise SourceError("%s: bad art row %r" % (where, row))
        pixels.update((x, y) for x, ch in enumerate(row) if ch == "#")
    return frozenset(pixels)


def apply_transform(font, words, where):
    argc, function = TRANSFORMS[words[0]]
    args = words[1:]
    scope = SCOPES["all"]
    if len(args) == argc + 1 and args[-1] in SCOPES:
        scope = SCOPES[args.pop()]
    if len(args) != argc:
        raise SourceError("%s: %s takes %d numbers" % (where, words[0], argc))
    numbers = [int(a) for a in args]
    for code in scope:
        font.glyphs[code] = function(font.glyphs[code], numbers)


def build(name, cache):
    if name in cache:
        if cache[name] is None:
            raise SourceError("%s: sources start from each other in a circle" % name)
        return cache[name]
    cache[name] = None
    path = os.path.join(SOURCE_DIR, name + ".txt")
    with open(path) as f:
        lines = f.read().split("\n")
    font = FontSource(name)
    i = 0
    while i < len(lines):
        where = "%s.txt:%d" % (name, i + 1)
        line = lines[i].rstrip()
        i += 1
        if not line or line.startswith(";"):
            continue
        words = line.split()
        key = words[0]
        if key == "cell":
            font.cell = int(words[1])
        elif key == "from":
            base = build(words[1], cache)
            font.glyphs = dict(base.glyphs)
            if font.cell is None:
                font.cell = base.cell
        elif key == "glyph":
            code = char_code(line[len("glyph "):])
            font.glyphs[code] = read_art(lines, i, where)
            i += HEIGHT
        elif key == "lower_from_caps":
            for code in range(ord("a"), ord("z") + 1):
                font.glyphs[code] = font.glyphs[code - 32]
        elif key == "blank":
            for word in words[1:]:
                font.glyphs[char_code(word)] = frozenset()
        elif key in TRANSFORMS:
            apply_transform(font, words, where)
        else:
            raise SourceError("%s: unknown step %r" % (where, key))
    if font.cell is None:
        raise SourceError("%s: no cell width given" % name)
    finish(font)
    cache[name] = font
    return font


def finish(font):
    for code, glyph in font.glyphs.items():
        if not glyph:
            continue
        top = min(y for _, y in glyph)
        bottom = max(y for _, y in glyph)
        if bottom - top >= HEIGHT:
            raise SourceError("%s: glyph %d is taller than %d rows" % (font.name, code, HEIGHT))
        if top < 0:
            glyph = shift(glyph, -top)
        elif bottom >= HEIGHT:
            glyph = shift(glyph, HEIGHT - 1 - bottom)
        if min(x for x, _ in glyph) < 0 or width_of(glyph) > font.cell:
            raise SourceError("%s: glyph %d does not fit the %d-column cell"
                              % (font.name, code, font.cell))
        font.glyphs[code] = glyph


def column_bytes(glyph, cell):
    columns = [0] * cell
    for x, y in glyph:
        columns[x] |= 1 << y
    return columns


def char_comment(code):
    if code == ord("\\"):
        return "backslash"  # a trailing backslash would continue the comment line
    if code == 127:
        return "del"
    if code == 32:
        return "space"
    return "'%s'" % chr(code)


def table_text(font):
    out = [
        "// Generated by scripts/gen_fonts.py from scripts/fonts/%s.txt; edit the source, not"
        % font.name,
        "// this table.",
        '#include "graphics/fonts.h"',
        "",
        "const uint8_t %s[] = {" % font.name,
    ]
    for code in range(FIRST_CODE, FIRST_CODE + GLYPHS):
        values = ", ".join("0x%02X" % b for b in column_bytes(font.glyphs[code], font.cell))
        out.append("    %s,  // %s" % (values, char_comment(code)))
    out.append("};")
    out.append("")
    out.append("const Font %s_obj(%s, %d, %d, %d);"
               % (font.name, font.name, GLYPHS, font.cell, HEIGHT))
    return "\n".join(out) + "\n"


def table_path(name):
    return os.path.join(TABLE_DIR, name + ".cpp")


def draw_text(canvas, x, y, font, text, spacing=1):
    """Lays text out as the renderer's draw_string does; returns the x after the last advance."""
    for ch in text:
        glyph = font.glyphs.get(ord(ch), frozenset())
        for gx, gy in glyph:
            if 0 <= y + gy < len(canvas) and 0 <= x + gx < len(canvas[0]):
                canvas[y + gy][x + gx] = True
        x += (0 if ch == " " else width_of(glyph)) + spacing
    return x


def catalogue_picture(fonts):
    import png_writer

    printable = "".join(chr(c) for c in range(33, 127))
    halves = [printable[:47], printable[47:]]
    label = fonts["font_5x5"]
    name_width = max(draw_text([[False] * 400], 0, 0, label, n) for n in CATALOGUE)
    margin, line = 4, HEIGHT + 2
    widths = [draw_text([[False] * 2000], 0, 0, fonts[n], h) for n in CATALOGUE for h in halves]
    width = margin + name_width + 2 * margin + max(widths) + margin
    height = margin + len(CATALOGUE) * (2 * line + margin)
    canvas = [[False] * width for _ in range(height)]
    y = margin
    for name in CATALOGUE:
        draw_text(canvas, margin, y, label, name)
        for k, half in enumerate(halves):
            draw_text(canvas, margin + name_width + 2 * margin, y + k * line, fonts[name], half)
        y += 2 * line + margin
    return width, height, canvas, png_writer


def declared_fonts():
    """The font names graphics/fonts.h declares, in its order."""
    import re
    with open(os.path.join(ROOT, "graphics", "fonts.h")) as f:
        return re.findall(r"^KELVO_FONT\((\w+)\)", f.read(), re.MULTILINE)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true",
                        help="compare the committed tables with their sources")
    parser.add_argument("--png", metavar="PATH", help="write the catalogue picture")
    options = parser.parse_args()

    cache = {}
    try:
        fonts = {name: build(name, cache) for name in CATALOGUE}
    except SourceError as error:
        print("gen_fonts: %s" % error, file=sys.stderr)
        return 1

    if declared_fonts() != CATALOGUE:
        print("gen_fonts: graphics/fonts.h declares other fonts than the catalogue here",
              file=sys.stderr)
        return 1
    stale = []
    for name in CATALOGUE:
        text = table_text(fonts[name])
        path = table_path(name)
        if options.check:
            try:
                with open(path) as f:
                    current = f.read()
            except OSError:
                current = None
            if current != text:
                stale.append(os.path.relpath(path, ROOT))
        else:
            os.makedirs(TABLE_DIR, exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
    if stale:
        print("gen_fonts: out of date with their sources: %s" % ", ".join(stale), file=sys.stderr)
        return 1
    if options.png:
        width, height, canvas, png_writer = catalogue_picture(fonts)
        png_writer.write_png(options.png, width, height, canvas, scale=2)
    return 0


if __name__ == "__main__":
    sys.exit(main())
