#!/usr/bin/env bash
# The manual pages as the build writes them: man reads them without a warning, nothing of their
# template is left unfilled, and every option --help lists has its entry in the page's OPTIONS
# (so that the page and the program's table of options do not drift apart).
# Usage: man_pages.sh BIN_DIR MAN_DIR
set -o pipefail
failed=0
for program in mezzanine-cli mezzanine; do
    page="$2/$program.1"
    # As a terminal in the C locale reads it too, where groff has no glyph for what UTF-8 has.
    for locale in C C.UTF-8; do
        said=$(LC_ALL=$locale MANWIDTH=80 man --warnings -l "$page" 2>&1 > /dev/null)
        if [ -n "$said" ]; then
            echo "FAIL: man --warnings on $page in $locale: $said"
            failed=1
        fi
    done
    if grep -nE '@[A-Z_]+@' "$page"; then
        echo "FAIL: $page holds a marker its template left unfilled"
        failed=1
    fi
    # The tags of the OPTIONS section's entries: the line after each .TP.
    tags=$(awk '/^\.SH / { options = ($2 == "OPTIONS") } options && tag { print; tag = 0 } options && /^\.TP/ { tag = 1 }' "$page")
    options=$(QT_QPA_PLATFORM=offscreen "$1/$program" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
    [ -n "$options" ] || { echo "FAIL: $program --help lists no option"; failed=1; }
    for option in $options; do
        if ! grep -qF -- "$(printf '%s' "$option" | sed 's/-/\\-/g')" "$page"; then
            echo "FAIL: $option of $program --help is not in $page"
            failed=1
        fi
    done
    # Each option --help lists (in its first column) is an entry of OPTIONS.
    listed=$(QT_QPA_PLATFORM=offscreen "$1/$program" --help | grep -oE -- '^  (-[a-z?], )?--[a-z][a-z-]*' | grep -oE -- '--[a-z-]+')
    for option in $listed; do
        if ! grep -qE -- "(^| )$(printf '%s' "$option" | sed 's/-/\\\\-/g')( |\$)" <<< "$tags"; then
            echo "FAIL: $option of $program --help has no entry in the OPTIONS of $page"
            failed=1
        fi
    done
done
exit $failed
