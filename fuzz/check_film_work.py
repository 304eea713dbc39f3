#!/usr/bin/env python3
"""Checks the film decoder fuzz target's bound on the work of one input.

Usage: check_film_work.py FUZZ_TARGET FILMMAKER

Writes films with the filmmaker tool, runs the target once on each and reads
the work it reports: a film of large pictures stops after the pictures that
fill the bound on source pixels (so one input stays fast in any tree), and a
small film is decoded as before, up to the picture count.
"""

import os
import re
import subprocess
import sys
import tempfile

MAX_SOURCE_PIXELS = 64 * 1024 * 1024   # gfx::Image::kMaxPixels
MAX_PICTURES = 24


def work(target, film):
    env = dict(os.environ, BOOKLOOM_FUZZ_FILM_WORK="1")
    run = subprocess.run([target, "-runs=1", film], env=env, capture_output=True, text=True)
    found = re.findall(r"film input: (\d+) pictures, (\d+) source pixels", run.stderr)
    if run.returncode != 0 or not found:
        sys.exit("%s on %s: exit %d\n%s" % (target, film, run.returncode, run.stderr[-2000:]))
    pictures, pixels = found[-1]
    return int(pictures), int(pixels)


def main():
    target, filmmaker = sys.argv[1], sys.argv[2]
    failures = 0
    # (width, height, seconds, fps, pictures expected)
    cases = [
        (4096, 2048, 1.2, 10, MAX_SOURCE_PIXELS // (4096 * 2048)),   # 12 pictures: stops at the pixel bound
        (2048, 2048, 2, 10, MAX_SOURCE_PIXELS // (2048 * 2048)),     # 20 pictures: stops there too
        (64, 48, 3, 10, MAX_PICTURES + 4),                            # 24, then 4 more after the seek
    ]
    with tempfile.TemporaryDirectory() as folder:
        for width, height, seconds, fps, expected in cases:
            film = os.path.join(folder, "film-%dx%d.mp4" % (width, height))
            subprocess.run([filmmaker, film, str(seconds), str(width), str(height), str(fps), "--silent"],
                           check=True, capture_output=True)
            pictures, pixels = work(target, film)
            ok = pictures == expected and pixels == pictures * width * height
            print("%dx%d: %d pictures, %d source pixels (expected %d pictures)%s"
                  % (width, height, pictures, pixels, expected, "" if ok else "  FAILED"))
            failures += 0 if ok else 1
    print("%d passed, %d failed" % (len(cases) - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
