#!/usr/bin/env bash
# The quick checks, minutes before the long tests: the C++ as .clang-format
# has it, each folder of src/ including only what it may, the scripts clean
# under shellcheck, an optimised build with
# warnings as errors, and its unit tests (not the program's, the window's,
# the package's or the soak). Ends non-zero at the first that fails. The
# build is left for tools/test.sh to go on with.
# Usage: tools/check.sh [BUILD-DIR]    (default: build)
set -uo pipefail
cd "$(dirname "$0")/.." || exit
. tools/lib.sh
dir=${1:-build}
if ! tools/deps.sh || ! install_packages clang-format shellcheck; then
    echo "could not install the packages the checks need" >&2
    exit 1
fi

# Held to Debian 12's clang-format: other versions lay out a few lines
# otherwise under the same .clang-format.
format_version=14
check_format() {
    local version
    version=$(clang-format --version | sed -n 's/.*version \([0-9]*\).*/\1/p')
    if [ "$version" != "$format_version" ]; then
        echo "skipped: clang-format $version here, the format is clang-format $format_version's"
        return 0
    fi
    git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
}

# What each folder of src/ may include (docs/layout.md), and Highway only in src/fast/.
declare -A may_include=(
    [effect]='effect/'
    [fast]='effect/|fast/|program/bytes\.h'
    [program]='effect/|program/'
    [desktop]='effect/|fast/simd\.h|program/|desktop/'
    [web]='effect/|fast/simd\.h|fast/pass\.h|program/|web/'
)
check_includes() {
    local folder found=0
    for folder in "${!may_include[@]}"; do
        if grep -rnE '#include "' "src/$folder" | grep -vE "#include \"(${may_include[$folder]})"; then
            echo "  src/$folder/ may include only: ${may_include[$folder]}"
            found=1
        fi
    done
    if grep -rn '#include <hwy/' src --exclude-dir=fast; then
        echo "  only src/fast/ includes Highway"
        found=1
    fi
    return $found
}

check_scripts() {
    shellcheck -x tools/*.sh tests/*.sh debian/tests/installed .ci/run
}

unit_tests() {
    configure_and_build "$dir" -DCMAKE_BUILD_TYPE=Release -DLAAVA_TESTS=ON -DCMAKE_CXX_FLAGS=-Werror \
        -- --target laavasuihku_tests &&
        ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" -LE 'e2e|package' -E '^(Program|Soak)\.|_NOT_BUILT$'
}

for check in check_format check_includes check_scripts unit_tests; do
    stage "$check" "$check"
    stages_passed || exit 1
done
echo "The quick checks passed."
