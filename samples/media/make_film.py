#!/usr/bin/env python3
"""Makes the sample publication's short film: three seconds of a moving test
picture (colour bars, a turning background, a square crossing the picture)
with a tone, 320 x 240 at 25 pictures a second, MPEG-4 in an MP4 file.

  make_film.py [OUT]      default: ../book/film.mp4

When the ffmpeg program is installed, FFmpeg's own generators make it
(testsrc2 and sine). Otherwise the project's filmmaker tool, which writes
the same kind of film with libavformat, is used: from a build folder when it
has been built there, or built first in build/default.
"""
import glob
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SECONDS = 3
WIDTH, HEIGHT, FPS = 320, 240, 25


def with_ffmpeg(ffmpeg, out):
    subprocess.run([
        ffmpeg, "-hide_banner", "-loglevel", "error", "-y",
        "-f", "lavfi", "-i", f"testsrc2=size={WIDTH}x{HEIGHT}:rate={FPS}:duration={SECONDS}",
        "-f", "lavfi", "-i", f"sine=frequency=440:sample_rate=44100:duration={SECONDS}",
        "-c:v", "mpeg4", "-q:v", "5", "-pix_fmt", "yuv420p",
        "-c:a", "aac", "-b:a", "64k", "-ac", "1",
        "-shortest", out,
    ], check=True)


def find_filmmaker():
    found = os.environ.get("FILMMAKER")
    if found and os.access(found, os.X_OK):
        return found
    for path in sorted(glob.glob(os.path.join(ROOT, "build", "*", "tools", "filmmaker", "filmmaker"))):
        if os.access(path, os.X_OK):
            return path
    build = os.path.join(ROOT, "build", "default")
    subprocess.run(["cmake", "--preset", "default"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "--target", "filmmaker"], cwd=ROOT, check=True)
    return os.path.join(build, "tools", "filmmaker", "filmmaker")


def main():
    out = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "book", "film.mp4"))
    os.makedirs(os.path.dirname(out), exist_ok=True)
    ffmpeg = shutil.which("ffmpeg")
    if ffmpeg:
        with_ffmpeg(ffmpeg, out)
    else:
        subprocess.run([find_filmmaker(), out, str(SECONDS), str(WIDTH), str(HEIGHT), str(FPS)], check=True)
    print(f"make_film.py: wrote {os.path.relpath(out, ROOT)} ({os.path.getsize(out)} bytes)")


if __name__ == "__main__":
    main()
