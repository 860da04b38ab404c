#!/usr/bin/env python3
"""Generates the add-in's built-in pictures (resources/pictures/*.png) from Natural Earth data.

    make_pictures.py [--data DIR] [--out DIR]

DIR holds land-50m.json and countries-10m.json of the npm package world-atlas@2.0.2 (public-domain
Natural Earth 4.1.0 data). Fetch it outside the repository, never commit it:

    npm pack world-atlas@2.0.2 --pack-destination /tmp/geo
    tar xzf /tmp/geo/world-atlas-2.0.2.tgz -C /tmp/geo package/land-50m.json package/countries-10m.json
    python3 tools/geo/make_pictures.py --data /tmp/geo/package

Pictures (PNG, palette colour):
  130 world.png   2048 x 1024 plate carree, equator on row 511, prime meridian on column 1023
  133 nz.png      652 x 904 New Zealand, drawn through the built-in four-point calibration so that the
                  calibration places land on their own pixels
  148 star.png    20 x 20 red star
  137 banner.png  325 x 65 banner
  159 pin.png     80 x 80 blue pin
Only the Python standard library is used, so the output is the same on every machine.
"""

import argparse
import json
import math
import os
import struct
import zlib

SEA = (198, 226, 245)
LAND = (236, 228, 206)
COAST = (120, 140, 160)
WHITE = (255, 255, 255)


# ---- PNG writing ---------------------------------------------------------------------------------

def write_png(path, width, height, pixels, palette):
    """pixels: bytearray of palette indices, row-major."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = bytearray()
    for y in range(height):
        raw.append(0)
        raw += pixels[y * width:(y + 1) * width]
    plte = b"".join(bytes(c) for c in palette)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)) +
            chunk(b"PLTE", plte) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


class Raster:
    def __init__(self, width, height, fill=0):
        self.w = width
        self.h = height
        self.px = bytearray([fill]) * (width * height)

    def fill_rings(self, rings, colour):
        """Even-odd fill of closed rings (lists of (x, y) pixel-space floats), sampled at pixel centres."""
        edges = {}
        for ring in rings:
            n = len(ring)
            for i in range(n):
                x0, y0 = ring[i]
                x1, y1 = ring[(i + 1) % n]
                if y0 == y1:
                    continue
                if y0 > y1:
                    x0, y0, x1, y1 = x1, y1, x0, y0
                first = max(0, math.ceil(y0 - 0.5))
                last = min(self.h - 1, math.ceil(y1 - 0.5) - 1)
                if first > last:
                    continue
                slope = (x1 - x0) / (y1 - y0)
                edges.setdefault(first, []).append((last, x0 + (first + 0.5 - y0) * slope, slope))
        active = []
        for y in range(self.h):
            active = [e for e in active if e[0] >= y]
            for last, x, slope in edges.get(y, ()):
                active.append([last, x, slope])
            if not active:
                continue
            xs = sorted(e[1] for e in active)
            row = y * self.w
            for i in range(0, len(xs) - 1, 2):
                a = max(0, math.ceil(xs[i] - 0.5))
                b = min(self.w - 1, math.ceil(xs[i + 1] - 0.5) - 1)
                if a <= b:
                    self.px[row + a:row + b + 1] = bytes([colour]) * (b - a + 1)
            for e in active:
                e[1] += e[2]

    def line(self, x0, y0, x1, y1, colour):
        steps = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        for i in range(steps + 1):
            t = i / steps
            x = int(math.floor(x0 + (x1 - x0) * t))
            y = int(math.floor(y0 + (y1 - y0) * t))
            if 0 <= x < self.w and 0 <= y < self.h:
                self.px[y * self.w + x] = colour

    def outline_rings(self, rings, colour):
        for ring in rings:
            for i in range(len(ring)):
                (x0, y0), (x1, y1) = ring[i], ring[(i + 1) % len(ring)]
                if abs(x1 - x0) < self.w / 2:
                    self.line(x0, y0, x1, y1, colour)

    def disc(self, cx, cy, r, colour):
        for y in range(max(0, int(cy - r) - 1), min(self.h, int(cy + r) + 2)):
            for x in range(max(0, int(cx - r) - 1), min(self.w, int(cx + r) + 2)):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.px[y * self.w + x] = colour


# ---- TopoJSON ------------------------------------------------------------------------------------

def decode_arcs(topo):
    sx, sy = topo["transform"]["scale"]
    tx, ty = topo["transform"]["translate"]
    arcs = []
    for arc in topo["arcs"]:
        x = y = 0
        pts = []
        for dx, dy in arc:
            x += dx
            y += dy
            pts.append((x * sx + tx, y * sy + ty))
        arcs.append(pts)
    return arcs


def ring_points(arcs, ring):
    pts = []
    for index in ring:
        arc = arcs[index] if index >= 0 else list(reversed(arcs[~index]))
        pts.extend(arc if not pts else arc[1:])
    return pts


def polygons_of(geometry):
    if geometry["type"] == "Polygon":
        return [geometry["arcs"]]
    if geometry["type"] == "MultiPolygon":
        return geometry["arcs"]
    if geometry["type"] == "GeometryCollection":
        out = []
        for g in geometry["geometries"]:
            out.extend(polygons_of(g))
        return out
    return []


def unwrap(ring):
    """Longitudes made continuous, so a ring crossing +-180 does not jump across the picture."""
    out = [ring[0]]
    shift = 0.0
    for (lon0, _), (lon1, lat1) in zip(ring, ring[1:]):
        if lon1 - lon0 > 180:
            shift -= 360
        elif lon0 - lon1 > 180:
            shift += 360
        out.append((lon1 + shift, lat1))
    return out


# ---- Projections ---------------------------------------------------------------------------------

def world_xy(lon, lat):
    """The World projection of the map engine, without its truncation to whole pixels. Longitudes beyond
    +-180 (unwrapped rings) continue on a neighbouring copy of the picture."""
    if lon > 180:
        return world_xy(lon - 360, lat)[0] + 2048, world_xy(0, lat)[1]
    if lon < -180:
        return world_xy(lon + 360, lat)[0] - 2048, world_xy(0, lat)[1]
    x = 1023 + 1025 * lon / 180 if lon > 0 else 1023 - 1023 * (-lon) / 180
    y = 511 - 511 * lat / 90 if lat > 0 else 511 + 513 * (-lat) / 90
    return x, y


NZ_TABLE = [(128, 797, 168.33, 46.6), (523, 364, 177.09, 39.64), (328, 36, 173.04, 34.41),
            (356, 530, 173.68333, 42.417)]


def nz_xy(lon, lat):
    """A smooth map of New Zealand that passes exactly through the four calibration places: each axis is
    a least-squares line through the calibration entries plus a small correction that is exact at them."""
    return smooth(abs(lon), [(e[2], e[0]) for e in NZ_TABLE]), smooth(abs(lat), [(e[3], e[1]) for e in NZ_TABLE])


def smooth(value, pairs):
    """Least-squares line through the pairs plus a Gaussian-weighted correction exact at each pair."""
    n = len(pairs)
    mx = sum(p[0] for p in pairs) / n
    my = sum(p[1] for p in pairs) / n
    slope = sum((p[0] - mx) * (p[1] - my) for p in pairs) / sum((p[0] - mx) ** 2 for p in pairs)
    def line(v):
        return my + slope * (v - mx)
    residual = [p[1] - line(p[0]) for p in pairs]
    width = 1.5  # degrees
    kernel = [[math.exp(-((a[0] - b[0]) / width) ** 2) for b in pairs] for a in pairs]
    weights = solve(kernel, residual)
    return line(value) + sum(w * math.exp(-((value - p[0]) / width) ** 2) for w, p in zip(weights, pairs))


def solve(matrix, rhs):
    n = len(rhs)
    a = [row[:] + [rhs[i]] for i, row in enumerate(matrix)]
    for c in range(n):
        pivot = max(range(c, n), key=lambda r: abs(a[r][c]))
        a[c], a[pivot] = a[pivot], a[c]
        for r in range(n):
            if r != c:
                f = a[r][c] / a[c][c]
                a[r] = [x - f * y for x, y in zip(a[r], a[c])]
    return [a[i][n] / a[i][i] for i in range(n)]


# ---- Pictures ------------------------------------------------------------------------------------

def make_world(data, out):
    topo = json.load(open(os.path.join(data, "land-50m.json")))
    arcs = decode_arcs(topo)
    rings = []
    for polygon in polygons_of(topo["objects"]["land"]):
        for ring in polygon:
            pts = unwrap(ring_points(arcs, ring))
            for shift in (-360, 0, 360):
                rings.append([world_xy(lon + shift, lat) for lon, lat in pts])
    r = Raster(2048, 1024, 0)
    r.fill_rings(rings, 1)
    r.outline_rings(rings, 2)
    write_png(os.path.join(out, "world.png"), r.w, r.h, r.px, [SEA, LAND, COAST])


def make_nz(data, out):
    topo = json.load(open(os.path.join(data, "countries-10m.json")))
    arcs = decode_arcs(topo)
    nz = [g for g in topo["objects"]["countries"]["geometries"] if g.get("id") == "554"][0]
    rings = []
    for polygon in polygons_of(nz):
        for ring in polygon:
            pts = [(lon if lon > 0 else lon + 360, lat) for lon, lat in ring_points(arcs, ring)]
            if not any(165 <= lon <= 179.9 and -48 <= lat <= -33 for lon, lat in pts):
                continue  # the outlying islands lie off the picture
            rings.append([nz_xy(lon, lat) for lon, lat in pts])
    r = Raster(652, 904, 0)
    r.fill_rings(rings, 1)
    r.outline_rings(rings, 2)
    write_png(os.path.join(out, "nz.png"), r.w, r.h, r.px, [SEA, LAND, COAST])


def star_ring(cx, cy, outer, inner, points=5):
    ring = []
    for i in range(points * 2):
        radius = outer if i % 2 == 0 else inner
        angle = -math.pi / 2 + i * math.pi / points
        ring.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return ring


def make_star(out):
    r = Raster(20, 20, 0)
    r.fill_rings([star_ring(10, 10.6, 9.8, 4.0)], 1)
    write_png(os.path.join(out, "star.png"), 20, 20, r.px, [WHITE, (230, 0, 0)])


def make_pin(out):
    r = Raster(80, 80, 0)
    r.fill_rings([[(26, 40), (54, 40), (40, 78)]], 1)
    r.disc(40, 28, 22, 1)
    r.disc(40, 28, 8, 0)
    write_png(os.path.join(out, "pin.png"), 80, 80, r.px, [WHITE, (20, 80, 220)])


def make_banner(out):
    r = Raster(325, 65, 0)
    for y in range(65):
        shade = 1 + y * 6 // 65
        r.px[y * 325:(y + 1) * 325] = bytes([shade]) * 325
    # A small globe on the left and three bars standing for a chart.
    r.disc(33, 32, 22, 7)
    r.disc(33, 32, 18, 8)
    for i, height in enumerate((18, 30, 42)):
        x0 = 80 + i * 22
        r.fill_rings([[(x0, 55 - height), (x0 + 14, 55 - height), (x0 + 14, 55), (x0, 55)]], 7)
    r.fill_rings([[(160, 28), (310, 28), (310, 36), (160, 36)]], 7)
    palette = [(0, 0, 0)] + [(10 + 8 * i, 40 + 10 * i, 110 + 14 * i) for i in range(6)] + [WHITE, (90, 170, 90)]
    write_png(os.path.join(out, "banner.png"), 325, 65, r.px, palette)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--data", default="/tmp/geo/package")
    parser.add_argument("--out", default=os.path.join(here, "..", "..", "resources", "pictures"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    make_world(args.data, args.out)
    make_nz(args.data, args.out)
    make_star(args.out)
    make_pin(args.out)
    make_banner(args.out)


if __name__ == "__main__":
    main()
