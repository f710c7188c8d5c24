#!/usr/bin/env python3
"""Generates data/aqopic.h, the "aQO" logo of the orbiting dots scene.

The letters are drawn as shapes (ellipse rings, bars), leaning forward, on a
93 x 50 grid, then shaded with palette colours 1..10: a dark rim, a bevel lit
from the top left in the grey ramp 2..5, a chrome face in the magenta ramp
10..6, darkest at its horizon, and a drop shadow in colour 1. Column 93 of each
row is never drawn and stays 0.

Regenerate:   python3 tools/make_aqopic.py > data/aqopic.h
Preview:      python3 tools/make_aqopic.py --preview logo.png   (x4, show colours)
"""
import math
import struct
import sys
import zlib

ROWS, COLUMNS, DRAWN = 50, 94, 93
SUB = 4  # samples per pixel along each axis


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def ring(cx, cy, rx, ry, inner_rx, inner_ry):
    outer, inner = ellipse(cx, cy, rx, ry), ellipse(cx, cy, inner_rx, inner_ry)
    return lambda x, y: outer(x, y) and not inner(x, y)


def box(left, top, right, bottom):
    return lambda x, y: left <= x <= right and top <= y <= bottom


def bar(x0, y0, x1, y1, half_width):
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(x, y):
        u = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + u * dx - x, y0 + u * dy - y
        return px * px + py * py <= half_width * half_width

    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(shape, hole):
    return lambda x, y: shape(x, y) and not hole(x, y)


BASELINE = 45.5
HORIZON = 22.0
# Lower-case a: a round bowl with its stem on the right, x-height 32 rows.
LETTER_A = minus(
    union(ring(13.0, 29.5, 12.5, 16.0, 3.8, 7.0), box(19.0, 13.5, 28.0, BASELINE)),
    ellipse(13.0, 29.5, 3.8, 7.0),
)
# Capitals Q and O, 44 rows tall; the Q's tail runs out of its bowl to the bottom edge.
Q_CENTRE = (45.0, 23.5)
LETTER_Q = union(
    ring(*Q_CENTRE, 14.6, 22.5, 5.2, 12.5),
    bar(48.5, 36.0, 58.5, 47.0, 4.4),
)
LETTER_O = ring(77.5, 23.5, 14.6, 22.5, 5.2, 12.5)
UPRIGHT = union(LETTER_A, LETTER_Q, LETTER_O)
SLANT = 0.16  # columns of lean per row: the letters lean forward
NARROW = 1.06  # squeezed to leave room for the lean and the shadow


def LOGO(x, y):
    return UPRIGHT((x - 45.5 - (24.0 - y) * SLANT) * NARROW + 46.0, y)


def coverage():
    """Fraction of each pixel the letters cover."""
    cells = [[0.0] * DRAWN for _ in range(ROWS)]
    for row in range(ROWS):
        for column in range(DRAWN):
            hits = 0
            for sy in range(SUB):
                for sx in range(SUB):
                    if LOGO(column + (sx + 0.5) / SUB, row + (sy + 0.5) / SUB):
                        hits += 1
            cells[row][column] = hits / (SUB * SUB)
    return cells


def shade(cover):
    inside = [[cover[r][c] >= 0.5 for c in range(DRAWN)] for r in range(ROWS)]
    reach = 6
    picture = [[0] * COLUMNS for _ in range(ROWS)]
    for row in range(ROWS):
        for column in range(DRAWN):
            if not inside[row][column]:
                continue
            # Distance to the nearest pixel outside, and the direction the outside lies in.
            nearest = float(reach + 1)
            out_x = out_y = 0.0
            for dy in range(-reach, reach + 1):
                for dx in range(-reach, reach + 1):
                    r, c = row + dy, column + dx
                    outside = not (0 <= r < ROWS and 0 <= c < DRAWN) or not inside[r][c]
                    if not outside or (dx == 0 and dy == 0):
                        continue
                    d = math.hypot(dx, dy)
                    nearest = min(nearest, d)
                    if d <= 3.0:
                        out_x += dx / d ** 3
                        out_y += dy / d ** 3
            norm = math.hypot(out_x, out_y) or 1.0
            # Light from the top left: +1 for an edge that faces it, -1 for one turned away.
            facing = (-out_x - out_y) / (norm * math.sqrt(2.0))
            if nearest < 1.5:
                colour = 1
            elif nearest < 3.2:
                colour = 5 if facing > 0.55 else 4 if facing > 0.1 else 3 if facing > -0.35 else 2
            else:
                # Face: a chrome band, darkest at the horizon just above the middle.
                away = abs(row - HORIZON) / (ROWS / 2)
                colour = 10 - min(4, int(away * 6.0))
            picture[row][column] = colour
    # A drop shadow two pixels down and right, in the rim colour.
    for row in range(ROWS - 1, 1, -1):
        for column in range(DRAWN - 1, 1, -1):
            if picture[row][column] == 0 and inside[row - 2][column - 2]:
                picture[row][column] = 1
    return picture


PALETTE = [(0, 0, 0), (30, 25, 30), (38, 32, 38), (46, 39, 46), (54, 46, 54), (63, 54, 63),
           (58, 39, 58), (53, 26, 53), (48, 15, 48), (43, 6, 43), (38, 0, 38)]


def write_preview(picture, path, scale=4):
    raw = bytearray()
    for row in picture:
        line = bytearray([0])
        for v in row[:DRAWN]:
            r, g, b = (round(c * 255 / 63) for c in PALETTE[v])
            line += bytes([r, g, b]) * scale
        raw += bytes(line) * scale
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", DRAWN * scale, ROWS * scale, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw))))
        f.write(chunk(b"IEND", b""))


def header(picture):
    lines = [
        "#pragma once",
        "",
        "#include <array>",
        "#include <cstdint>",
        "",
        "// Generated by tools/make_aqopic.py; regenerate with",
        "//   python3 tools/make_aqopic.py > data/aqopic.h",
        "",
        "namespace show {",
        "",
        "// The \"aQO\" logo: 50 rows x 94 columns, [row][column] from 0, palette colours 0..10.",
        "// Only the first 93 columns of a row are drawn.",
        "inline constexpr std::array<std::array<std::uint8_t, 94>, 50> aqopic{{",
    ]
    for row in picture:
        lines.append("    {{" + ",".join(str(v) for v in row) + "}},")
    lines += ["}};", "", "}  // namespace show", ""]
    return "\n".join(lines)


def main():
    picture = shade(coverage())
    if len(sys.argv) == 3 and sys.argv[1] == "--preview":
        write_preview(picture, sys.argv[2])
    else:
        sys.stdout.write(header(picture))


if __name__ == "__main__":
    main()
