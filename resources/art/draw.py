#!/usr/bin/env python3
"""Draws every picture of Zarvo Desktop and writes the resource files.

Run from anywhere: python3 resources/art/draw.py
The output is deterministic, so running it again without changes gives the
same bytes. Only the standard library is used.

Pictures are described as lists of filled shapes in a unit square (or, for the
About bitmap, in pixel coordinates) and rendered with supersampling, which
gives smooth edges at every size.
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.dirname(HERE)
ICON_DIR = os.path.join(RESOURCES, "icons")
BITMAP_DIR = os.path.join(RESOURCES, "bitmaps")
LINUX_DIR = os.path.join(RESOURCES, "linux")


# ---------------------------------------------------------------------------
# Shapes: each is a function (x, y) -> bool, in the picture's own coordinates.

def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def round_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def polygon(points):
    pts = list(points)

    def inside(x, y):
        result = False
        j = len(pts) - 1
        for i in range(len(pts)):
            xi, yi = pts[i]
            xj, yj = pts[j]
            if (yi > y) != (yj > y):
                if x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    result = not result
            j = i
        return result
    return inside


def arc_band(cx, cy, r_in, r_out, start, end):
    """A section of a ring between two angles (degrees, counter-clockwise on screen)."""
    def inside(x, y):
        d2 = (x - cx) ** 2 + (y - cy) ** 2
        if not (r_in * r_in <= d2 <= r_out * r_out):
            return False
        a = math.degrees(math.atan2(cy - y, x - cx)) % 360.0
        return (a - start) % 360.0 <= (end - start) % 360.0
    return inside


def arc_arrow_head(cx, cy, r_mid, half_width, angle, length):
    """Arrow head at the counter-clockwise end of an arc band."""
    a = math.radians(angle)
    # Radial direction and the direction of travel (counter-clockwise on screen).
    rx, ry = math.cos(a), -math.sin(a)
    tx, ty = -math.sin(a), -math.cos(a)
    bx, by = cx + rx * r_mid, cy + ry * r_mid
    p1 = (bx + rx * half_width, by + ry * half_width)
    p2 = (bx - rx * half_width, by - ry * half_width)
    tip = (bx + tx * length, by + ty * length)
    return polygon([p1, tip, p2])


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def hexcolor(text, alpha=255):
    text = text.lstrip("#")
    return (int(text[0:2], 16), int(text[2:4], 16), int(text[4:6], 16), alpha)


# ---------------------------------------------------------------------------
# Rendering

def render(layers, width, height, scale_x, scale_y, samples):
    """Renders layers [(shape, rgba), ...] painted in order over transparency.

    A pixel (px, py) covers the picture area [px/scale_x, (px+1)/scale_x) and
    likewise for y. Returns rows of (r, g, b, a) tuples, straight alpha.
    """
    offsets = [(i + 0.5) / samples for i in range(samples)]
    n = samples * samples
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            acc_r = acc_g = acc_b = acc_a = 0.0
            for oy in offsets:
                y = (py + oy) / scale_y
                for ox in offsets:
                    x = (px + ox) / scale_x
                    r = g = b = a = 0.0
                    for shape, colour in layers:
                        if shape(x, y):
                            ca = colour[3] / 255.0
                            r = colour[0] * ca + r * (1.0 - ca)
                            g = colour[1] * ca + g * (1.0 - ca)
                            b = colour[2] * ca + b * (1.0 - ca)
                            a = ca + a * (1.0 - ca)
                    acc_r += r
                    acc_g += g
                    acc_b += b
                    acc_a += a
            if acc_a <= 0.0:
                row.append((0, 0, 0, 0))
            else:
                alpha = acc_a / n
                row.append((
                    min(255, int(round(acc_r / acc_a))),
                    min(255, int(round(acc_g / acc_a))),
                    min(255, int(round(acc_b / acc_a))),
                    min(255, int(round(alpha * 255.0))),
                ))
        rows.append(row)
    return rows


def render_unit(layers, size, samples=8):
    return render(layers, size, size, float(size), float(size), samples)


# ---------------------------------------------------------------------------
# File formats

def png_bytes(rows):
    height = len(rows)
    width = len(rows[0])
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def ico_image(rows):
    """One icon image: BITMAPINFOHEADER (doubled height), BGRA bottom-up, AND mask."""
    height = len(rows)
    width = len(rows[0])
    mask_stride = ((width + 31) // 32) * 4
    colour = bytearray()
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (r, g, b, a) in enumerate(row):
            colour += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    return header + bytes(colour) + bytes(mask)


def ico_bytes(images):
    count = len(images)
    out = bytearray(struct.pack("<HHH", 0, 1, count))
    offset = 6 + 16 * count
    blobs = []
    for rows in images:
        size = len(rows)
        blob = ico_image(rows)
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
        blobs.append(blob)
    for blob in blobs:
        out += blob
    return bytes(out)


def bmp8_bytes(indices, palette):
    """8-bit palette BMP, bottom-up, rows padded to 4 bytes."""
    height = len(indices)
    width = len(indices[0])
    stride = (width + 3) & ~3
    pixels = bytearray()
    for row in reversed(indices):
        line = bytearray(row)
        line += bytes(stride - width)
        pixels += line
    pal = bytearray()
    for r, g, b in palette:
        pal += bytes((b, g, r, 0))
    offset = 14 + 40 + len(pal)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(pixels),
                       2835, 2835, len(palette), 0)
    return file_header + info + bytes(pal) + bytes(pixels)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


# ---------------------------------------------------------------------------
# Colours

SKY = hexcolor("5BB4F0")
SKY_LOW = hexcolor("9BD3F7")
SUN = hexcolor("FFD23F")
MOUNTAIN = hexcolor("5E7D99")
SNOW = hexcolor("F4F8FB")
HILL_BACK = hexcolor("5DBB4A")
HILL_FRONT = hexcolor("3A9A3A")
FRAME_DARK = hexcolor("3B4652")
FRAME_WOOD = hexcolor("9A6233")
FRAME_WOOD_LIGHT = hexcolor("C0844B")
GLYPH = hexcolor("27313B")
BLACK = hexcolor("000000")
WHITE = hexcolor("FFFFFF")
BADGE = hexcolor("F28C28")
BADGE_RIM = hexcolor("C96A12")


def landscape(x0, y0, x1, y1):
    """A small landscape (sky, sun, mountain, two hills) inside a rectangle."""
    w = x1 - x0
    h = y1 - y0

    def P(u, v):
        return (x0 + u * w, y0 + v * h)

    area = rect(x0, y0, x1, y1)

    def clip(shape):
        return lambda x, y: area(x, y) and shape(x, y)

    return [
        (area, SKY),
        (rect(x0, y0 + 0.45 * h, x1, y1), SKY_LOW),
        (clip(circle(*P(0.78, 0.28), 0.13 * min(w, h) + 0.02 * w)), SUN),
        (clip(polygon([P(0.04, 1.0), P(0.40, 0.24), P(0.76, 1.0)])), MOUNTAIN),
        (clip(polygon([P(0.31, 0.43), P(0.40, 0.24), P(0.49, 0.43), P(0.445, 0.48),
                       P(0.40, 0.42), P(0.355, 0.48)])), SNOW),
        (clip(ellipse(*P(0.88, 1.18), 0.58 * w, 0.56 * h)), HILL_BACK),
        (clip(ellipse(*P(0.12, 1.28), 0.62 * w, 0.56 * h)), HILL_FRONT),
    ]


def refresh_badge(cx, cy, r, bold=False):
    """Two curved arrows chasing each other in an orange disc: the change.

    The bold variant has thicker arrows and no rim, for the smallest icon.
    """
    band_in = r * (0.34 if bold else 0.42)
    band_out = r * (0.66 if bold else 0.62)
    mid = (band_in + band_out) / 2
    head_half = r * (0.34 if bold else 0.25)
    head_len = r * (0.40 if bold else 0.36)
    return [
        (circle(cx, cy, r), BADGE_RIM),
        (circle(cx, cy, r * (0.9 if bold else 0.88)), BADGE),
        (arc_band(cx, cy, band_in, band_out, 200, 330), WHITE),
        (arc_arrow_head(cx, cy, mid, head_half, 330, head_len), WHITE),
        (arc_band(cx, cy, band_in, band_out, 20, 150), WHITE),
        (arc_arrow_head(cx, cy, mid, head_half, 150, head_len), WHITE),
    ]


# ---------------------------------------------------------------------------
# Icons

# Layout of icon 128 in pixels at each size: frame, picture inside it, and the
# badge (centre and radius). Edges sit on whole pixels so the icon stays sharp.
ICON_128_LAYOUT = {
    16: ((0, 2, 16, 13), (1, 3, 15, 12), (10.5, 10.5, 5.5)),
    32: ((0, 4, 32, 26), (2, 6, 30, 24), (22.5, 22.5, 9.5)),
    48: ((0, 6, 48, 39), (3, 9, 45, 36), (33.5, 33.5, 14.0)),
    64: ((0, 8, 64, 52), (4, 12, 60, 48), (44.5, 44.5, 18.5)),
    128: ((0, 16, 128, 104), (8, 24, 120, 96), (89, 89, 37)),
    256: ((0, 32, 256, 208), (16, 48, 240, 192), (178, 178, 74)),
}

# The sizes of the program icon in the Linux icon theme (hicolor).
THEME_SIZES = (16, 32, 48, 64, 128, 256)


def icon_128(size):
    """The program: a framed landscape with the change badge at its corner."""
    p = 1.0 / size
    frame, picture, badge = ICON_128_LAYOUT[size]
    fx0, fy0, fx1, fy1 = (v * p for v in frame)
    layers = [(round_rect(fx0, fy0, fx1, fy1, (1.5 if size == 16 else size / 16.0) * p), FRAME_DARK)]
    layers += landscape(*(v * p for v in picture))
    cx, cy, r = (v * p for v in badge)
    layers += refresh_badge(cx, cy, r, bold=(size == 16))
    return layers


def icon_204():
    """A yellow folder."""
    edge = hexcolor("B07D12")
    back = hexcolor("E8AE22")
    front = hexcolor("FFD24D")
    shine = hexcolor("FFE38A")
    s = 1.0 / 32
    return [
        # Back with its tab.
        (union(round_rect(3 * s, 9 * s, 29 * s, 27 * s, 1.5 * s),
               round_rect(3 * s, 6 * s, 13 * s, 11 * s, 1.5 * s)), edge),
        (union(round_rect(4 * s, 10 * s, 28 * s, 26 * s, 1 * s),
               round_rect(4 * s, 7 * s, 12 * s, 11 * s, 1 * s)), back),
        # Front flap, leaning back a little.
        (polygon([(2.5 * s, 13 * s), (29.5 * s, 13 * s), (28.6 * s, 27 * s), (3.4 * s, 27 * s)]), edge),
        (polygon([(3.6 * s, 14 * s), (28.4 * s, 14 * s), (27.6 * s, 26 * s), (4.4 * s, 26 * s)]), front),
        (rect(3.8 * s, 14 * s, 28.2 * s, 15.2 * s), shine),
    ]


def icon_205():
    """A landscape picture in a wooden frame."""
    s = 1.0 / 32
    layers = [
        (rect(2 * s, 4 * s, 30 * s, 28 * s), hexcolor("6E4322")),
        (rect(3 * s, 5 * s, 29 * s, 27 * s), FRAME_WOOD_LIGHT),
        (rect(4 * s, 6 * s, 28 * s, 26 * s), FRAME_WOOD),
        (rect(5 * s, 7 * s, 27 * s, 25 * s), hexcolor("6E4322")),
    ]
    layers += landscape(6 * s, 8 * s, 26 * s, 24 * s)
    return layers


def triangle_right(x0, x1, y0, y1):
    return polygon([(x0, y0), (x1, (y0 + y1) / 2), (x0, y1)])


def triangle_left(x0, x1, y0, y1):
    return polygon([(x1, y0), (x0, (y0 + y1) / 2), (x1, y1)])


S16 = 1.0 / 16


def icon_206():
    """Next: a triangle pointing right, then a bar."""
    s = S16
    return [
        (triangle_right(4 * s, 10 * s, 3 * s, 13 * s), GLYPH),
        (rect(10 * s, 3 * s, 12 * s, 13 * s), GLYPH),
    ]


def icon_207():
    """Pause: two bars."""
    s = S16
    return [
        (rect(4 * s, 3 * s, 7 * s, 13 * s), GLYPH),
        (rect(9 * s, 3 * s, 12 * s, 13 * s), GLYPH),
    ]


def icon_208():
    """Resume: a triangle pointing right."""
    s = S16
    return [(triangle_right(5 * s, 12 * s, 3 * s, 13 * s), GLYPH)]


def icon_209():
    """Previous: a bar, then a triangle pointing left."""
    s = S16
    return [
        (rect(4 * s, 3 * s, 6 * s, 13 * s), GLYPH),
        (triangle_left(6 * s, 12 * s, 3 * s, 13 * s), GLYPH),
    ]


def thin_arrow(down):
    """A thin black arrow, pointing down or up."""
    s = 1.0 / 32

    def fy(v):
        return v * s if down else (32 - v) * s

    shaft = rect(15 * s, min(fy(5), fy(22)), 17 * s, max(fy(5), fy(22)))
    head = polygon([(10 * s, fy(19)), (22 * s, fy(19)), (16 * s, fy(27))])
    return [(union(shaft, head), BLACK)]


ICONS = {
    128: (icon_128, (16, 32, 48)),  # drawn per size
    204: (icon_204, (32,)),
    205: (icon_205, (32,)),
    206: (icon_206, (16,)),
    207: (icon_207, (16,)),
    208: (icon_208, (16,)),
    209: (icon_209, (16,)),
    213: (lambda: thin_arrow(True), (32,)),
    214: (lambda: thin_arrow(False), (32,)),
}


# ---------------------------------------------------------------------------
# Bitmap 201: the About box picture, a monitor showing a landscape.

ABOUT_W = 107
ABOUT_H = 98
# The About box draws white as transparent; soft edges are blended with the
# usual dialog face colour so that they do not leave a light halo.
DIALOG_FACE = (240, 240, 240)


def about_layers():
    bezel = hexcolor("2F3A45")
    bezel_light = hexcolor("46525E")
    stand = hexcolor("7C8792")
    stand_dark = hexcolor("5B6570")
    layers = [
        # Stand behind the monitor.
        (polygon([(44, 70), (63, 70), (66, 86), (41, 86)]), stand_dark),
        (polygon([(46, 70), (61, 70), (63, 85), (44, 85)]), stand),
        (round_rect(24, 84, 83, 92, 3), stand_dark),
        (round_rect(25, 84, 82, 90.5, 2.5), stand),
        # Monitor.
        (round_rect(3, 6, 104, 74, 5), bezel),
        (round_rect(4, 7, 103, 73, 4.2), bezel_light),
        (rect(5.5, 8.5, 101.5, 67), bezel),
        (circle(53.5, 70.2, 1.4), hexcolor("8FE07A")),
    ]
    layers += landscape(7, 10, 100, 65.5)
    layers += refresh_badge(88, 64, 15)
    return layers


def quantize(pixels, limit):
    """Median cut down to at most `limit` colours. pixels: list of (r, g, b)."""
    counts = {}
    for p in pixels:
        counts[p] = counts.get(p, 0) + 1
    if len(counts) <= limit:
        return sorted(counts)
    boxes = [list(counts.items())]
    while len(boxes) < limit:
        best = None
        best_range = -1
        for i, box in enumerate(boxes):
            if len(box) < 2:
                continue
            for c in range(3):
                lo = min(p[0][c] for p in box)
                hi = max(p[0][c] for p in box)
                if hi - lo > best_range:
                    best_range = hi - lo
                    best = (i, c)
        if best is None or best_range <= 0:
            break
        i, c = best
        box = sorted(boxes.pop(i), key=lambda p: p[0][c])
        total = sum(n for _, n in box)
        half = 0
        cut = 1
        for k, (_, n) in enumerate(box):
            half += n
            if half * 2 >= total:
                cut = max(1, min(len(box) - 1, k + 1))
                break
        boxes.append(box[:cut])
        boxes.append(box[cut:])
    palette = []
    for box in boxes:
        total = sum(n for _, n in box)
        palette.append(tuple(int(round(sum(p[c] * n for p, n in box) / total)) for c in range(3)))
    return sorted(set(palette))


def about_bitmap():
    rows = render(about_layers(), ABOUT_W, ABOUT_H, 1.0, 1.0, 6)
    flat = []
    for row in rows:
        out = []
        for r, g, b, a in row:
            if a < 128:
                out.append((255, 255, 255))
                continue
            t = a / 255.0
            c = tuple(int(round(v * t + f * (1.0 - t))) for v, f in zip((r, g, b), DIALOG_FACE))
            if c == (255, 255, 255):
                c = (254, 254, 254)
            out.append(c)
        flat.append(out)
    picture = [p for row in flat for p in row if p != (255, 255, 255)]
    palette = [(255, 255, 255)] + [c for c in quantize(picture, 255) if c != (255, 255, 255)]
    index_of = {palette[0]: 0}
    indices = []
    for row in flat:
        line = []
        for p in row:
            if p not in index_of:
                best = min(range(1, len(palette)),
                           key=lambda i: sum((palette[i][c] - p[c]) ** 2 for c in range(3)))
                index_of[p] = best
            line.append(index_of[p])
        indices.append(line)
    return bmp8_bytes(indices, palette), flat


def main():
    for ident, (make, sizes) in sorted(ICONS.items()):
        images = []
        for size in sizes:
            rows = render_unit(make(size) if ident == 128 else make(), size)
            images.append(rows)
            write(os.path.join(ICON_DIR, "icon-%d-%d.png" % (ident, size)), png_bytes(rows))
        write(os.path.join(ICON_DIR, "icon-%d.ico" % ident), ico_bytes(images))
    for size in THEME_SIZES:
        # Fewer samples at the large sizes: their edges already span many pixels.
        rows = render_unit(icon_128(size), size, 8 if size <= 64 else 4)
        write(os.path.join(LINUX_DIR, "icons", "%d.png" % size), png_bytes(rows))
    data, _ = about_bitmap()
    write(os.path.join(BITMAP_DIR, "bitmap-201.bmp"), data)


if __name__ == "__main__":
    main()
