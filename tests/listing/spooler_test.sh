#!/bin/bash
# Prints listings through a private print server: a cupsd of its own on a Unix socket,
# a raw queue whose device is the raw port of a "printer" played by a small listener.
# Checks that the printer receives exactly the bytes that OUTPUT= writes, that a
# declined confirmation and --help or --version send no job, and that a run without a
# reachable spooler or queue ends with status 255 before it lists anything.
#
# usage: spooler_test.sh TARNEL
# Exit status 77 (skipped) when cupsd is not installed.
set -u

tarnel=$1
here=$(cd "$(dirname "$0")" && pwd)

cupsd=$(command -v cupsd || echo /usr/sbin/cupsd)
if [ ! -x "$cupsd" ]; then
    echo "SKIP: cupsd is not installed (Debian package cups)"
    exit 77
fi
lpadmin=$(command -v lpadmin || echo /usr/sbin/lpadmin)
lpstat=$(command -v lpstat || echo /usr/bin/lpstat)

work=$(mktemp -d /tmp/spooler_test.XXXXXX)
server_pid=
listener_pid=
finish() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    [ -n "$listener_pid" ] && kill "$listener_pid" 2>/dev/null && wait "$listener_pid" 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The server runs its jobs as lp, which must reach the spool folders.
chmod 755 "$work"
mkdir -p "$work/root" "$work/spool/tmp" "$work/cache" "$work/state" "$work/log" \
         "$work/printer" "$work/files" "$work/home"
chmod 755 "$work"/*
chgrp lp "$work/spool" "$work/spool/tmp" 2>/dev/null
chmod 1770 "$work/spool/tmp"
socket="$work/cups.sock"

cat > "$work/cupsd.conf" <<EOF
Listen $socket
LogLevel warn
Browsing No
DefaultAuthType None
WebInterface No
MaxJobs 0
PreserveJobHistory Yes
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
</Policy>
EOF
cat > "$work/cups-files.conf" <<EOF
User lp
Group lp
SystemGroup root
ServerRoot $work/root
RequestRoot $work/spool
TempDir $work/spool/tmp
CacheDir $work/cache
StateDir $work/state
ErrorLog $work/log/error_log
AccessLog $work/log/access_log
PageLog $work/log/page_log
Printcap $work/printcap
FileDevice No
EOF

export CUPS_SERVER="$socket"
export HOME="$work/home"
unset LPDEST PRINTER
export SOURCE_DATE_EPOCH=1700000000
export TZ=UTC

"$cupsd" -f -c "$work/cupsd.conf" -s "$work/cups-files.conf" &
server_pid=$!
python3 "$here/spooler_listener.py" "$work/printer" &
listener_pid=$!

wait_for() {  # wait_for SECONDS COMMAND...: true once COMMAND succeeds
    local limit=$(($1 * 10))
    shift
    for ((i = 0; i < limit; i++)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}
if ! wait_for 20 test -S "$socket"; then
    echo "FAIL: the print server did not start"
    cat "$work/log/error_log" 2>/dev/null
    exit 1
fi
if ! wait_for 20 test -s "$work/printer/port"; then
    echo "FAIL: the printer listener did not start"
    exit 1
fi
port=$(cat "$work/printer/port")
if ! "$lpadmin" -p tarnelq -E -v "socket://127.0.0.1:$port" 2>"$work/lpadmin.err"; then
    echo "FAIL: lpadmin could not add the queue"
    cat "$work/lpadmin.err" "$work/log/error_log"
    exit 1
fi

# Sources to list: a few short files with fixed times.
cd "$work/files"
printf 'int main(void)\n{\n\treturn 0;\n}\n' > MAIN.C
printf 'one\r\ntwo\fthree\x01\n' > UTIL.C
seq 1 40000 > BIG.C  # a job of several buffers
touch -d '2023-11-14 22:13:20' MAIN.C UTIL.C BIG.C

jobs_on_server() { "$lpstat" -W all -o tarnelq 2>/dev/null | wc -l; }

# A declined confirmation sends no job and nothing to the printer.
echo n | LPDEST=tarnelq "$tarnel" QUERY=Y "*.C" >"$work/declined.out" 2>"$work/declined.err"
status=$?
[ "$status" = 0 ] || fail "declined run: status $status"
[ "$(jobs_on_server)" = 0 ] || fail "declined run: the server got a job"

# The same run to OUTPUT= and to the queue named by PRINTER: the same bytes.
"$tarnel" INDEX=FILES.IDX TABS=4 "*.C" OUTPUT="$work/expected.pcl" 2>"$work/file.err" >/dev/null
status=$?
[ "$status" = 0 ] || fail "OUTPUT= run: status $status"
PRINTER=tarnelq "$tarnel" INDEX=FILES.IDX TABS=4 "*.C" 2>"$work/print.err" >/dev/null
status=$?
[ "$status" = 0 ] || fail "print run: status $status: $(cat "$work/print.err")"
if wait_for 60 test -e "$work/printer/job-1.done"; then
    cmp -s "$work/expected.pcl" "$work/printer/job-1.bin" ||
        fail "printer bytes differ from the OUTPUT= bytes ($(wc -c <"$work/printer/job-1.bin") and $(wc -c <"$work/expected.pcl") bytes)"
else
    fail "the printer received no job"
    cat "$work/log/error_log"
fi
[ -s "$work/expected.pcl" ] || fail "the OUTPUT= file is empty"
head -c 2 "$work/expected.pcl" | cmp -s - <(printf '\033E') || fail "the job does not begin with a reset"

# Without LPDEST or PRINTER the server's default queue gets the job.
"$lpadmin" -d tarnelq
"$tarnel" "MAIN.C" 2>"$work/default.err" >/dev/null
status=$?
[ "$status" = 0 ] || fail "default-queue run: status $status: $(cat "$work/default.err")"
"$tarnel" "MAIN.C" OUTPUT="$work/main.pcl" 2>/dev/null >/dev/null
if wait_for 60 test -e "$work/printer/job-2.done"; then
    cmp -s "$work/main.pcl" "$work/printer/job-2.bin" || fail "default queue: bytes differ"
else
    fail "the default queue's printer received no job"
fi

# --help and --version answer on standard output and send no job, also with a queue
# at hand.
jobs_before=$(jobs_on_server)
for switch in --help --version; do
    PRINTER=tarnelq "$tarnel" "$switch" >"$work/switch.out" 2>"$work/switch.err"
    status=$?
    [ "$status" = 0 ] || fail "$switch: status $status"
    [ -s "$work/switch.out" ] || fail "$switch: nothing on standard output"
    [ -s "$work/switch.err" ] && fail "$switch: console text: $(cat "$work/switch.err")"
done
[ "$(jobs_on_server)" = "$jobs_before" ] || fail "--help or --version sent a job"

# No such queue (LPDEST wins over PRINTER), and no spooler at all: status 255 and a
# console line naming the queue, before anything is listed.
check_refused() {  # check_refused WHAT QUEUE_TEXT (the run's stderr is in refused.err)
    [ "$status" = 255 ] || fail "$1: status $status"
    grep -q "$2" "$work/refused.err" || fail "$1: the message does not name the queue: $(cat "$work/refused.err")"
    head -c 1 "$work/refused.err" | cmp -s - <(printf '\n') || fail "$1: the message does not begin with LF"
    grep -q 'MAIN' "$work/refused.err" && fail "$1: a file was listed"
    grep -q 'print 2 up' "$work/refused.err" && fail "$1: the job was announced"
    return 0
}
LPDEST=nosuchq PRINTER=tarnelq "$tarnel" "*.C" 2>"$work/refused.err" >/dev/null
status=$?
check_refused "unknown queue" nosuchq
CUPS_SERVER="$work/none.sock" PRINTER=tarnelq "$tarnel" "*.C" 2>"$work/refused.err" >/dev/null
status=$?
check_refused "no spooler" tarnelq

[ "$(ls "$work/printer" | grep -c '\.done$')" = 2 ] || fail "the printer got other jobs than the two printed"

if [ "$failures" != 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "spooler test passed"
