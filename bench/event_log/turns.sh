#!/bin/sh
# Size of the host's event log after N page turns of the sample book (slider
# turner): swipes back and forth over its first five pages, headless on the
# virtual clock, so the go-back history grows by one entry a turn. Prints the
# whole log's size and that of its page lines.
# Usage: bench/event_log/turns.sh [BUILD_DIR] [N]   (default build/default, 1000)
set -eu
build=${1:-build/default}
n=${2:-1000}
host="$build/host/bookloom-host"
resources="$build/resources"
[ -x "$host" ] || { echo "no host program at $host (build target bookloom-host and sample_book)" >&2; exit 2; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
{
  echo "wait 4"
  i=0
  while [ "$i" -lt "$n" ]; do
    if [ $(( (i / 4) % 2 )) -eq 0 ]; then echo "swipe left"; else echo "swipe right"; fi
    echo "wait 1.2"
    i=$((i + 1))
  done
} > "$dir/turns.script"
mkdir -p "$dir/home" "$dir/shots"
BOOKLOOM_HOME="$dir/home" SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen "$host" --headless \
  --resources "$resources" --book "$resources/book" --script "$dir/turns.script" --shots "$dir/shots" \
  --log "$dir/run.log" >/dev/null 2>&1
echo "turns=$n page_lines=$(grep -c ' page ' "$dir/run.log") log_bytes=$(wc -c < "$dir/run.log")" \
  "page_line_bytes=$(grep ' page ' "$dir/run.log" | wc -c)"
