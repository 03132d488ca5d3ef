# Helpers of the install and package checks, sourced by installed.sh and package.sh; the
# sourcing script sets `check` to the name of the check it runs.
id=io.github.zefrin_project.Zefrin
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# expect_equal WHAT EXPECTED ACTUAL
expect_equal() {
    if [[ "$2" != "$3" ]]; then
        fail "$1: expected [$2], got [$3]"
    fi
}

finish() {
    if ((failures > 0)); then
        echo "$check: $failures failure(s)" >&2
        exit 1
    fi
    echo "$check: passed"
}

# A second of silence at 128 kbit/s.
make_mp3() {
    head -c 176400 /dev/zero | lame --quiet -r -s 44.1 --bitwidth 16 -b 128 - "$1" 2>/dev/null
}
