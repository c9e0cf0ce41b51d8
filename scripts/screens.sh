#!/usr/bin/env bash
# Makes the README's pictures (docs/screens/*.png, 1024 x 768) by playing
# the road through the game with the test's own input feed: the title, the
# city view with its bars, the staff panel's hiring page, a furnished
# storey with guests, the end-of-month report and the report window.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh test_e2e kvdata
rm -rf build/demo-data
build/kvdata build content build/demo-data >/dev/null
mkdir -p docs/screens
out="$PWD/docs/screens"
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null KV_ROAD_SCREENS="$out" GTEST_REPEAT=1
build/test_e2e --gtest_filter='Road.AMonthFromTheTitle*'
for name in title city staff storey month-report report-window; do
  [ -s "$out/$name.png" ] || { echo "screens.sh: no $name.png" >&2; exit 1; }
done
echo "screens.sh: pictures in docs/screens/"
