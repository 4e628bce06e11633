"""Minimal PNG writer for one-bit pictures (Python standard library only).

    from png_writer import write_png
    write_png("out.png", width, height, rows)

`rows` is a sequence of `height` rows, each a sequence of `width` truth values; a true pixel is
written white and a false one black, as on the device's screen. `encode_png` returns the bytes
instead of writing a file. `scale` enlarges every pixel to a scale x scale block.
`encode_palette_png` makes a picture of a few colours, some of them transparent (the icon).
"""
import struct
import zlib

_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def _packed_row(row, width, scale):
    bits = bytearray((width * scale + 7) // 8)
    for x in range(width):
        if row[x]:
            for s in range(scale):
                n = x * scale + s
                bits[n >> 3] |= 0x80 >> (n & 7)
    return bytes(bits)


def encode_png(width, height, rows, scale=1):
    if width <= 0 or height <= 0 or scale < 1:
        raise ValueError("picture must be at least 1 x 1 and scale at least 1")
    if len(rows) != height or any(len(row) != width for row in rows):
        raise ValueError("rows do not match the given size")
    raw = bytearray()
    for row in rows:
        line = b"\x00" + _packed_row(row, width, scale)  # filter type 0 on every line
        raw += line * scale
    # Grey scale, bit depth 1: sample 1 is white.
    header = struct.pack(">IIBBBBB", width * scale, height * scale, 1, 0, 0, 0, 0)
    return (_SIGNATURE + _chunk(b"IHDR", header) + _chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + _chunk(b"IEND", b""))


def write_png(path, width, height, rows, scale=1):
    with open(path, "wb") as out:
        out.write(encode_png(width, height, rows, scale))


def encode_palette_png(width, height, rows, palette, scale=1):
    """`rows` hold indexes into `palette`, a list of (red, green, blue, alpha) of at most 256
    entries; a PNG of colour type 3 (palette), 8 bits a pixel, with the alphas in tRNS."""
    if width <= 0 or height <= 0 or scale < 1:
        raise ValueError("picture must be at least 1 x 1 and scale at least 1")
    if len(rows) != height or any(len(row) != width for row in rows):
        raise ValueError("rows do not match the given size")
    if not 1 <= len(palette) <= 256 or any(not 0 <= i < len(palette) for row in rows for i in row):
        raise ValueError("a pixel is not in the palette")
    raw = bytearray()
    for row in rows:
        line = b"\x00" + bytes(i for i in row for _ in range(scale))
        raw += line * scale
    header = struct.pack(">IIBBBBB", width * scale, height * scale, 8, 3, 0, 0, 0)
    colours = bytes(c for r, g, b, _ in palette for c in (r, g, b))
    alphas = bytes(a for _, _, _, a in palette)
    return (_SIGNATURE + _chunk(b"IHDR", header) + _chunk(b"PLTE", colours)
            + _chunk(b"tRNS", alphas) + _chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + _chunk(b"IEND", b""))
