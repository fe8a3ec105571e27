#!/usr/bin/env bash
# Writes the README's screenshots into docs/screenshots/ from the window tests, which drive
# the real window in demo mode under the offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/build.sh >/dev/null
mkdir -p docs/screenshots
# The 1x set, then the same windows on a screen of twice the density (<name>@2x.png).
for scale in 1 2; do
  CALIBRIX_SCREENSHOT_DIR="$PWD/docs/screenshots" QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR="$scale" \
    build/bin/calibrix_ui_tests --gtest_filter='MainWindowTest.*:HistoryListTest.*:CustomScreens*:MlMountScreens*:*LimiterAf*:*TranslationFit*/de_DE:*TranslationFit*/ja_JP' >/dev/null
done
ls docs/screenshots
