#!/usr/bin/env python3
"""compare_pictures.py <before folder> <after folder>

Compares the pictures the window tests saved (build/release/test-output) by
two builds, pixel for pixel, and names every picture that differs: how many
pixels, the box round them, and the largest step in any colour channel, so
that a reader can tell a moved playhead or a blinking caret from a picture
drawn wrong. Pictures only one side has are listed as such. Exits 1 when any
picture differs. Needs nothing beyond Python's own library.
"""
import os
import struct
import sys
import zlib


def load(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat = 8, b""
    width = height = depth = colour = 0
    while pos < len(data):
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + size]
        pos += 12 + size
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
    if depth != 8 or colour not in (2, 6):
        raise ValueError("only 8-bit RGB and RGBA pictures are read")
    channels = 3 if colour == 2 else 4
    stride = width * channels
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        # The test pictures are written unfiltered: those rows are taken as they lie.
        for x in range(stride if kind != 0 else 0):
            left = row[x - channels] if x >= channels else 0
            up = previous[x]
            upper_left = previous[x - channels] if x >= channels else 0
            if kind == 1:
                row[x] = (row[x] + left) & 255
            elif kind == 2:
                row[x] = (row[x] + up) & 255
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - upper_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upper_left)
                row[x] = (row[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else upper_left)) & 255
        rows.append(bytes(row))
        previous = row
    return width, height, channels, rows


def compare(before, after):
    wb, hb, cb, rb = load(before)
    wa, ha, ca, ra = load(after)
    if (wb, hb) != (wa, ha):
        return "size %dx%d, now %dx%d" % (wb, hb, wa, ha)
    count, step = 0, 0
    box = [wa, ha, -1, -1]
    for y in range(ha):
        if cb == ca and rb[y] == ra[y]:
            continue
        for x in range(wa):
            a, b = rb[y][cb * x:cb * x + 3], ra[y][ca * x:ca * x + 3]
            if a == b:
                continue
            count += 1
            step = max(step, max(abs(a[i] - b[i]) for i in range(3)))
            box = [min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y)]
    if count == 0:
        return None
    return "%d pixels differ, within x %d..%d, y %d..%d, by up to %d in a channel" % (
        count, box[0], box[2], box[1], box[3], step)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    before, after = sys.argv[1], sys.argv[2]
    names_before = {n for n in os.listdir(before) if n.endswith(".png")}
    names_after = {n for n in os.listdir(after) if n.endswith(".png")}
    differ = 0
    for name in sorted(names_before | names_after):
        if name not in names_after:
            print("%s: only before" % name)
            continue
        if name not in names_before:
            print("%s: only after" % name)
            continue
        try:
            what = compare(os.path.join(before, name), os.path.join(after, name))
        except (ValueError, zlib.error) as error:
            what = "unreadable: %s" % error
        if what is not None:
            differ += 1
            print("%s: %s" % (name, what))
    common = len(names_before & names_after)
    print("%d of %d pictures in both folders differ" % (differ, common))
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
