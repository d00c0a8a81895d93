#!/bin/sh
# Runs one program under valgrind's memory check with given bytes on standard input;
# passes when valgrind reports no error and no lost memory and the program ends with
# the status expected of it.
# Arguments: the expected exit status, the input as a printf format, the program and
# its arguments. Exit 77 (skipped) when valgrind is not installed.
set -u
expected=$1
input=$2
shift 2
if ! command -v valgrind >/dev/null 2>&1; then
    echo "skipped: valgrind is not installed"
    exit 77
fi
# shellcheck disable=SC2059
printf "$input" | valgrind --quiet --error-exitcode=99 --leak-check=full \
    --errors-for-leak-kinds=definite,indirect "$@"
status=$?
if [ "$status" -eq 99 ]; then
    echo "FAILED: valgrind found errors in $1"
    exit 1
fi
if [ "$status" -ne "$expected" ]; then
    echo "FAILED: $1 ended with status $status, not $expected"
    exit 1
fi
