#!/usr/bin/env bash
# Runs every test stage of a Debian release (tools/test.sh --this-release:
# both builds, fuzzing, arm64) in a fresh root of that release made with
# mmdebstrap from Debian's own packages, on a clean clone of the project as
# committed. Packages named after the release go into the root first: with
# libsdl1.2-compat-dev, Debian 12 is tested on SDL 1.2 over SDL 2. Ends with
# the tests' status.
# Usage: tools/distro-test.sh RELEASE [PACKAGE...]    (bookworm = Debian 12, trixie = Debian 13)
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/lib.sh
[ $# -gt 0 ] || usage
rerun_as_root "$@"  # making a root and binding into it needs root
release=$1
shift
# The page first, before the tests install their packages: its command
# installs what it needs itself.
in_fresh_root "$release" "$(IFS=,; echo "$*")" "bash tools/web.sh --pack && bash tools/test.sh --this-release"
