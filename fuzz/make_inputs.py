#!/usr/bin/env python3
"""Writes the datafile fuzzer's inputs: small good seeds (seeds/) and the
regression corpus (corpus/), one file per input that once crashed the game.

An input is one selector byte and a datafile's bytes. The selector's low bits
pick the rules (0 Graphics.dat, 1 Sfx.dat, 2 "Menu Graphics.dat"); with bit 2
set the rest is the whole file as stored (packfile magic included), otherwise
the rest is the unpacked datafile, which the harness stores plain.

Usage: make_inputs.py OUT_DIR   (writes OUT_DIR/seeds and OUT_DIR/corpus)
"""
import os
import struct
import sys


def be16(v):
    return struct.pack(">H", v & 0xFFFF)


def be32(v):
    return struct.pack(">I", v & 0xFFFFFFFF)


def le16(v):
    return struct.pack("<H", v & 0xFFFF)


def le32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def four(s):
    return struct.unpack(">I", s.encode())[0]


BMP, SAMP, FONT, RLE, FILE, NAME, PROP = (four("BMP "), four("SAMP"), four("FONT"), four("RLE "),
                                          four("FILE"), four("NAME"), four("prop"))


def obj(kind, body, names=()):
    """One object record: NAME properties, type, both sizes, contents."""
    out = b""
    for name in names:
        out += be32(PROP) + be32(NAME) + be32(len(name)) + name
    return out + be32(kind) + be32(len(body)) + be32(len(body)) + body


def datafile(objects, magic=True):
    return (b"ALL." if magic else b"") + be32(len(objects)) + b"".join(objects)


def bitmap(w, h, bits=32):
    return obj(BMP, be16(bits) + be16(w) + be16(h) + bytes([0x40]) * (w * h * 3))


def sample(n):
    return obj(SAMP, be16(16) + be16(22050) + be32(n) + b"\x80\x00" * n)


def mono_font(ranges, names=(b"univ14",), w=6, h=14):
    """A font of (kind, first, last) ranges, w x h glyphs (colour kinds 8-bit)."""
    body = be16(0) + be16(len(ranges))
    for kind, first, last in ranges:
        body += bytes([kind]) + be32(first) + be32(last)
        for _ in range(first, last + 1):
            # Glyphs of a kind other than 0 are stored one bit a pixel, as a
            # reader that takes every non-zero kind for mono expects.
            glyph = (w + 7) // 8 * h if kind != 0 else w * h
            body += be16(w) + be16(h) + bytes([0x30]) * glyph
    return obj(FONT, body, names)


def rle32(w, h, lines, size=None):
    """A 32-bit RLE sprite from lines of runs: ('s', n) skips, ('p', n) solid
    pixels. Its size field is what Allegro needs in memory, or the given size
    ("file" for the bytes of runs as stored)."""
    runs = b""
    used = 0
    for line in lines:
        for kind, n in line:
            if kind == "s":
                runs += le32(-n)
                used += 4
            else:
                runs += le32(n) + b"\x10\x20\x30" * n
                used += 4 + 4 * n
        runs += le32(0xFF00FF)
        used += 4
    size = used if size is None else len(runs) if size == "file" else size
    return obj(RLE, be16(32) + be16(w) + be16(h) + be32(size) + runs)


def menu(slot17=None, slot20=None, font=None, extra=()):
    objects = [bitmap(2, 2) for _ in range(21)]
    if slot17 is not None:
        objects[17] = slot17
    if slot20 is not None:
        objects[20] = slot20
    objects.append(font if font is not None else mono_font([(1, 32, 126)]))
    objects.extend(extra)
    return datafile(objects)


def graphics(extra=()):
    objects = [bitmap(1, 1) for _ in range(24)]
    objects[3] = objects[4] = bitmap(487, 45)
    objects[6] = objects[16] = objects[20] = bitmap(8, 48)
    objects[18] = bitmap(34, 34)
    objects[22] = bitmap(68, 68)
    objects[23] = bitmap(80, 44)
    return datafile(objects + list(extra))


def sfx():
    return datafile([sample(10 + i) for i in range(6)])


GRAPHICS, SOUNDS, MENU = 0, 1, 2

good_rle = rle32(4, 2, [[("s", 1), ("p", 2)], [("p", 4)]])

SEEDS = {
    "graphics": (GRAPHICS, graphics()),
    "sfx": (SOUNDS, sfx()),
    "menu": (MENU, menu()),
    "menu-rle-and-nested": (MENU, menu(slot17=good_rle, slot20=obj(FILE, datafile([bitmap(1, 1), sample(2)], magic=False)))),
    "menu-colour-font-spare": (MENU, menu(slot20=mono_font([(0, 65, 70)], names=(b"spare",)))),
}

# Each of these passed the checker once and then crashed Allegro's loader or the game.
CORPUS = {
    # Runs that claim more pixels than the sprite has: Allegro writes past its block.
    "rle-runs-overflow-slot17": (MENU, menu(slot17=rle32(2, 1, [[("p", 40)]], size="file"))),
    "rle-runs-overflow-extra": (GRAPHICS, graphics(extra=[rle32(2, 2, [[("s", 1), ("p", 900)], [("p", 2)]], size="file")])),
    # A line whose runs never end: Allegro reads past the object and keeps writing.
    "rle-line-without-end": (MENU, menu(slot20=obj(RLE, be16(32) + be16(2) + be16(1) + be32(8) + le32(-1) + le32(-1)))),
    # Range kinds other than 1/255 (mono) and 0 (8-bit colour): double free inside load_datafile.
    "font-kind-3": (MENU, menu(font=mono_font([(3, 32, 126)]))),
    "font-kind-7f": (MENU, menu(font=mono_font([(0x7F, 32, 40)]))),
    # Mono and colour ranges in one font: drawn or freed with the wrong routines.
    "font-mixed-kinds": (MENU, menu(font=mono_font([(1, 32, 100), (0, 101, 126)]))),
    "font-mixed-kinds-spare": (MENU, menu(slot17=mono_font([(0, 48, 57), (1, 65, 90)], names=(b"spare",)))),
    # 65,535 one-glyph ranges: Allegro links them one by one, for seconds.
    "font-many-ranges": (MENU, menu(font=mono_font([(1, 32 + i, 32 + i) for i in range(65535)], w=1, h=1))),
    # A name with a NUL and junk after it: Allegro sees "univ14" where the checker did not.
    "name-with-nul": (MENU, menu(slot17=bitmap(3, 3)[:0] + obj(BMP, be16(32) + be16(1) + be16(1) + b"\0\0\0",
                                                              names=(b"univ14\0junk",)),
                                 font=mono_font([(1, 32, 126)], names=(b"univ14",)))),
    # Two names on one object: the loader and the checker pick different objects.
    "two-names": (MENU, menu(slot17=obj(BMP, be16(32) + be16(1) + be16(1) + b"\0\0\0", names=(b"univ14", b"other")),
                             font=mono_font([(1, 32, 126)], names=(b"other", b"univ14")))),
}


def main():
    out = sys.argv[1]
    for folder, inputs in (("seeds", SEEDS), ("corpus", CORPUS)):
        os.makedirs(os.path.join(out, folder), exist_ok=True)
        for name, (selector, body) in inputs.items():
            with open(os.path.join(out, folder, name), "wb") as f:
                f.write(bytes([selector]) + body)


if __name__ == "__main__":
    main()
