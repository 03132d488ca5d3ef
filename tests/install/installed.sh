#!/usr/bin/env bash
# Checks of the program as `cmake --install` lays it out, run by CTest:
#   installed.sh tree BUILD ROOT SOURCE VERSION   installs BUILD into ROOT (DESTDIR, prefix
#                                                 /usr/local), checks the files and runs the
#                                                 installed programs
#   installed.sh desktopentry|appstream|manpages|completion ROOT SOURCE VERSION
#                                                 checks of the tree `tree` made
set -euo pipefail

check="${1:?usage: installed.sh CHECK ...}"
shift
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# What a tree holds, with sizes and times: equal listings mean nothing was written there.
snapshot() {
    (cd "$1" && find . -printf '%p %y %s %T@\n' | sort)
}

tree() {
    local build="$1" root="$2" source="$3" version="$4"
    local prefix="$root/usr/local"
    rm -rf "$root"
    DESTDIR="$root" cmake --install "$build" --prefix /usr/local >/dev/null

    echo "Installed:"
    (cd "$root" && find . -type f | sort | sed 's|^\./|  /|')

    local expected=(
        bin/zefrin bin/zefrin-cli
        "share/applications/$id.desktop"
        "share/metainfo/$id.metainfo.xml"
        "share/icons/hicolor/scalable/apps/$id.svg"
        share/man/man1/zefrin.1.gz share/man/man1/zefrin-cli.1.gz
        share/bash-completion/completions/zefrin-cli
        share/doc/zefrin/copyright share/doc/zefrin/changelog.gz
    )
    local size
    for size in 16 22 24 32 48 64 128 256; do
        expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
    done
    # Whatever language files the source holds, and no others.
    local language
    for language in "$source"/translations/*.ini; do
        [[ -e "$language" ]] && expected+=("share/zefrin/translations/$(basename "$language")")
    done
    local file
    for file in "${expected[@]}"; do
        [[ -f "$prefix/$file" ]] || fail "missing: $file"
    done
    local installed
    installed="$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)"
    local unexpected
    unexpected="$(comm -13 <(printf '%s\n' "${expected[@]}" | sort) <(echo "$installed"))"
    [[ -z "$unexpected" ]] || fail "installed but not expected: $unexpected"
    [[ -x "$prefix/bin/zefrin" && -x "$prefix/bin/zefrin-cli" ]] || fail "programs not executable"

    # Each PNG is the size its folder names.
    for size in 16 22 24 32 48 64 128 256; do
        local png="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
        [[ -f "$png" ]] || continue
        expect_equal "size of $(basename "$(dirname "$(dirname "$png")")")" "${size} x ${size}" \
            "$(file -b "$png" | sed -n 's/^PNG image data, \([0-9]*\) x \([0-9]*\),.*/\1 x \2/p')"
    done

    # The installed programs run from anywhere, tell the version of the build, and open a file
    # without writing into the tree they were installed to.
    local work
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' RETURN
    mkdir -p "$work/home"
    make_mp3 "$work/silence.mp3"
    local before
    before="$(snapshot "$root")"
    expect_equal "zefrin-cli --version" "zefrin-cli $version" \
        "$(cd "$work" && "$prefix/bin/zefrin-cli" --version)"
    expect_equal "zefrin --version" "zefrin $version" \
        "$(cd "$work" && "$prefix/bin/zefrin" --version)"
    local info status=0
    info="$(cd "$work" && env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$work/home" \
        "$prefix/bin/zefrin-cli" info --user-settings silence.mp3)" || status=$?
    expect_equal "exit code of zefrin-cli info" 0 "$status"
    grep -q '^Type: *MPEG 1 layer III 44100Hz' <<<"$info" || fail "info of the fixture: $info"
    expect_equal "the install tree after running the programs" "$before" "$(snapshot "$root")"
}

desktop_entry() {
    local root="$1"
    local entry="$root/usr/local/share/applications/$id.desktop"
    desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
    local key value
    while IFS='=' read -r key value; do
        expect_equal "$key" "$value" "$(sed -n "s/^$key=//p" "$entry")"
    done <<'KEYS'
Name=Zefrin
GenericName=MP3 Editor
Exec=zefrin %f
Icon=io.github.zefrin_project.Zefrin
Categories=AudioVideo;Audio;AudioVideoEditing;
MimeType=audio/mpeg;audio/x-wav;audio/x-mp2;
KEYS
    grep -q '^Comment=.' "$entry" || fail "no Comment"
    grep -q '^Keywords=.' "$entry" || fail "no Keywords"
}

appstream() {
    local root="$1" version="$3"
    local metainfo="$root/usr/local/share/metainfo/$id.metainfo.xml"
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $metainfo"
    # The newest release is the version of the build, the entry it launches is installed.
    expect_equal "newest release" "$version" \
        "$(grep -o -m 1 '<release version="[^"]*"' "$metainfo" | sed 's/.*="\(.*\)"/\1/')"
    expect_equal "launchable" "$id.desktop" \
        "$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")"
    grep -q '<image>https://raw.githubusercontent.com/zefrin-project/zefrin/main/docs/screenshot.png</image>' \
        "$metainfo" || fail "no screenshot"
    local changelog
    changelog="$(zcat "$root/usr/local/share/doc/zefrin/changelog.gz" | head -n 1)"
    expect_equal "newest changelog entry" "zefrin ($version) unstable; urgency=medium" "$changelog"
}

# The page as plain text, one paragraph a line as far as possible.
render() {
    zcat "$1" | groff -man -Tascii -P-cbou -rLL=250n 2>/dev/null
}

man_pages() {
    local root="$1"
    local pages="$root/usr/local/share/man/man1" page warnings
    for page in zefrin.1.gz zefrin-cli.1.gz; do
        warnings="$(zcat "$pages/$page" | groff -ww -z -man 2>&1)"
        expect_equal "groff -ww warnings of $page" "" "$warnings"
        warnings="$(MANWIDTH=80 man --warnings -l "$pages/$page" 2>&1 >/dev/null)"
        expect_equal "man -l warnings of $page" "" "$warnings"
        local text section
        text="$(render "$pages/$page")"
        for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES "SEE ALSO"; do
            grep -q "^$section\$" <<<"$text" || fail "$page has no section $section"
        done
    done

    # Every command and option that zefrin-cli's help shows is in its page.
    local cli="$root/usr/local/bin/zefrin-cli" text command option
    text="$(render "$pages/zefrin-cli.1.gz")"
    local commands
    commands="$("$cli" --help | sed -n '/^Commands:/,/^$/s/^  \([a-z]\+\) .*/\1/p')"
    [[ -n "$commands" ]] || fail "no commands in zefrin-cli --help"
    for command in $commands; do
        grep -q "^   $command \[options\]" <<<"$text" || fail "zefrin-cli.1: no command $command"
        for option in $("$cli" "$command" --help | sed -n 's/^  \(-[-a-z0-9]*\).*/\1/p'); do
            grep -q -E -- "(^|[^-a-z0-9])$option([^-a-z0-9]|\$)" <<<"$text" ||
                fail "zefrin-cli.1: no $option ($command)"
        done
    done
    grep -q -- "--version" <<<"$text" || fail "zefrin-cli.1: no --version"
    local code
    for code in 0 1 2; do
        sed -n '/^EXIT STATUS$/,/^[A-Z]/p' <<<"$text" | grep -q "^       $code\b" ||
            fail "zefrin-cli.1: exit code $code"
    done
    text="$(render "$pages/zefrin.1.gz")"
    for option in --help --version; do
        grep -q -- "$option" <<<"$text" || fail "zefrin.1: no $option"
    done
}

completion() {
    local root="$1"
    local script="$root/usr/local/share/bash-completion/completions/zefrin-cli"
    local work
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' RETURN
    touch "$work/song.mp3" "$work/songs.txt"

    # What the completion offers for a command line whose last word is being typed, sorted.
    offers() {
        bash --norc --noprofile -c '
            source "$1"
            shift
            COMP_WORDS=("$@")
            COMP_CWORD=$(($# - 1))
            _zefrin_cli
            printf "%s\n" "${COMPREPLY[@]}" | sort | paste -s -d " "
        ' completion "$script" "$@"
    }
    expect_equal "zefrin-cli " "analyse check cue help info save split" "$(offers zefrin-cli "")"
    expect_equal "zefrin-cli check --s" "--set --settings --strict" "$(offers zefrin-cli check --s)"
    expect_equal "zefrin-cli s" "save split" "$(offers zefrin-cli s)"
    expect_equal "zefrin-cli --" "--help --jobs --json --quiet --set --settings --user-settings --version" \
        "$(offers zefrin-cli --)"
    expect_equal "zefrin-cli -q --jobs 2 s" "save split" "$(offers zefrin-cli -q --jobs 2 s)"
    expect_equal "zefrin-cli help s" "save split" "$(offers zefrin-cli help s)"
    expect_equal "zefrin-cli info --j" "--jobs --json" "$(offers zefrin-cli info --j)"
    expect_equal "zefrin-cli -q analyze --aut" "--auto-trim" "$(offers zefrin-cli -q analyze --aut)"
    expect_equal "zefrin-cli --jobs " "" "$(offers zefrin-cli --jobs "")"
    expect_equal "zefrin-cli split --s" "--seamless --set --settings --sync" \
        "$(offers zefrin-cli split --s)"
    expect_equal "zefrin-cli cue --" "--cd-frames --dry-run --force --help --json --quiet --set --settings --sync --user-settings" \
        "$(offers zefrin-cli cue --)"
    expect_equal "zefrin-cli info --set CheckBoxClean" "CheckBoxCleanup=" \
        "$(offers zefrin-cli info --set CheckBoxClean)"
    expect_equal "zefrin-cli info --set=EditID3A" "EditID3Album= EditID3Artist=" \
        "$(offers zefrin-cli info --set = EditID3A)"
    expect_equal "zefrin-cli info --set CheckBoxCleanup=" "" \
        "$(offers zefrin-cli info --set CheckBoxCleanup = "")"
    expect_equal "zefrin-cli info --jobs " "" "$(offers zefrin-cli info --jobs "")"
    expect_equal "zefrin-cli info DIR/song" "$work/song.mp3 $work/songs.txt" \
        "$(offers zefrin-cli info "$work/song")"
    expect_equal "zefrin-cli save -o DIR/song." "$work/song.mp3" \
        "$(offers zefrin-cli save -o "$work/song.")"
    # Every setting, the last row of the table included.
    local settings
    settings="$(offers zefrin-cli info --set "" | wc -w)"
    ((settings > 50)) || fail "only $settings setting names after --set"
    expect_equal "zefrin-cli info --set CheckBoxUnlimited" "CheckBoxUnlimitedFrameTable=" \
        "$(offers zefrin-cli info --set CheckBoxUnlimited)"
}

case "$check" in
tree) tree "$@" ;;
desktopentry) desktop_entry "$@" ;;
appstream) appstream "$@" ;;
manpages) man_pages "$@" ;;
completion) completion "$@" ;;
*)
    echo "unknown check $check" >&2
    exit 2
    ;;
esac
finish
