#!/usr/bin/env bash
# Checks of the Debian package, run by CTest; `build` makes the package the others check:
#   package.sh build BUILD OUT          cpack of BUILD into OUT: one zefrin_*.deb
#   package.sh contents OUT VERSION     its files (dpkg-deb -c) and control fields
#   package.sh lintian OUT              lintian finds no error (warnings are shown)
#   package.sh run OUT VERSION          the programs unpacked by dpkg -x run and open a file
set -euo pipefail

check="${1:?usage: package.sh CHECK ...}"
shift
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# The one package in OUT.
package_in() {
    local found=("$1"/zefrin_*.deb)
    if [[ ${#found[@]} -ne 1 || ! -f "${found[0]}" ]]; then
        echo "expected one zefrin_*.deb in $1, found: ${found[*]}" >&2
        exit 1
    fi
    echo "${found[0]}"
}

build() {
    local build="$1" out="$2"
    rm -rf "$out"
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out"
    package_in "$out" >/dev/null
}

contents() {
    local deb version="$2"
    deb="$(package_in "$1")"
    local listing
    listing="$(dpkg-deb -c "$deb")"
    echo "$listing"
    local file
    for file in usr/bin/zefrin usr/bin/zefrin-cli \
        "usr/share/applications/$id.desktop" "usr/share/metainfo/$id.metainfo.xml" \
        "usr/share/icons/hicolor/scalable/apps/$id.svg" \
        "usr/share/icons/hicolor/16x16/apps/$id.png" "usr/share/icons/hicolor/256x256/apps/$id.png" \
        usr/share/man/man1/zefrin.1.gz usr/share/man/man1/zefrin-cli.1.gz \
        usr/share/bash-completion/completions/zefrin-cli \
        usr/share/doc/zefrin/copyright usr/share/doc/zefrin/changelog.gz; do
        grep -q " \./$file\$" <<<"$listing" || fail "not in the package: /$file"
    done
    # Owned by root, and nothing outside /usr.
    local stray
    stray="$(grep -v '^[-dl][rwx-]\{9\} root/root ' <<<"$listing" || true)"
    [[ -z "$stray" ]] || fail "not owned by root: $stray"
    stray="$(grep -v ' \./usr/' <<<"$listing" || true)"
    [[ -z "$stray" ]] || fail "outside /usr: $stray"

    expect_equal Package zefrin "$(dpkg-deb -f "$deb" Package)"
    expect_equal Version "$version" "$(dpkg-deb -f "$deb" Version)"
    expect_equal Section sound "$(dpkg-deb -f "$deb" Section)"
    # The dependencies come from dpkg-shlibdeps: the libraries the programs link.
    local depends
    depends="$(dpkg-deb -f "$deb" Depends)"
    echo "Depends: $depends"
    local library
    for library in libc6 libmpg123-0 libqt6core6 libqt6gui6 libqt6widgets6; do
        grep -q "\b$library (>= " <<<"$depends" || fail "Depends lacks $library: $depends"
    done
}

run_lintian() {
    local deb
    deb="$(package_in "$1")"
    local report status=0
    report="$(lintian --fail-on error --display-info --tag-display-limit 0 "$deb" 2>&1)" || status=$?
    echo "$report"
    grep -q '^E: ' <<<"$report" && fail "lintian reports errors"
    expect_equal "lintian's exit code" 0 "$status"
}

run() {
    local deb version="$2"
    deb="$(package_in "$1")"
    local work
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' RETURN
    dpkg -x "$deb" "$work/unpacked"
    mkdir -p "$work/home"
    make_mp3 "$work/a.mp3"
    expect_equal "zefrin-cli --version" "zefrin-cli $version" "$("$work/unpacked/usr/bin/zefrin-cli" --version)"
    expect_equal "zefrin --version" "zefrin $version" "$("$work/unpacked/usr/bin/zefrin" --version)"
    local info
    info="$(cd "$work" && HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
        "$work/unpacked/usr/bin/zefrin-cli" info a.mp3)" || fail "zefrin-cli info failed"
    grep -q '^Type: *MPEG 1 layer III 44100Hz' <<<"$info" || fail "info of the fixture: $info"
}

case "$check" in
build) build "$@" ;;
contents) contents "$@" ;;
lintian) run_lintian "$@" ;;
run) run "$@" ;;
*)
    echo "unknown check $check" >&2
    exit 2
    ;;
esac
finish
