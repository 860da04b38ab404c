#!/usr/bin/env python3
"""Runs the headless plot through the test host and checks the PNG it writes.

    headless_plot_check.py --xlhost PATH --addin PATH --work DIR [--wine]

A sheet of place texts is selected and BWLVT_PlotMap runs without a display: the map must be saved to
VTS_MAP_PNG as an interlaced 2000 x 1000 PNG of the World map with a "PNG Builder" text chunk and a time
chunk, and each decoded place must carry a red dot centred on its projected pixel. A not-decoded report,
when it comes, goes to the error stream with its caption.
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import zlib

SHEET = '''A1: "Tauranga"
A2: "176.1E,37.41S"
A3: "151.2E,33.87S"
A4: "0.1W,51.5N"
A5: "74W,40.7N"
A6: "Atlantis of the deep"
'''
# (latitude, longitude) of the points given as coordinates.
POINTS = [(-37.41, 176.1), (-33.87, 151.2), (51.5, -0.1), (40.7, -74.0)]


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, chunks = 8, []
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunks.append((kind, data[pos + 8:pos + 8 + length]))
        pos += 12 + length
    return chunks


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)


def unfilter(raw, width, height, bpp, offset):
    rows, stride = [], width * bpp
    prev = bytearray(stride)
    for _ in range(height):
        ftype, line = raw[offset], bytearray(raw[offset + 1:offset + 1 + stride])
        offset += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            line[i] = (line[i] + (0, a, b, (a + b) // 2, paeth(a, b, c))[ftype]) & 0xFF
        rows.append(line)
        prev = line
    return rows, offset


def decode_rgb(chunks):
    ihdr = dict(chunks)[b"IHDR"]
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", ihdr)
    assert depth == 8 and colour == 2, "expected 8-bit RGB"
    raw = zlib.decompress(b"".join(d for k, d in chunks if k == b"IDAT"))
    image = [bytearray(width * 3) for _ in range(height)]
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    if not interlace:
        passes = [(0, 0, 1, 1)]
    offset = 0
    for x0, y0, dx, dy in passes:
        pw, ph = (width - x0 + dx - 1) // dx, (height - y0 + dy - 1) // dy
        if pw <= 0 or ph <= 0:
            continue
        rows, offset = unfilter(raw, pw, ph, 3, offset)
        for j, row in enumerate(rows):
            y = y0 + j * dy
            for i in range(pw):
                x = x0 + i * dx
                image[y][x * 3:x * 3 + 3] = row[i * 3:i * 3 + 3]
    return width, height, interlace, image


def world_pixel(lat, lon):
    """The World projection of a 2048 x 1024 picture, then the fitted layout of the 2000 x 1000 export."""
    fy = 511 - 511 * lat / 90 if lat > 0 else 511 + 513 * (-lat) / 90
    fx = 1023 + 1025 * lon / 180 if lon > 0 else 1023 - 1023 * (-lon) / 180
    x, y = int(fx), int(fy)
    zoom = 940 * 100 / 1024  # the 1980 x 940 map area is filled in height
    return 60 + int(x * zoom / 100), 50 + int(y * zoom / 100)


def host_path(path, wine):
    return "Z:" + os.path.abspath(path).replace("/", "\\") if wine else path


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--xlhost", required=True)
    ap.add_argument("--addin", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--wine", action="store_true")
    args = ap.parse_args()
    args.xlhost, args.addin, args.work = (os.path.abspath(p) for p in (args.xlhost, args.addin, args.work))

    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(os.path.join(args.work, "appdata"))
    sheet = os.path.join(args.work, "plot.sheet")
    with open(sheet, "w") as f:
        f.write(SHEET)
    png = os.path.join(args.work, "map.png")
    env = dict(os.environ)
    # A fixed tIME, so that every build draws this plot to the same bytes (the 64-bit XLL's test compares them).
    env.update(VTS_MAP_PNG=host_path(png, args.wine), VELTRANA_NO_DISPLAY="1", SOURCE_DATE_EPOCH="1700000000",
               VELTRANA_REGISTRY=os.path.join(args.work, "registry"),
               APPDATA=host_path(os.path.join(args.work, "appdata"), args.wine))
    if args.wine:
        env.setdefault("WINEDEBUG", "-all")
        env.pop("DISPLAY", None)
    command = (["wine"] if args.wine else []) + [args.xlhost, "--addin", host_path(args.addin, args.wine), "sheet",
                                                 host_path(sheet, args.wine), "--select", "A1:A6", "--command",
                                                 "BWLVT_PlotMap"]
    run = subprocess.run(command, env=env, capture_output=True, text=True, timeout=300, cwd=args.work)
    failures = []
    if run.returncode != 0:
        failures.append(f"host exit status {run.returncode}: {run.stderr.strip()}")
    # The report names the places that failed within the short wait before it; a slow first look-up (the
    # gazetteer being read) may still be running then, so the report is checked only when it appears.
    report = "[VTSExcel] The following places could not be decoded and have not been plotted:"
    if report in run.stderr and "Atlantis of the deep" not in run.stderr:
        failures.append("not-decoded report without the failed place: " + run.stderr.strip())
    if not os.path.exists(png):
        failures.append("no PNG written")
    else:
        chunks = read_png(png)
        texts = [d for k, d in chunks if k == b"tEXt"]
        if len(texts) != 1 or texts[0].split(b"\0", 1)[1] != b"PNG Builder":
            failures.append(f"text chunks: {texts}")
        if not any(k == b"tIME" for k, _ in chunks):
            failures.append("no time chunk")
        width, height, interlace, image = decode_rgb(chunks)
        if (width, height, interlace) != (2000, 1000, 1):
            failures.append(f"image {width}x{height} interlace {interlace}")
        else:
            for lat, lon in POINTS:
                x, y = world_pixel(lat, lon)
                pixel = tuple(image[y][x * 3:x * 3 + 3])
                if pixel != (255, 0, 0):
                    failures.append(f"point {lat},{lon} at pixel {x},{y} is {pixel}, not red")
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print("headless plot: PNG checked")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
