#!/usr/bin/env python3
"""Plots through xlhost against the reference server.

    maps_host_test.py --xlhost PATH --addin PATH --server PATH [--wine]

The headless plot (VELTRANA_NO_DISPLAY, the PNG saved to VTS_MAP_PNG) of a sheet with an airport code the
add-in does not know itself: with the reference server as the default server, the decoding worker asks it
and the airport is drawn on the World map; without a server it is not. The server's own New Zealand picture
follows the coast. Exits 77 (skipped) when the server is not built.
"""
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "maps"))
from host_support import DEFAULT_SETTINGS, USER_KEY, Checks, Host, SKIPPED, Server, host_options  # noqa: E402
from headless_plot_check import decode_rgb, read_png, world_pixel  # noqa: E402

import subprocess  # noqa: E402
import urllib.request  # noqa: E402

SHEET = '''A1: "iata:akl"
A2: "0.1W,51.5N"
'''
AUCKLAND_AIRPORT = (-37.01, 174.48)  # the position of the server's airport number 2
LONDON = (51.5, -0.1)
REPORT = "The following places could not be decoded and have not been plotted:"


def plot(host, settings, work):
    """Runs BWLVT_PlotMap on SHEET (A1:A2) headless; returns (status, stderr, RGB rows or None)."""
    sheet = os.path.join(work, "plot.sheet")
    with open(sheet, "w") as f:
        f.write(SHEET)
    png = os.path.join(work, "map.png")
    env = dict(os.environ, VELTRANA_NO_DISPLAY="1", VTS_MAP_PNG=host.path(png),
               VELTRANA_REGISTRY=os.path.join(work, "registry"), APPDATA=host.path(os.path.join(work, "appdata")))
    os.makedirs(os.path.join(work, "appdata"), exist_ok=True)
    if host.wine:
        env.setdefault("WINEDEBUG", "-all")
        env["LC_ALL"] = "C.UTF-8"
        env.pop("DISPLAY", None)
    command = (["wine"] if host.wine else []) + [host.xlhost, "--addin", host.addin]
    for name, value in {**DEFAULT_SETTINGS, **settings}.items():
        command += ["--reg", f"{USER_KEY}{name}={value}"]
    command += ["sheet", host.path(sheet), "--select", "A1:A2", "--command", "BWLVT_PlotMap"]
    done = subprocess.run(command, cwd=work, env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
    err = done.stderr.decode("utf-8", "replace")
    if not os.path.exists(png):
        return done.returncode, err, None
    _, _, _, image = decode_rgb(read_png(png))
    return done.returncode, err, image


def red_at(image, lat, lon):
    x, y = world_pixel(lat, lon)
    return tuple(image[y][x * 3:x * 3 + 3]) == (255, 0, 0)


# The server's sample map (650 x 675, 50 pixels per degree from 166 E, 34 S): places the coast puts on land
# or at sea.
LAND, SEA = (0xC8, 0xDC, 0xA8), (0xA8, 0xCC, 0xE8)
COAST_CHECKS = [("Great Barrier Island", 175.4, -36.2, LAND), ("Banks Peninsula", 172.95, -43.72, LAND),
                ("Hawke Bay", 177.2, -39.3, SEA), ("Stewart Island", 167.95, -46.95, LAND),
                ("the Tasman Sea", 170.0, -40.0, SEA)]


def picture_problems(server):
    try:
        with urllib.request.urlopen(f"http://{server.address}/maps/nz.png", timeout=30) as answer:
            data = answer.read()
    except OSError as e:
        return [f"picture not served: {e}"]
    with tempfile.NamedTemporaryFile(suffix=".png") as f:
        f.write(data)
        f.flush()
        width, height, _, image = decode_rgb(read_png(f.name))
    if (width, height) != (650, 675):
        return [f"picture {width} x {height}"]
    problems = []
    for name, lon, lat, colour in COAST_CHECKS:
        x, y = int((lon - 166) * 50 + 0.5), int((-34 - lat) * 50 + 0.5)
        pixel = tuple(image[y][x * 3:x * 3 + 3])
        if pixel != colour:
            problems.append(f"{name} at pixel {x},{y} is {pixel}, not {'land' if colour == LAND else 'sea'}")
    return problems


def main():
    options = host_options()
    if options is None:
        return SKIPPED
    host = Host(options.xlhost, options.addin, options.wine)
    server = Server(options.server)
    checks = Checks()
    try:
        for name, settings, drawn in (("an airport code from the plot reaches the server", {"Server": server.address},
                                       True),
                                      ("without a server the airport code is not drawn", {}, False)):
            with tempfile.TemporaryDirectory(prefix="maps-host-test-") as work:
                status, err, image = plot(host, settings, work)
                problems = [] if status == 0 else [f"xlhost exit status {status}: {err.strip()}"]
                if image is None:
                    problems.append("no PNG written")
                else:
                    if not red_at(image, *LONDON):
                        problems.append("the point given as coordinates is not drawn")
                    if red_at(image, *AUCKLAND_AIRPORT) != drawn:
                        problems.append(f"Auckland Airport {'not ' if drawn else ''}drawn")
                if drawn and REPORT in err:
                    problems.append("reported as not decoded: " + err.strip())
                checks.report(name, problems, "")
        checks.report("the server's New Zealand picture follows the coast", picture_problems(server), "")
    finally:
        server.stop()
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
