#!/usr/bin/env python3
"""Checks of the game's picture as the X server shows it, read from xwd dumps
of any depth (8-bit colour-mapped, 15, 16, 24 and 30 bits).

  size DUMP                       prints WxH
  png DUMP OUT                    writes the dump as a PNG (for a failing run's folder)
  same A B                        the two dumps show the same colours everywhere
  near A B LEVELS                 the two dumps differ by at most LEVELS in any channel of any pixel
  blocks BIG X Y N SMALL          BIG holds SMALL at (X,Y), each pixel an NxN block
  blocky DUMP N                   DUMP is made of NxN blocks of one colour each
  bars DUMP X Y W H               everything outside WxH+X+Y is black, and the inside is not
  fitted BIG X Y W H SMALL        WxH+X+Y of BIG is SMALL scaled: each of 12x9
                                  cells has SMALL's mean colour within 4 levels
  depth DUMP REFERENCE            DUMP, of a display of another depth, shows the
                                  24-bit REFERENCE as its pixels can hold it: each
                                  channel its top bits (all of them at 30 bits)
Each check prints what it found and exits 0 when it holds, 1 when not.
"""
import struct
import sys
import zlib


class Dump:
    """One xwd dump: its size, its raw pixel values and their meaning."""

    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        if len(data) < 100:
            raise SystemExit("%s: not a window dump" % path)
        h = struct.unpack(">25I", data[:100])
        self.header_size, version, pixmap_format, self.depth = h[0], h[1], h[2], h[3]
        self.width, self.height, self.byte_order = h[4], h[5], h[7]
        self.bits_per_pixel, self.bytes_per_line, self.visual_class = h[11], h[12], h[13]
        self.masks = (h[14], h[15], h[16])
        ncolours = h[19]
        if version != 7 or pixmap_format != 2 or self.bits_per_pixel not in (8, 16, 24, 32):
            raise SystemExit("%s: unexpected dump (version %d, format %d, %d bits a pixel)"
                             % (path, version, pixmap_format, self.bits_per_pixel))
        self.colour_map = {}
        for i in range(ncolours):
            entry = data[self.header_size + 12 * i:self.header_size + 12 * i + 12]
            pixel, r, g, b = struct.unpack(">IHHH", entry[:10])
            self.colour_map[pixel] = (r >> 8, g >> 8, b >> 8)
        self.start = self.header_size + 12 * ncolours
        self.data = data
        if len(data) < self.start + self.bytes_per_line * self.height:
            raise SystemExit("%s: the dump is cut short" % path)
        self._rgb = None

    def values(self, y):
        """The raw pixel values of row y."""
        step = self.bits_per_pixel // 8
        row = self.data[self.start + y * self.bytes_per_line:self.start + y * self.bytes_per_line + step * self.width]
        order = "little" if self.byte_order == 0 else "big"
        return [int.from_bytes(row[i:i + step], order) for i in range(0, len(row), step)]

    def rgb(self):
        """The whole picture as RGB bytes, 8 bits a channel."""
        if self._rgb is not None:
            return self._rgb
        step = self.bits_per_pixel // 8
        out = bytearray(self.width * self.height * 3)
        fast = (self.masks == (0xFF0000, 0xFF00, 0xFF) and step in (3, 4) and self.byte_order == 0
                and self.visual_class in (4, 5))
        for y in range(self.height):
            o = y * self.width * 3
            if fast:
                row = self.data[self.start + y * self.bytes_per_line:
                                self.start + y * self.bytes_per_line + step * self.width]
                for c, at in ((0, 2), (1, 1), (2, 0)):
                    out[o + c:o + self.width * 3:3] = row[at::step]
                continue
            for x, v in enumerate(self.values(y)):
                out[o + 3 * x:o + 3 * x + 3] = bytes(self.colour(v))
        self._rgb = bytes(out)
        return self._rgb

    def colour(self, value):
        if self.visual_class in (2, 3):  # colour-mapped
            return self.colour_map.get(value, (0, 0, 0))
        return tuple(field * 255 // ((1 << bits) - 1) for field, bits in (channel(value, m) for m in self.masks))

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        p = self.rgb()
        return p[i], p[i + 1], p[i + 2]


def channel(value, mask):
    """The field of value under mask, and its width in bits."""
    shift = (mask & -mask).bit_length() - 1
    bits = bin(mask).count("1")
    return (value & mask) >> shift, bits


def write_png(dump, out):
    rgb, w = dump.rgb(), dump.width

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + rgb[y * w * 3:(y + 1) * w * 3] for y in range(dump.height))
    with open(out, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, dump.height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 1)) + chunk(b"IEND", b""))


def check(holds, message):
    print(("" if holds else "FAILED: ") + message)
    sys.exit(0 if holds else 1)


def same(a, b):
    if (a.width, a.height) != (b.width, b.height):
        check(False, "sizes differ: %dx%d and %dx%d" % (a.width, a.height, b.width, b.height))
    pa, pb = a.rgb(), b.rgb()
    differ = sum(1 for i in range(0, len(pa), 3) if pa[i:i + 3] != pb[i:i + 3]) if pa != pb else 0
    check(differ == 0, "%d pixels differ" % differ)


def near(a, b, levels):
    if (a.width, a.height) != (b.width, b.height):
        check(False, "sizes differ: %dx%d and %dx%d" % (a.width, a.height, b.width, b.height))
    pa, pb = a.rgb(), b.rgb()
    worst, differ = 0, 0
    if pa != pb:
        for i in range(0, len(pa), 3):
            d = max(abs(pa[i] - pb[i]), abs(pa[i + 1] - pb[i + 1]), abs(pa[i + 2] - pb[i + 2]))
            if d:
                differ += 1
                worst = max(worst, d)
    check(worst <= levels, "%d pixels differ, by at most %d levels a channel (%d allowed)" % (differ, worst, levels))


def blocks(big, x0, y0, n, small):
    rgb, bad, first = small.rgb(), 0, None
    for y in range(small.height):
        row = rgb[y * small.width * 3:(y + 1) * small.width * 3]
        want = b"".join(row[i:i + 3] * n for i in range(0, len(row), 3))
        for dy in range(n):
            yy = y0 + y * n + dy
            got = big.rgb()[(yy * big.width + x0) * 3:(yy * big.width + x0 + small.width * n) * 3]
            if got != want:
                bad += 1
                first = first or (y, yy)
    check(bad == 0, "%d of %d rows differ from %dx%d blocks%s"
          % (bad, small.height * n, n, n, "" if not first else " (first: row %d, at y %d)" % first))


def blocky(dump, n):
    rgb, w, bad = dump.rgb(), dump.width, 0
    for y in range(0, dump.height - dump.height % n, n):
        top = rgb[y * w * 3:(y + 1) * w * 3]
        want = b"".join(top[i:i + 3] * n for i in range(0, (w - w % n) * 3, 3 * n))
        for dy in range(n):
            row = rgb[(y + dy) * w * 3:(y + dy + 1) * w * 3]
            bad += row[:(w - w % n) * 3] != want
    check(bad == 0 and dump.width % n == 0 and dump.height % n == 0,
          "%dx%d: %d rows are not made of %dx%d blocks" % (dump.width, dump.height, bad, n, n))


def bars(dump, x0, y0, w, h):
    rgb, lit_outside = dump.rgb(), 0
    for y in range(dump.height):
        row = rgb[y * dump.width * 3:(y + 1) * dump.width * 3]
        if y0 <= y < y0 + h:
            outside = row[:x0 * 3] + row[(x0 + w) * 3:]
        else:
            outside = row
        lit_outside += len(outside) - outside.count(0)
    inside_mean = sum(rgb[((y0 + h // 2) * dump.width + x0) * 3:((y0 + h // 2) * dump.width + x0 + w) * 3]) / (3 * w)
    check(lit_outside == 0 and inside_mean > 10,
          "%d lit channels outside %dx%d+%d+%d, the picture's middle row averages %.0f"
          % (lit_outside, w, h, x0, y0, inside_mean))


def cell_means(dump, x0, y0, w, h, cols=12, rows=9):
    rgb, means = dump.rgb(), []
    for r in range(rows):
        for c in range(cols):
            xa, xb = x0 + c * w // cols, x0 + (c + 1) * w // cols
            ya, yb = y0 + r * h // rows, y0 + (r + 1) * h // rows
            sums = [0, 0, 0]
            for y in range(ya, yb):
                seg = rgb[(y * dump.width + xa) * 3:(y * dump.width + xb) * 3]
                for k in range(3):
                    sums[k] += sum(seg[k::3])
            n = (xb - xa) * (yb - ya)
            means.append([s / n for s in sums])
    return means


def fitted(big, x0, y0, w, h, small):
    a = cell_means(big, x0, y0, w, h)
    b = cell_means(small, 0, 0, small.width, small.height)
    worst = max(abs(p - q) for ca, cb in zip(a, b) for p, q in zip(ca, cb))
    check(worst <= 4, "the scaled picture's cells differ from the frame's by up to %.1f levels" % worst)


def depth(dump, reference):
    if (dump.width, dump.height) != (reference.width, reference.height):
        check(False, "sizes differ: %dx%d and %dx%d" % (dump.width, dump.height, reference.width, reference.height))
    ref, bad, first = reference.rgb(), 0, None
    mapped = dump.visual_class in (2, 3)
    if mapped:
        # The game's 3-3-2 cube: each entry its index's levels, spread evenly.
        for p in range(256):
            want = ((p >> 5) * 255 // 7, (p >> 2 & 7) * 255 // 7, (p & 3) * 255 // 3)
            got = dump.colour_map.get(p)
            if got is None or any(abs(g - v) > 1 for g, v in zip(got, want)):
                check(False, "colour map entry %d is %s, not %s" % (p, got, want))
        fields = ((5, 3), (2, 3), (0, 2))
    else:
        fields = [((m & -m).bit_length() - 1, bin(m).count("1")) for m in dump.masks]
    for y in range(dump.height):
        for x, v in enumerate(dump.values(y)):
            i = (y * dump.width + x) * 3
            for k, (shift, bits) in enumerate(fields):
                got = (v >> shift) & ((1 << bits) - 1)
                want = ref[i + k]
                ok = got >> (bits - 8) == want if bits >= 8 else got == want >> (8 - bits)
                if not ok:
                    bad += 1
                    first = first or (x, y, k, got, want)
    check(bad == 0, "%d channels differ from the 24-bit picture at %d bits%s"
          % (bad, dump.depth, "" if not first else " (first: %d,%d channel %d is %d, from %d)" % first))


def main():
    what, args = sys.argv[1], sys.argv[2:]
    if what == "size":
        d = Dump(args[0])
        print("%dx%d" % (d.width, d.height))
    elif what == "png":
        write_png(Dump(args[0]), args[1])
    elif what == "same":
        same(Dump(args[0]), Dump(args[1]))
    elif what == "near":
        near(Dump(args[0]), Dump(args[1]), int(args[2]))
    elif what == "blocks":
        blocks(Dump(args[0]), int(args[1]), int(args[2]), int(args[3]), Dump(args[4]))
    elif what == "blocky":
        blocky(Dump(args[0]), int(args[1]))
    elif what == "bars":
        bars(Dump(args[0]), *map(int, args[1:5]))
    elif what == "fitted":
        fitted(Dump(args[0]), *map(int, args[1:5]), Dump(args[5]))
    elif what == "depth":
        depth(Dump(args[0]), Dump(args[1]))
    else:
        raise SystemExit("unknown check %s" % what)


main()
