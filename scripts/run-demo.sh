#!/usr/bin/env bash
# Sets up the machine, builds the player and runs it on the demo game.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARK_TESTS=OFF -DTESSARK_BENCH=OFF
cmake --build "$build" -j "$(nproc)"
if [ ! -x "$build/tessark" ]; then
  echo "The player program is not built yet: so far the project builds its libraries and tests only." >&2
  exit 1
fi
demo="$build/demo-game"
if [ -x "$build/tools/demogame/make-demo-game" ]; then
  "$build/tools/demogame/make-demo-game" "$demo"
fi
exec "$build/tessark" --game "$demo" TestPlay ShowTitle Window "$@"
