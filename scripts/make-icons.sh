#!/usr/bin/env bash
# Draws the program's icon at each size of the desktop's icon theme from its
# drawing, packaging/linux/icons/solvanta-editor.svg, into
# packaging/linux/icons/NxN/solvanta-editor.png. Run it after changing the
# drawing and commit the images; the build only copies them. Needs
# rsvg-convert (Debian librsvg2-bin).
set -euo pipefail
icons="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/packaging/linux/icons"
for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "$icons/${size}x${size}"
    rsvg-convert -w "$size" -h "$size" "$icons/solvanta-editor.svg" \
        -o "$icons/${size}x${size}/solvanta-editor.png"
done
