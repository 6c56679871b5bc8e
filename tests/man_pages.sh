#!/usr/bin/env bash
# The manual pages: man reads them without a warning, and every option --help lists is in the
# program's page (so that the two do not drift apart).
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
    options=$(QT_QPA_PLATFORM=offscreen "$1/$program" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
    [ -n "$options" ] || { echo "FAIL: $program --help lists no option"; failed=1; }
    for option in $options; do
        if ! grep -qF -- "$(printf '%s' "$option" | sed 's/-/\\-/g')" "$page"; then
            echo "FAIL: $option of $program --help is not in $page"
            failed=1
        fi
    done
done
exit $failed
