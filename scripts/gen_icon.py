#!/usr/bin/env python3
"""Draws the desktop icon from its ASCII-art source, packaging/icon.txt (the format is
described at its head), with the glyphs of the font catalogue's sources (scripts/fonts/).

    gen_icon.py            write packaging/icons/SIZExSIZE/kelvo-emulator.png for each size
    gen_icon.py --check    exit 1 when a committed icon differs from what the source draws
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SOURCE = os.path.join(ROOT, "packaging", "icon.txt")
ICON_DIR = os.path.join(ROOT, "packaging", "icons")
sys.path.insert(0, HERE)

import gen_fonts  # noqa: E402
import png_writer  # noqa: E402

# (icon size, pixels per art pixel): the larger icon is the art twice over, centred.
SIZES = [(48, 1), (128, 2)]


class SourceError(Exception):
    pass


def parse_colour(word, where):
    if word == "transparent":
        return (0, 0, 0, 0)
    if len(word) != 6 or any(c not in "0123456789abcdefABCDEF" for c in word):
        raise SourceError("%s: a colour is RRGGBB or 'transparent', not %r" % (where, word))
    return (int(word[0:2], 16), int(word[2:4], 16), int(word[4:6], 16), 255)


def read_source(path=SOURCE):
    """Returns (palette, the art as rows of palette indexes, the text steps)."""
    with open(path, encoding="ascii") as f:
        lines = f.read().split("\n")
    keys, palette, texts, art = {}, [], [], None
    i = 0
    while i < len(lines):
        where = "icon.txt:%d" % (i + 1)
        words = lines[i].split()
        i += 1
        if not words or words[0].startswith(";"):
            continue
        if words[0] == "colour" and len(words) == 3 and len(words[1]) == 1:
            keys[words[1]] = len(palette)
            palette.append(parse_colour(words[2], where))
        elif words[0] == "text" and len(words) >= 6 and words[2] in keys:
            font, colour, x, y = words[1], words[2], int(words[3]), int(words[4])
            texts.append((font, keys[colour], x, y, " ".join(words[5:])))
        elif words[0] == "art" and len(words) == 3:
            width, height = int(words[1]), int(words[2])
            rows = lines[i:i + height]
            if len(rows) != height or any(len(row) != width for row in rows):
                raise SourceError("%s: want %d lines of %d characters" % (where, height, width))
            unknown = set("".join(rows)) - set(keys)
            if unknown:
                raise SourceError("%s: no colour for %s" % (where, " ".join(sorted(unknown))))
            art = [[keys[c] for c in row] for row in rows]
            i += height
        else:
            raise SourceError("%s: cannot read %r" % (where, lines[i - 1]))
    if art is None:
        raise SourceError("icon.txt: no art")
    return palette, art, texts


def draw(art, texts):
    """The art with every text drawn over it in its colour."""
    picture = [row[:] for row in art]
    fonts = {}
    for font, colour, x, y, text in texts:
        if font not in fonts:
            fonts[font] = gen_fonts.build(font, {})
        ink = [[False] * len(picture[0]) for _ in picture]
        gen_fonts.draw_text(ink, x, y, fonts[font], text)
        for py, row in enumerate(ink):
            for px, lit in enumerate(row):
                if lit:
                    picture[py][px] = colour
    return picture


def icon_rows(picture, size, scale):
    """The picture enlarged `scale` times and centred on a transparent square of `size`."""
    height, width = len(picture), len(picture[0])
    if width * scale > size or height * scale > size:
        raise SourceError("the art does not fit a %d x %d icon" % (size, size))
    left, top = (size - width * scale) // 2, (size - height * scale) // 2
    rows = [[0] * size for _ in range(size)]  # colour 0 must be the transparent one
    for y in range(height * scale):
        for x in range(width * scale):
            rows[top + y][left + x] = picture[y // scale][x // scale]
    return rows


def icon_path(size):
    return os.path.join(ICON_DIR, "%dx%d" % (size, size), "kelvo-emulator.png")


def icons():
    """{path: PNG bytes} for every size."""
    palette, art, texts = read_source()
    if palette[0][3] != 0:
        raise SourceError("icon.txt: the first colour must be 'transparent'")
    picture = draw(art, texts)
    return {icon_path(size): png_writer.encode_palette_png(size, size, icon_rows(picture, size, scale),
                                                           palette)
            for size, scale in SIZES}


def main(argv):
    try:
        wanted = icons()
    except (SourceError, gen_fonts.SourceError, ValueError) as error:
        print("gen_icon: %s" % error, file=sys.stderr)
        return 1
    if "--check" in argv:
        stale = []
        for path, data in wanted.items():
            try:
                with open(path, "rb") as f:
                    if f.read() != data:
                        stale.append(path)
            except OSError:
                stale.append(path)
        for path in stale:
            print("%s differs from packaging/icon.txt; run scripts/gen_icon.py"
                  % os.path.relpath(path, ROOT))
        return 1 if stale else 0
    for path, data in wanted.items():
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
