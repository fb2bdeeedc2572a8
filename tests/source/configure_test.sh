#!/usr/bin/env bash
# The tree configures without its tests too, as the installer, a Debian
# build with nocheck and the fuzz build configure it; a test-only setting
# outside the tests' block once stopped them.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Each setting the Makefile and the package use, beside the tests' own.
settings=("-DQUILLORY_TESTS=OFF" "-DQUILLORY_TESTS=OFF -DQUILLORY_FUZZ=ON")
for setting in "${settings[@]}"; do
  rm -rf "$work/build"
  # shellcheck disable=SC2086 # each setting is several words
  if ! cmake -S "$top" -B "$work/build" $setting >"$work/log" 2>&1; then
    cat "$work/log" >&2
    echo "FAIL: cmake $setting does not configure" >&2
    exit 1
  fi
  echo "configure with $setting: ok"
done
