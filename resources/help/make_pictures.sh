#!/usr/bin/env bash
# Remakes the pictures of the windows that the help page shows (resources/help/pictures/*.png) from the
# program as it is built now: the program runs headless on a scratch folder and its windows are drawn.
# Run it after the windows change, then rebuild (the build packs the help page anew) and commit them:
#   resources/help/make_pictures.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --build build --target corvanta-help-pictures
QT_QPA_PLATFORM=offscreen build/bin/corvanta-help-pictures resources/help/pictures
