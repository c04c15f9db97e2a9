#!/usr/bin/env python3
"""Pictures of the game window for the end-to-end scripts: one process for a
whole script, started by lib.bash, that takes each picture once and answers
every question about it from memory.

Requests come one a line on stdin, fields separated by tabs; each gets one
line of answer on stdout, or "error: WHY".
  shot NAME WINDOW DIR     picture of X window WINDOW into DIR/NAME.png; answers WxH
  pixel NAME X Y           colour of one pixel, e.g. srgb(255,242,165)
  count NAME GEOM COND     pixels inside GEOM (WxH+X+Y) for which COND, a
                           Python expression over r, g, b (0 to 1, "&&" for
                           "and"), holds
  mean NAME GEOM           mean colour of the region as "R G B", each 0 to 255
  diff NAME1 NAME2         number of pixels that differ between two pictures
"""
import re
import struct
import subprocess
import sys
import zlib

pictures = {}   # name -> (width, height, bytes: RGB rows)
conditions = {}  # condition text -> compiled test


class Refused(Exception):
    pass


def read_xwd(data):
    """The RGB bytes of an XWD dump of a TrueColor window (X's own format)."""
    if len(data) < 100:
        raise Refused("the window dump is too short")
    f = struct.unpack(">25I", data[:100])
    header_size, version, pixmap_format, depth, width, height = f[0], f[1], f[2], f[3], f[4], f[5]
    byte_order, bits_per_pixel, bytes_per_line = f[7], f[11], f[12]
    red_mask, green_mask, blue_mask, ncolors = f[14], f[15], f[16], f[19]
    if version != 7 or pixmap_format != 2 or bits_per_pixel != 32 or depth < 24:
        raise Refused("unexpected window dump (version %d, format %d, depth %d, %d bits a pixel)"
                      % (version, pixmap_format, depth, bits_per_pixel))
    if (red_mask, green_mask, blue_mask) != (0xFF0000, 0xFF00, 0xFF):
        raise Refused("unexpected colour masks in the window dump")
    start = header_size + 12 * ncolors
    if len(data) < start + bytes_per_line * height:
        raise Refused("the window dump is cut short")
    # Each pixel is one 32-bit word 0x00RRGGBB in the dump's byte order.
    order = (2, 1, 0) if byte_order == 0 else (1, 2, 3)
    out = bytearray(width * height * 3)
    for y in range(height):
        row = data[start + y * bytes_per_line:start + y * bytes_per_line + 4 * width]
        for c in range(3):
            out[y * width * 3 + c:(y + 1) * width * 3:3] = row[order[c]::4]
    return width, height, bytes(out)


def write_png(path, width, height, rgb):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    stride = width * 3
    raw = b"".join(b"\0" + rgb[y * stride:(y + 1) * stride] for y in range(height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 1)))
        f.write(chunk(b"IEND", b""))


def picture(name):
    if name not in pictures:
        raise Refused("no picture named %s was taken" % name)
    return pictures[name]


def region(name, geometry):
    """The RGB rows of picture NAME inside WxH+X+Y, clipped to the picture."""
    m = re.fullmatch(r"(\d+)x(\d+)\+(\d+)\+(\d+)", geometry)
    if not m:
        raise Refused("bad region %s" % geometry)
    w, h, x, y = map(int, m.groups())
    width, height, rgb = picture(name)
    x1, y1 = min(x + w, width), min(y + h, height)
    return [rgb[(row * width + x) * 3:(row * width + x1) * 3] for row in range(y, y1)]


def shot(name, window, folder):
    dump = subprocess.run(["xwd", "-id", window, "-silent"], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, check=False).stdout
    width, height, rgb = read_xwd(dump)
    pictures[name] = (width, height, rgb)
    write_png("%s/%s.png" % (folder, name), width, height, rgb)
    return "%dx%d" % (width, height)


def pixel(name, x, y):
    width, height, rgb = picture(name)
    x, y = int(x), int(y)
    if not (0 <= x < width and 0 <= y < height):
        raise Refused("pixel (%d,%d) lies outside the picture" % (x, y))
    i = (y * width + x) * 3
    return "srgb(%d,%d,%d)" % (rgb[i], rgb[i + 1], rgb[i + 2])


def count(name, geometry, condition):
    test = conditions.get(condition)
    if test is None:
        test = eval("lambda r, g, b: " + condition.replace("&&", " and "))
        conditions[condition] = test
    cache = {}  # colours repeat a lot: test each once
    n = 0
    for row in region(name, geometry):
        for i in range(0, len(row), 3):
            key = row[i:i + 3]
            hit = cache.get(key)
            if hit is None:
                hit = cache[key] = bool(test(key[0] / 255, key[1] / 255, key[2] / 255))
            n += hit
    return str(n)


def mean(name, geometry):
    sums, n = [0, 0, 0], 0
    for row in region(name, geometry):
        for c in range(3):
            sums[c] += sum(row[c::3])
        n += len(row) // 3
    if n == 0:
        raise Refused("empty region %s" % geometry)
    return " ".join(str(round(s / n)) for s in sums)


def diff(a, b):
    wa, ha, pa = picture(a)
    wb, hb, pb = picture(b)
    if (wa, ha) != (wb, hb):
        return str(max(wa * ha, wb * hb))
    if pa == pb:
        return "0"
    return str(sum(1 for i in range(0, len(pa), 3) if pa[i:i + 3] != pb[i:i + 3]))


REQUESTS = {"shot": (shot, 3), "pixel": (pixel, 3), "count": (count, 3), "mean": (mean, 2), "diff": (diff, 2)}

for line in sys.stdin:
    fields = line.rstrip("\n").split("\t")
    try:
        what = REQUESTS.get(fields[0])
        if what is None or len(fields) != what[1] + 1:
            raise Refused("bad request %r" % line)
        answer = what[0](*fields[1:])
    except Exception as e:  # every request gets its one line of answer
        answer = "error: %s" % e
    sys.stdout.write(answer + "\n")
    sys.stdout.flush()
