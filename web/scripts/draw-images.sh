#!/usr/bin/env bash
# Redraws the site's images from assets-src/*.svg. Run by hand after changing the artwork;
# the results are committed so a build needs neither Chromium nor ImageMagick for them.
set -euo pipefail
cd "$(dirname "$0")/.."
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
shot() { # svg width height out.png
  # Rendered inside a larger window, then cut out: headless windows have a minimum height.
  printf '<body style="margin:0;background:transparent"><img src="file://%s" width="%s" height="%s">' \
    "$PWD/$1" "$2" "$3" > "$tmp/page.html"
  chromium --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$tmp/profile" --hide-scrollbars \
    --default-background-color=00000000 --window-size="$(($2 + 100)),$(($3 + 400))" --screenshot="$tmp/shot.png" \
    "file://$tmp/page.html" >/dev/null 2>&1
  /usr/bin/convert "$tmp/shot.png" -crop "$2x$3+0+0" +repage "$4"
}
shot assets-src/logo.svg 512 512 "$tmp/logo.png"
shot assets-src/wordmark.svg 480 128 "$tmp/wordmark.png"
shot assets-src/og.svg 1200 630 "$tmp/og.png"
im=/usr/bin/convert
$im "$tmp/logo.png" -resize 180x180 public/apple-touch-icon.png
$im "$tmp/logo.png" -resize 512x512 public/large-logo.png
$im "$tmp/logo.png" -resize 96x96 public/nav-logo.png
$im "$tmp/wordmark.png" -resize 240x64 public/navbar-logo.png
$im "$tmp/og.png" -background white -flatten -quality 85 public/og.jpg
$im "$tmp/logo.png" -define icon:auto-resize=64,48,32,16 public/favicon.ico
cp assets-src/logo.svg public/icon.svg
cp assets-src/wordmark.svg public/wordmark.svg
