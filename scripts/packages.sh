# Debian packages the suite needs, and a function that installs the missing ones.
# Sourced by the scripts in this folder.

# The PDF rendering of listings: libharfbuzz-dev reads and subsets the font, libdeflate-dev
# compresses the PDF's streams, libpaper-dev names the system's paper, libfontconfig-dev
# finds the fonts, libcairo2-dev draws the test images; fonts-dejavu-core is the font at
# run time (its bold and oblique faces for highlighted listings). libutf8proc-dev gives
# the characters' columns and capitals. libkf5syntaxhighlighting-dev (with Qt 5's
# development files) holds the syntax definitions of highlighted listings.
BUILD_PACKAGES="cmake ninja-build g++ pkg-config libgtest-dev libsdl2-dev libpng-dev libcups2-dev libcairo2-dev libharfbuzz-dev libdeflate-dev libpaper-dev libfontconfig-dev libutf8proc-dev fonts-dejavu-core libkf5syntaxhighlighting-dev"
# The spooler test runs a private print server; the window test a virtual X server,
# whose windows it reads through libx11-dev;
# mandoc checks the manual pages; the PDF tests read the rendering back with poppler-utils
# and check it with qpdf, draw it with mupdf-tools and ghostscript too, and draw the
# characters that DejaVu Sans Mono lacks from fonts-noto-mono, fonts-noto-core (Hebrew
# and the other scripts), fonts-noto-cjk and fonts-symbola (emoji and symbols);
# clang-format checks the sources, which git names.
TEST_PACKAGES="cups cups-client python3 xvfb xdotool libx11-dev valgrind mandoc poppler-utils qpdf mupdf-tools ghostscript fonts-noto-mono fonts-noto-core fonts-noto-cjk fonts-symbola clang-format git"
# The benchmark times whole processes and runs the listers people use instead.
BENCH_PACKAGES="hyperfine enscript a2ps ghostscript time gcc python3"
# The fuzz build: clang and its libFuzzer and sanitizer runtimes.
FUZZ_PACKAGES="clang-14 libclang-rt-14-dev"

ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "installing Debian packages: ${missing[*]}" >&2
    local run=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            run=(sudo)
        else
            echo "missing packages (${missing[*]}): run this script as root" >&2
            return 1
        fi
    fi
    "${run[@]}" apt-get update -qq
    "${run[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
}
