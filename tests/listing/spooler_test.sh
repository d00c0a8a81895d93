#!/bin/bash
# Prints listings through a private print server: a cupsd of its own on a Unix socket,
# a raw queue whose device is the raw port of a "printer" played by a small listener,
# and a queue whose printer (another listener) takes only PDF.
# Checks that the raw printer receives exactly the bytes that OUTPUT= writes, and the
# console names the job as lpstat does, that the PDF printer receives the PDF rendering
# (the OUTPUT= PDF's bytes, its content in the PCL place), a printer whose paper has
# margins one whose marks all lie inside them, (or the PCL bytes when
# TARNEL_FORMAT=pcl says so, as the raw printer gets a PDF when TARNEL_FORMAT=pdf does)
# and nothing for a job without a page, which leaves no job in the queue's list either
# (a PDF job is made when its first page is done), that a class of raw queues gets the
# PCL job and a class with a PDF printer among its members the PDF, that a declined
# confirmation and --help or --version send no job, that only a job for a queue loads the
# spooler library, that a run without a reachable spooler or queue ends with status 255
# before it lists anything, and that a run stopped by SIGTERM withdraws its job, as one
# stopped by SIGINT while it lists to the null device does, long before its listing would
# have ended.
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
pdf_listener_pid=
class_listener_pids=()
finish() {
    for pid in "${class_listener_pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    [ -n "$listener_pid" ] && kill "$listener_pid" 2>/dev/null && wait "$listener_pid" 2>/dev/null
    [ -n "$pdf_listener_pid" ] && kill "$pdf_listener_pid" 2>/dev/null && wait "$pdf_listener_pid" 2>/dev/null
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
         "$work/printer" "$work/pdfprinter" "$work/files" "$work/home"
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
# For a queue with a PPD the backend first asks the printer for its supplies over SNMP,
# which the listeners do not answer: each such job would wait some four seconds for
# nothing. An empty community turns the question off.
printf 'Community\n' >"$work/root/snmp.conf"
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
python3 "$here/spooler_listener.py" "$work/pdfprinter" &
pdf_listener_pid=$!

wait_for() {  # wait_for SECONDS COMMAND...: true once COMMAND succeeds
    local limit=$(($1 * 10))
    shift
    for ((i = 0; i < limit; i++)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}
if ! wait_for 60 test -S "$socket"; then
    echo "FAIL: the print server did not start"
    cat "$work/log/error_log" 2>/dev/null
    exit 1
fi
if ! wait_for 60 test -s "$work/printer/port" || ! wait_for 60 test -s "$work/pdfprinter/port"; then
    echo "FAIL: the printer listeners did not start"
    exit 1
fi
port=$(cat "$work/printer/port")
if ! "$lpadmin" -p tarnelq -E -v "socket://127.0.0.1:$port" 2>"$work/lpadmin.err"; then
    echo "FAIL: lpadmin could not add the queue"
    cat "$work/lpadmin.err" "$work/log/error_log"
    exit 1
fi
pdf_port=$(cat "$work/pdfprinter/port")
if ! "$lpadmin" -p pdfq -E -v "socket://127.0.0.1:$pdf_port" -P "$here/pdf_printer.ppd" \
        2>"$work/lpadmin.err"; then
    echo "FAIL: lpadmin could not add the PDF queue"
    cat "$work/lpadmin.err" "$work/log/error_log"
    exit 1
fi

# Sources to list: a few short files with fixed times.
cd "$work/files"
printf 'int main(void)\n{\n\treturn 0;\n}\n' > MAIN.C
printf 'one\r\ntwo\fthree\x01\n' > UTIL.C
seq 1 40000 > BIG.C  # a job of several buffers
touch -d '2023-11-14 22:13:20' MAIN.C UTIL.C BIG.C

jobs_on_server() { "$lpstat" -W all -o "${1:-tarnelq}" 2>/dev/null | wc -l; }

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
# The console names the job as lp does, with the number that lpstat shows, before the
# banner.
check_request_line() {  # check_request_line QUEUE FORM CONSOLE_FILE
    local line
    line=$(grep -a '^request id is ' "$3")
    [[ "$line" =~ ^request\ id\ is\ $1-([0-9]+)\ \($2\)$ ]] ||
        { fail "$1: no request line for a $2 job: $(cat "$3")"; return; }
    "$lpstat" -W all -o "$1" | grep -q "^$1-${BASH_REMATCH[1]} " ||
        fail "$1: lpstat does not show job $1-${BASH_REMATCH[1]}: $("$lpstat" -W all -o "$1")"
    [ "$(tail -n 3 "$3")" = "$line"$'\n\ntarnel version C' ] ||
        fail "$1: the request line is not the one before the banner: $(cat "$3")"
}
check_request_line tarnelq PCL "$work/print.err"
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

# The queue whose printer takes only PDF gets the rendering: a PDF with the job's pages.
pdf_job_done() { wait_for 60 test -e "$work/pdfprinter/job-$1.done"; }
pages_of() { pdfinfo "$1" 2>/dev/null | sed -n 's/^Pages: *//p'; }
PAPERSIZE=letter "$tarnel" INDEX=FILES.IDX TABS=4 "*.C" OUTPUT="$work/expected.pdf" 2>/dev/null >/dev/null
PRINTER=pdfq "$tarnel" INDEX=FILES.IDX TABS=4 "*.C" 2>"$work/pdf.err" >/dev/null
status=$?
[ "$status" = 0 ] || fail "PDF print run: status $status: $(cat "$work/pdf.err")"
check_request_line pdfq PDF "$work/pdf.err"
if pdf_job_done 1; then
    # The queue reports no margins: the PDF is the OUTPUT= one on its paper.
    cmp -s "$work/expected.pdf" "$work/pdfprinter/job-1.bin" ||
        fail "the PDF printer's job is not the OUTPUT= PDF on Letter"
    expected_pages=$(pages_of "$work/expected.pdf")
    [ -n "$expected_pages" ] && [ "$expected_pages" -gt 1 ] || fail "OUTPUT=.pdf: no pages ($expected_pages)"
    [ "$(pages_of "$work/pdfprinter/job-1.bin")" = "$expected_pages" ] ||
        fail "PDF job: $(pages_of "$work/pdfprinter/job-1.bin") pages, OUTPUT= gave $expected_pages"
else
    fail "the PDF printer received no job"
    cat "$work/log/error_log"
fi
# One sheet, two copies: two pages.
PRINTER=pdfq "$tarnel" COPIES=2 "MAIN.C" 2>"$work/pdf.err" >/dev/null
status=$?
[ "$status" = 0 ] || fail "PDF copies run: status $status: $(cat "$work/pdf.err")"
if pdf_job_done 2; then
    [ "$(pages_of "$work/pdfprinter/job-2.bin")" = 2 ] ||
        fail "two copies of one sheet: $(pages_of "$work/pdfprinter/job-2.bin") pages"
else
    fail "the PDF printer received no job for the copies"
fi
# TARNEL_FORMAT=pcl sends the PCL job as it is, whatever the queue takes.
TARNEL_FORMAT=pcl PRINTER=pdfq "$tarnel" INDEX=FILES.IDX TABS=4 "*.C" 2>"$work/pdf.err" >/dev/null
status=$?
[ "$status" = 0 ] || fail "TARNEL_FORMAT=pcl run: status $status: $(cat "$work/pdf.err")"
if pdf_job_done 3; then
    cmp -s "$work/expected.pcl" "$work/pdfprinter/job-3.bin" ||
        fail "TARNEL_FORMAT=pcl: the PDF queue's printer did not get the OUTPUT= bytes"
else
    fail "the PDF printer received no job for TARNEL_FORMAT=pcl"
fi
# Jobs without a page (no file matched; the only sheet left out) send nothing and say so,
# and leave no job in the queue's list, not even a cancelled one.
pdf_jobs_before=$(jobs_on_server pdfq)
for arguments in "NOSUCH.*" "PAGES=E MAIN.C"; do
    # shellcheck disable=SC2086
    PRINTER=pdfq "$tarnel" $arguments 2>"$work/nopage.err" >/dev/null
    status=$?
    [ "$status" = 0 ] || fail "no-page run $arguments: status $status"
    grep -q 'nothing was printed' "$work/nopage.err" ||
        fail "no-page run $arguments: the console does not say so: $(cat "$work/nopage.err")"
done
[ "$(jobs_on_server pdfq)" = "$pdf_jobs_before" ] ||
    fail "no-page runs left jobs in the queue's list: $("$lpstat" -W all -o pdfq 2>&1)"
# An unknown TARNEL_FORMAT is refused before anything is listed.
TARNEL_FORMAT=postscript PRINTER=pdfq "$tarnel" "MAIN.C" 2>"$work/refused.err" >/dev/null
status=$?
[ "$status" = 255 ] || fail "TARNEL_FORMAT=postscript: status $status"
grep -q 'TARNEL_FORMAT must be pcl or pdf' "$work/refused.err" ||
    fail "TARNEL_FORMAT=postscript: $(cat "$work/refused.err")"
grep -q 'MAIN' "$work/refused.err" && fail "TARNEL_FORMAT=postscript: a file was listed"
# The next job is the printer's fourth: the runs above sent it nothing.
PRINTER=pdfq "$tarnel" "MAIN.C" 2>/dev/null >/dev/null
pdf_job_done 4 || fail "the PDF printer received no fourth job"
[ "$(ls "$work/pdfprinter" | grep -c '\.done$')" = 4 ] || fail "the PDF printer got other jobs than the four printed"
# The PDF's sheets are the queue's default medium, in landscape: Letter until the queue
# holds A4, then A4 (the queue's paper, whatever PAPERSIZE says).
page_size_of() { pdfinfo "$1" 2>/dev/null | sed -n 's/^Page size: *\([0-9.]*\) x \([0-9.]*\).*/\1 x \2/p'; }
[ "$(page_size_of "$work/pdfprinter/job-4.bin")" = "792 x 612" ] ||
    fail "a Letter queue's PDF sheets: $(page_size_of "$work/pdfprinter/job-4.bin")"
"$lpadmin" -p pdfq -o PageSize=A4 || fail "lpadmin could not make A4 the PDF queue's paper"
PAPERSIZE=letter PRINTER=pdfq "$tarnel" "MAIN.C" 2>/dev/null >/dev/null
if pdf_job_done 5; then
    [ "$(page_size_of "$work/pdfprinter/job-5.bin")" = "841.68 x 595.2" ] ||
        fail "an A4 queue's PDF sheets: $(page_size_of "$work/pdfprinter/job-5.bin")"
else
    fail "the PDF printer received no job on A4"
fi
"$lpadmin" -p pdfq -o PageSize=Letter || fail "lpadmin could not make Letter the paper again"

# A PDF printer whose paper has an imageable area 0.5 inch from its top and bottom (and 0.25
# inch from its sides) gets sheets whose marks lie at least 0.5 inch from their left and
# right edges: the landscape sheet may be turned either way onto the paper.
marks_inside() {  # marks_inside PDF INCHES: every mark of every page that far from the sides
    pdftoppm -r 50 -gray "$1" "$work/marks" || return 1
    python3 - "$2" "$work"/marks*.pgm <<'PYTHON'
import sys
limit = float(sys.argv[1]) * 50
for name in sys.argv[2:]:
    data = open(name, "rb").read()
    _, size, _, pixels = data.split(b"\n", 3)
    width, height = map(int, size.split())
    columns = [x for y in range(height) for x in range(width) if pixels[y * width + x] < 245]
    if not columns or min(columns) < limit or max(columns) > width - 1 - limit:
        sys.exit("%s: marks from column %s to %s of %d" % (name, min(columns, default=None),
                                                          max(columns, default=None), width))
PYTHON
}
mkdir -p "$work/marginprinter"
python3 "$here/spooler_listener.py" "$work/marginprinter" &
class_listener_pids+=($!)
sed 's|^\*ImageableArea Letter/Letter: .*|*ImageableArea Letter/Letter: "18 36 594 756"|' \
    "$here/pdf_printer.ppd" >"$work/margins.ppd"
if wait_for 60 test -s "$work/marginprinter/port" &&
    "$lpadmin" -p marginq -E -v "socket://127.0.0.1:$(cat "$work/marginprinter/port")" \
        -P "$work/margins.ppd"; then
    PRINTER=marginq "$tarnel" TABS=4 "MAIN.C" "UTIL.C" 2>"$work/margin.err" >/dev/null
    status=$?
    [ "$status" = 0 ] || fail "margins run: status $status: $(cat "$work/margin.err")"
    if wait_for 60 test -e "$work/marginprinter/job-1.done"; then
        marks_inside "$work/marginprinter/job-1.bin" 0.5 ||
            fail "a printer with margins got marks in them"
        marks_inside "$work/pdfprinter/job-2.bin" 0.5 &&
            fail "the marks of a PDF without margins all lie 0.5 inch inside"
    else
        fail "the printer with margins received no job"
    fi
else
    fail "the printer with margins could not be added"
fi

# Classes (lpadmin -c): one of raw queues takes the PCL job as it is; one with a PDF
# printer among its members gets the PDF, whichever member prints it, unless
# TARNEL_FORMAT=pcl says otherwise.
add_class_member() {  # add_class_member QUEUE CLASS [PPD]: a queue on a listener of its own
    mkdir -p "$work/$1"
    python3 "$here/spooler_listener.py" "$work/$1" &
    class_listener_pids+=($!)
    wait_for 60 test -s "$work/$1/port" || { fail "the listener of $1 did not start"; return 1; }
    "$lpadmin" -p "$1" -E -v "socket://127.0.0.1:$(cat "$work/$1/port")" ${3:+-P "$3"} &&
        "$lpadmin" -p "$1" -c "$2" || fail "lpadmin could not add $1 to class $2"
}
add_class_member laser1 lasers
add_class_member laser2 lasers
add_class_member mixraw mixed
add_class_member mixpdf mixed "$here/pdf_printer.ppd"
/usr/sbin/cupsenable lasers mixed 2>/dev/null
/usr/sbin/cupsaccept lasers mixed 2>/dev/null
done_jobs() {  # done_jobs MEMBER...: how many jobs those members' printers have received
    local count=0 member
    for member; do count=$((count + $(ls "$work/$member" | grep -c '\.done$'))); done
    echo "$count"
}
class_job() {  # class_job BEFORE MEMBER...: the bytes file of the job after the first BEFORE
    for ((i = 0; i < 600; i++)); do
        if [ "$(done_jobs "${@:2}")" -gt "$1" ]; then
            local newest member done_files=()
            for member in "${@:2}"; do done_files+=("$work/$member"/job-*.done); done
            newest=$(ls -t "${done_files[@]}" 2>/dev/null | head -1)
            echo "${newest%.done}.bin"
            return 0
        fi
        sleep 0.1
    done
    return 1
}
check_class_job() {  # check_class_job WHAT pcl|pdf CLASS MEMBER...: one run printing on CLASS
    local what=$1 expected=$2 class=$3 before
    shift 3
    before=$(done_jobs "$@")
    PRINTER=$class "$tarnel" INDEX=FILES.IDX TABS=4 "*.C" 2>"$work/class.err" >/dev/null
    status=$?
    [ "$status" = 0 ] || fail "$what: status $status: $(cat "$work/class.err")"
    if job=$(class_job "$before" "$@"); then
        if [ "$expected" = pdf ]; then
            head -c 4 "$job" | cmp -s - <(printf '%%PDF') || fail "$what: the job is not a PDF"
        else
            cmp -s "$work/expected.pcl" "$job" || fail "$what: the printer did not get the OUTPUT= bytes"
        fi
    else
        fail "$what: no member's printer received the job"
    fi
}
check_class_job "class of raw queues" pcl lasers laser1 laser2
check_class_job "class with a PDF printer" pdf mixed mixraw mixpdf
TARNEL_FORMAT=pcl check_class_job "class, TARNEL_FORMAT=pcl" pcl mixed mixraw mixpdf

# Only a job for a queue loads the spooler library; a run that writes a file does not.
LD_DEBUG=libs "$tarnel" "MAIN.C" OUTPUT="$work/main2.pcl" 2>"$work/libs.err" >/dev/null
grep -q 'libcups' "$work/libs.err" && fail "an OUTPUT= run loaded the spooler library"
LD_DEBUG=libs "$tarnel" --version 2>"$work/libs.err" >/dev/null
grep -q 'libcups' "$work/libs.err" && fail "--version loaded the spooler library"
LD_DEBUG=libs PRINTER=nosuchq "$tarnel" "MAIN.C" 2>"$work/libs.err" >/dev/null
grep -q 'libcups' "$work/libs.err" || fail "a print run did not load the spooler library"

# TARNEL_FORMAT=pdf sends the rendering to a queue that takes PCL.
TARNEL_FORMAT=pdf PRINTER=tarnelq "$tarnel" "MAIN.C" 2>"$work/forced.err" >/dev/null
status=$?
[ "$status" = 0 ] || fail "TARNEL_FORMAT=pdf run: status $status: $(cat "$work/forced.err")"
if wait_for 60 test -e "$work/printer/job-3.done"; then
    head -c 4 "$work/printer/job-3.bin" | cmp -s - <(printf '%%PDF') ||
        fail "TARNEL_FORMAT=pdf: the raw queue's printer did not get a PDF"
else
    fail "the printer received no job for TARNEL_FORMAT=pdf"
fi

# SIGTERM while a job is being sent to a queue withdraws the job: none is left waiting in
# the queue, and the printer gets nothing. The run's console is a pipe that nobody reads
# until the signal has been sent, so that the run is held in the middle of its job.
mkdir "$work/many"
(cd "$work/many" && seq 1 2000 | split -l 1 -a 4 --additional-suffix=.TXT - F)
mkfifo "$work/console.fifo"
exec 3<>"$work/console.fifo"
(cd "$work/many" && PRINTER=tarnelq exec "$tarnel" "*.TXT" 2>"$work/console.fifo" >/dev/null 3>&-) &
stopped_pid=$!
waiting_jobs() { [ "$("$lpstat" -o tarnelq 2>/dev/null | wc -l)" "$@" ]; }
# Once its job is on the server, the run must withdraw it, whatever it is doing.
wait_for 120 waiting_jobs -gt 0 || fail "the stopped run's job did not reach the server"
exec 4<"$work/console.fifo"  # a reader that is there whether the run is alive or not
kill -TERM "$stopped_pid"
cat <&4 >/dev/null 3>&- &
drain_pid=$!
exec 3>&- 4<&-
wait "$stopped_pid"
status=$?
wait "$drain_pid"
[ "$status" = 143 ] || fail "SIGTERM during a job: status $status, not that of the signal"
wait_for 60 waiting_jobs = 0 ||
    fail "SIGTERM during a job left it in the queue: $("$lpstat" -o tarnelq 2>&1)"

# SIGINT while the run lists to the null device (no sheet is printed, so nothing is sent)
# with the queue's job open: the run ends as SIGINT ends it, within about a second (the
# bound leaves room for a loaded machine, and is still far below the listing's own time),
# and the job is withdrawn.
mkdir "$work/zero"
truncate -s 4G "$work/zero/ZERO.TXT"  # some 40 s of listing, read from no disk
jobs_before=$("$lpstat" -o tarnelq 2>/dev/null | wc -l)  # none, unless the check above failed
(cd "$work/zero" && PRINTER=tarnelq exec "$tarnel" START=30000 ZERO.TXT >/dev/null 2>&1) &
busy_pid=$!
wait_for 120 waiting_jobs -gt "$jobs_before" || fail "the busy run's job did not reach the server"
signalled=$(date +%s%N)
kill -INT "$busy_pid"
wait "$busy_pid"
status=$?
elapsed=$((($(date +%s%N) - signalled) / 1000000))
[ "$status" = 130 ] || fail "SIGINT while listing to the null device: status $status"
[ "$elapsed" -lt 8000 ] || fail "SIGINT while listing to the null device took $elapsed ms"
wait_for 60 waiting_jobs = "$jobs_before" ||
    fail "SIGINT while listing to the null device left the job: $("$lpstat" -o tarnelq 2>&1)"
rm -rf "$work/zero"

[ "$(done_jobs printer)" = 3 ] || fail "the printer got other jobs than the three printed"

if [ "$failures" != 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "spooler test passed"
