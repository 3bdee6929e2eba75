#!/usr/bin/env bash
# Dotfield in the browser against the browser's own floor and against
# Dotfield on the native sdl backend, in the same run: frames per second, CPU
# per second and CPU per frame of each, for SECONDS seconds after a warm-up.
# The browser is headless Chromium (every one of its processes counted, the
# page's script time beside it); the floor is a page that only puts a ready
# 800 x 400 RGBA frame on its canvas with putImageData each animation frame
# (bench/web_floor.html, one ImageData made once), in the same Chromium with
# the same flags. The native demo runs in a window under Xvfb with openbox,
# its presents counted by a preloaded shim (bench/present_count.c), the X
# server's CPU counted with the demo's. All are paced to 60 frames a second
# by what they run on, so the CPU figures are the comparison; the last lines
# give the page's CPU per frame over the floor's and over the native one's.
# bench/web_threads.mjs gives a page's CPU thread by thread, to see what of
# it is above the floor's.
#   scripts/bench_web.sh [SECONDS]   (default 10)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-10}
case "$seconds" in '' | *[!0-9]*)
  echo "usage: $0 [SECONDS]" >&2
  exit 2
  ;;
esac

scripts/web.sh build >/dev/null
scripts/deps.sh
. scripts/jobs.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs" --target dotfield dotfield_audio_probe >/dev/null
work=$(mktemp -d)
server="" xvfb="" wm="" demo=""
cleanup() {
  for pid in $demo $wm $xvfb $server; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# ---- The browser: the pages served on a free port.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web >/dev/null 2>&1 &
server=$!
for _ in $(seq 50); do
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null && break
  sleep 0.1
done
mkdir -p build-web/bench-floor
cp bench/web_floor.html build-web/bench-floor/index.html
# The two pages take turns, three times each, so that the load of the
# machine changing meanwhile falls on both alike.
both=$(node bench/web_frames.mjs "$seconds" 3 "http://127.0.0.1:$port/bench-floor/" \
  "http://127.0.0.1:$port/dotfield/")
floor=$(echo "$both" | sed -n 1p)
web=$(echo "$both" | sed -n 2p)

# ---- Native: the sdl backend in a window under Xvfb.
cc -O2 -shared -fPIC bench/present_count.c -o "$work/present_count.so" -ldl
. scripts/xserver.sh
start_xvfb "$work" || { echo "Xvfb did not start" >&2; exit 1; }
start_openbox "$work" || { echo "openbox did not start" >&2; exit 1; }
if [ -z "${SDL_AUDIODRIVER:-}" ] && ! build/app/dotfield_audio_probe >/dev/null 2>&1; then
  export SDL_AUDIODRIVER=dummy
fi
export ZORVO_PRESENT_COUNT=$work/presents
(cd build/app && exec env LD_PRELOAD="$work/present_count.so" ./dotfield) &
demo=$!
sleep 2  # the same warm-up as the page's
cpu_of() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
presents_of() { kill -USR1 "$demo"; sleep 0.1; cat "$ZORVO_PRESENT_COUNT"; }
ticks=$(getconf CLK_TCK)
both_cpu() { echo $(($(cpu_of "$demo") + $(cpu_of "$xvfb"))); }
c0=$(both_cpu); p0=$(presents_of); t0=$(date +%s.%N)
sleep "$seconds"
c1=$(both_cpu); p1=$(presents_of); t1=$(date +%s.%N)

python3 - "$web" "$floor" "$c0" "$c1" "$p0" "$p1" "$t0" "$t1" "$ticks" <<'PY'
import json, sys
web = json.loads(sys.argv[1])
floor = json.loads(sys.argv[2])
c0, c1, p0, p1, t0, t1, ticks = map(float, sys.argv[3:])
native = {"frames": p1 - p0, "seconds": t1 - t0, "cpu": (c1 - c0) / ticks}
print(f"Dotfield, {web['seconds']:.1f} s each (browser pages: three turns each, after a 2 s warm-up)")
print(f"{'':28}{'frames/s':>10}{'CPU %':>9}{'CPU ms/frame':>14}{'script ms/frame':>17}")
for name, r in (("browser (web, Chromium)", web), ("browser floor (putImageData)", floor),
                ("native (sdl + Xvfb)", native)):
    fps = r["frames"] / r["seconds"]
    cpu = 100 * r["cpu"] / r["seconds"]
    per = 1000 * r["cpu"] / r["frames"] if r["frames"] else float("nan")
    script = f"{1000 * r['script'] / r['frames']:.2f}" if "script" in r and r["frames"] else "-"
    print(f"{name:28}{fps:>10.1f}{cpu:>9.1f}{per:>14.2f}{script:>17}")
per_frame = lambda r: 1000 * r["cpu"] / r["frames"] if r["frames"] else float("nan")
w, f, n = per_frame(web), per_frame(floor), per_frame(native)
print(f"browser / browser floor CPU per frame: {w / f:.2f}")
print(f"browser / native CPU per frame: {w / n:.2f}")
PY
