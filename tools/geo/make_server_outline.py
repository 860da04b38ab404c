#!/usr/bin/env python3
"""Prints the New Zealand outline of the reference server's sample map (refserver/map_picture.cpp) from the
same Natural Earth data as the add-in's built-in pictures (see make_pictures.py for fetching it).

    make_server_outline.py [--data DIR] [--tolerance DEGREES]

Every ring of New Zealand (countries-10m.json, id 554) with a point inside the server's picture (166 to 179
East, 34 to 47.5 South) is simplified (Douglas-Peucker, default 0.02 degree: one pixel at 50 pixels per
degree) and printed as C++ rings of (longitude, latitude) points, rounded to 0.001 degree.
"""

import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_pictures import decode_arcs, polygons_of, ring_points  # noqa: E402


def simplify(points, tolerance):
    """Douglas-Peucker on an open run of points; the ends are kept."""
    if len(points) < 3:
        return points
    (x0, y0), (x1, y1) = points[0], points[-1]
    dx, dy = x1 - x0, y1 - y0
    length = (dx * dx + dy * dy) ** 0.5
    worst, index = -1.0, 0
    for i, (x, y) in enumerate(points[1:-1], 1):
        d = abs(dy * (x - x0) - dx * (y - y0)) / length if length else ((x - x0) ** 2 + (y - y0) ** 2) ** 0.5
        if d > worst:
            worst, index = d, i
    if worst <= tolerance:
        return [points[0], points[-1]]
    return simplify(points[:index + 1], tolerance)[:-1] + simplify(points[index:], tolerance)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--data", default="/tmp/geo/package")
    ap.add_argument("--tolerance", type=float, default=0.02)
    args = ap.parse_args()
    topo = json.load(open(os.path.join(args.data, "countries-10m.json")))
    arcs = decode_arcs(topo)
    nz = [g for g in topo["objects"]["countries"]["geometries"] if g.get("id") == "554"][0]
    rings = []
    for polygon in polygons_of(nz):
        for ring in polygon:
            pts = [(lon if lon > 0 else lon + 360, lat) for lon, lat in ring_points(arcs, ring)]
            if not any(166 <= lon <= 179 and -47.5 <= lat <= -34 for lon, lat in pts):
                continue
            if pts[0] == pts[-1]:
                pts = pts[:-1]
            # Split the closed ring in two runs so that both halves keep their shape.
            half = len(pts) // 2
            simple = simplify(pts[:half + 1], args.tolerance)[:-1] + simplify(pts[half:] + [pts[0]], args.tolerance)[:-1]
            if len(simple) >= 3:
                rings.append(simple)
    rings.sort(key=len, reverse=True)
    total = sum(len(r) for r in rings)
    print(f"// {len(rings)} rings, {total} points: Natural Earth 4.1.0 (world-atlas 2.0.2, countries-10m),")
    print(f"// simplified to {args.tolerance} degree by tools/geo/make_server_outline.py.")
    print(f"const double kCoast[] = {{")
    for ring in rings:
        line = "    "
        for lon, lat in ring:
            item = f"{lon:.3f},{lat:.3f},"
            if len(line) + len(item) > 118:
                print(line.rstrip())
                line = "    "
            line += item
        print(line.rstrip())
        print("    kEndOfRing, kEndOfRing,")
    print("};")


if __name__ == "__main__":
    main()
