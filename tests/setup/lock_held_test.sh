#!/usr/bin/env bash
# scripts/setup against a package manager whose lock another run holds: with no time left to wait
# it stops with one clear error instead of apt's own; a failure that is not the lock passes through.
# Fake apt-get, dpkg-query and sudo stand in for the system's, so nothing is installed.
set -u
setup=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '#!/bin/sh\nexit 1\n' >"$work/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' >"$work/sudo"
fail=0

run_with_apt() {  # $1: what the fake apt-get prints on standard error, $2: its status
    printf '#!/bin/sh\necho "%s" >&2\nexit %s\n' "$1" "$2" >"$work/apt-get"
    chmod +x "$work"/*
    PATH="$work:$PATH" KELO_SETUP_LOCK_WAIT=0 "$setup" >"$work/out" 2>"$work/err"
}

run_with_apt "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt)" 100
status=$?
if [ "$status" -ne 1 ] || ! grep -q "setup: the package manager is still busy after 0 s" "$work/err"; then
    echo "a held lock: status $status, error: $(cat "$work/err")"; fail=1
fi

run_with_apt "E: Unable to locate package cmake" 100
status=$?
if [ "$status" -ne 100 ] || grep -q "still busy" "$work/err"; then
    echo "another failure: status $status, error: $(cat "$work/err")"; fail=1
fi
exit $fail
