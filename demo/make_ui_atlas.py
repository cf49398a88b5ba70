# Draws the demo's UI atlas, 512 x 256 pixels, rows from the top: the emblem (the loading
# screen's logo), the bar's track and fill, a panel and the screen's background. The PNG is
# kept in the tree; run this only to change it:
#   python3 demo/make_ui_atlas.py demo/src/bundles/loading/ui_atlas.png
# Sprite rectangles are in demo/src/bundles/loading/ui.atlas.json. Each sprite has a margin of
# its own colour or of transparency around it, so bilinear sampling at its edge does not
# bleed in a neighbour.
import math, struct, zlib, sys

W, H = 512, 256
px = [[(0, 0, 0, 0)] * W for _ in range(H)]

def blend(dst, src):
    sr, sg, sb, sa = src
    dr, dg, db, da = dst
    oa = sa + da * (1 - sa)
    if oa <= 0: return (0, 0, 0, 0)
    return ((sr * sa + dr * da * (1 - sa)) / oa, (sg * sa + dg * da * (1 - sa)) / oa,
            (sb * sa + db * da * (1 - sa)) / oa, oa)

def put(x, y, c):
    px[y][x] = blend(px[y][x], c)

def shade(x0, y0, w, h, fn, ss=4):
    """fn(u, v) -> (r, g, b, a) or None, sampled ss x ss per pixel; u, v in pixels of the box."""
    for y in range(h):
        for x in range(w):
            acc = [0.0, 0.0, 0.0, 0.0]
            for j in range(ss):
                for i in range(ss):
                    c = fn(x + (i + 0.5) / ss, y + (j + 0.5) / ss)
                    if c is None: continue
                    a = c[3]
                    acc[0] += c[0] * a; acc[1] += c[1] * a; acc[2] += c[2] * a; acc[3] += a
            n = ss * ss
            if acc[3] <= 0: continue
            put(x0 + x, y0 + y, (acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3], acc[3] / n))

def hexc(s, a=1.0):
    return (int(s[0:2], 16) / 255, int(s[2:4], 16) / 255, int(s[4:6], 16) / 255, a)

def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(4))

def seg_dist(px_, py_, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0, min(1, ((px_ - ax) * dx + (py_ - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px_ - ax - t * dx, py_ - ay - t * dy), t

gold_hi, gold_lo, gold_dark = hexc("ffe08a"), hexc("c98b2b"), hexc("5a3a10")
steel_hi, steel_lo = hexc("f2f5fa"), hexc("8c96a8")

# The emblem: a gold-rimmed medallion with crossed swords and a star.
def emblem(u, v):
    cx, cy = 128, 128
    r = math.hypot(u - cx, v - cy)
    if r > 124: return None
    if r > 120: return gold_dark
    if r > 108:
        t = (v - 8) / 240
        return mix(gold_hi, gold_lo, max(0, min(1, t)))
    if r > 104: return gold_dark
    # The swords, drawn over the disc: blade from the hilt corner to the tip.
    for (hx, hy, tx, ty) in ((62, 196, 190, 58), (194, 196, 66, 58)):
        d, t = seg_dist(u, v, hx, hy, tx, ty)
        w = 7 * (1 - 0.8 * t) + 1.5 if t > 0.18 else 0
        if t > 0.18 and d < w:
            return mix(steel_hi, steel_lo, 0.5 + 0.5 * math.copysign(min(1, d / w), (u - hx) * (ty - hy) - (v - hy) * (tx - hx)))
        if t > 0.15 and t <= 0.18:
            # The guard, across the blade.
            gx, gy = hx + (tx - hx) * 0.18, hy + (ty - hy) * 0.18
            nx, ny = -(ty - hy), (tx - hx)
            n = math.hypot(nx, ny); nx /= n; ny /= n
            dg, _ = seg_dist(u, v, gx - nx * 22, gy - ny * 22, gx + nx * 22, gy + ny * 22)
            if dg < 5: return mix(gold_hi, gold_lo, dg / 5)
        if t <= 0.15 and d < 5:
            return mix(gold_lo, gold_dark, d / 5)
    # The star above the crossing.
    sx, sy = 128, 70
    ang = math.atan2(v - sy, u - sx)
    rr = math.hypot(u - sx, v - sy)
    k = (ang + math.pi / 2) % (2 * math.pi / 5) / (2 * math.pi / 5)
    lim = 9 + 13 * abs(1 - 2 * k) ** 1.6
    if rr < lim: return mix(gold_hi, gold_lo, rr / 22)
    # The disc: deep blue, lighter in the middle.
    t = min(1, r / 104)
    return mix(hexc("2c4a86"), hexc("0d1833"), t ** 1.3)

shade(0, 0, 256, 256, emblem)

def rounded(w, h, radius, fill, edge=None, edge_w=0):
    def fn(u, v):
        qx = max(radius - u, 0, u - (w - radius))
        qy = max(radius - v, 0, v - (h - radius))
        d = math.hypot(qx, qy)
        if d > radius: return None
        if edge and d > radius - edge_w: return edge
        if edge and (u < edge_w or v < edge_w or u > w - edge_w or v > h - edge_w): return edge
        return fill(u, v)
    return fn

# The bar's track and fill, 32 x 32, sliced with a 12-pixel border.
shade(256, 0, 32, 32, rounded(32, 32, 11, lambda u, v: mix(hexc("0a1226", 0.9), hexc("1b2748", 0.9), v / 32),
                              hexc("c98b2b", 0.9), 2))
shade(288, 0, 32, 32, rounded(32, 32, 11, lambda u, v: mix(gold_hi, hexc("d9962e"), (v / 32) ** 0.8)))
# A panel, 64 x 64, sliced with a 20-pixel border: dark glass with a gold rim.
shade(320, 0, 64, 64, rounded(64, 64, 18, lambda u, v: hexc("0b1630", 0.82), hexc("c98b2b"), 3))
# The screen's background, 20 x 128 with a 2-pixel margin of its edge colours, stretched:
# night blue, darker at the bottom.
shade(396, 0, 24, 132, lambda u, v: mix(hexc("1f3566"), hexc("070c1c"), min(1, max(0, (v - 2) / 128))), ss=1)
# White, 8 x 8, for lines and plain fills.
shade(424, 0, 8, 8, lambda u, v: (1, 1, 1, 1), ss=1)

raw = b"".join(b"\0" + bytes(b for (r, g, b_, a) in row for b in
                             (round(r * 255), round(g * 255), round(b_ * 255), round(a * 255)))
               for row in px)
def chunk(t, d):
    c = struct.pack(">I", len(d)) + t + d
    return c + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0)) + \
      chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
