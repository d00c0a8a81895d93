#!/bin/bash
# The OUTPUT= and INDEX= files of whole tarnel runs, as another user (nobody) meets them:
# in a folder that user cannot write, an existing file that user may write is written in
# place at the end and never emptied before (a declined question, a SIGTERM in the middle
# of the job leave it as it was), a new name there is refused; in a sticky folder of
# another's, the file is written in place and keeps its owner. Then runs killed outright
# (kill -9) at random moments, with unnamed staging files and without (a stand-in library
# that takes them away, as on a file system that has none): the next run that writes the
# same names leaves no staging file behind, beside the names or in the temporary folder.
#
# usage: output_files_test.sh TARNEL NO_UNNAMED_LIBRARY
set -u

tarnel=$1
no_unnamed=$2

work=$(mktemp -d /tmp/output_files_test.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

export SOURCE_DATE_EPOCH=1700000000 TZ=UTC TMPDIR="$work/tmp"
# The stand-in library comes before a sanitizer's runtime in the list of loaded libraries.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
mkdir -m 1777 "$work/tmp"
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
hidden() { find "$@" -name '.*' -o -name '*staged-*'; }
owner_and_inode() { stat -c '%U %i' "$1"; }

printf 'one line\n' > "$work/A.TXT"
chmod 644 "$work/A.TXT"
# The job of ../A.TXT and its index, as a run into fresh files gives them.
mkdir "$work/fresh"
(cd "$work/fresh" && "$tarnel" OUTPUT=keep.pcl INDEX=keep.idx ../A.TXT >/dev/null 2>&1) ||
    fail "the run into fresh files failed"

# A folder nobody cannot write, holding files nobody may write.
locked="$work/locked"
mkdir "$locked"
for name in keep.pcl keep.idx; do
    echo PRECIOUS > "$locked/$name"
    chmod 666 "$locked/$name"
done
echo PRECIOUS > "$locked/readonly.pcl"
chmod 555 "$locked"
before=$(owner_and_inode "$locked/keep.pcl")

echo n | (cd "$locked" && as_nobody "$tarnel" QUERY=Y OUTPUT=keep.pcl INDEX=keep.idx ../A.TXT \
    >/dev/null 2>"$work/declined.err")
status=$?
[ "$status" = 0 ] || fail "declined run in a locked folder: status $status: $(cat "$work/declined.err")"
for name in keep.pcl keep.idx; do
    [ "$(cat "$locked/$name")" = PRECIOUS ] || fail "a declined run changed $name"
done

# SIGTERM in the middle of the job (its console, a pipe nobody reads yet, holds it there).
mkdir "$work/many"
(cd "$work/many" && seq 1 2000 | split -l 1 -a 4 --additional-suffix=.TXT - F)
chmod -R a+rX "$work/many"
mkfifo "$work/console.fifo"
exec 3<>"$work/console.fifo"
(cd "$locked" && exec setpriv --reuid=nobody --regid=nogroup --clear-groups "$tarnel" \
    OUTPUT=keep.pcl INDEX=keep.idx "../many/*.TXT" 2>"$work/console.fifo" >/dev/null 3>&-) &
stopped=$!
sleep 0.5
exec 4<"$work/console.fifo"
kill -TERM "$stopped"
cat <&4 >/dev/null 3>&- &
drain=$!
exec 3>&- 4<&-
wait "$stopped"
status=$?
wait "$drain"
[ "$status" = 143 ] || fail "SIGTERM in a locked folder: status $status"
for name in keep.pcl keep.idx; do
    [ "$(cat "$locked/$name")" = PRECIOUS ] || fail "a stopped run changed $name"
done

(cd "$locked" && as_nobody "$tarnel" OUTPUT=keep.pcl INDEX=keep.idx ../A.TXT >/dev/null \
    2>"$work/locked.err")
status=$?
[ "$status" = 0 ] || fail "run in a locked folder: status $status: $(cat "$work/locked.err")"
cmp -s "$locked/keep.pcl" "$work/fresh/keep.pcl" || fail "the locked folder's job is not the job"
cmp -s "$locked/keep.idx" "$work/fresh/keep.idx" || fail "the locked folder's index is not the index"
[ "$(owner_and_inode "$locked/keep.pcl")" = "$before" ] || fail "the job's file is another file now"

for name in new.pcl readonly.pcl; do
    (cd "$locked" && as_nobody "$tarnel" OUTPUT="$name" ../A.TXT >/dev/null 2>"$work/refused.err")
    status=$?
    [ "$status" = 255 ] || fail "OUTPUT=$name in a locked folder: status $status"
    grep -q "cannot open output file $name" "$work/refused.err" ||
        fail "OUTPUT=$name in a locked folder: $(cat "$work/refused.err")"
done
[ "$(cat "$locked/readonly.pcl")" = PRECIOUS ] || fail "a file nobody may write was changed"
[ "$(ls -A "$locked" | tr '\n' ' ')" = "keep.idx keep.pcl readonly.pcl " ] ||
    fail "the locked folder holds other files: $(ls -A "$locked")"

# A sticky folder of root's: nobody writes root's file in place, which stays root's.
sticky="$work/sticky"
mkdir -m 1777 "$sticky"
echo PRECIOUS > "$sticky/keep.pcl"
chmod 666 "$sticky/keep.pcl"
before=$(owner_and_inode "$sticky/keep.pcl")
(cd "$sticky" && as_nobody "$tarnel" OUTPUT=keep.pcl INDEX=keep.idx ../A.TXT >/dev/null \
    2>"$work/sticky.err")
status=$?
[ "$status" = 0 ] || fail "run in a sticky folder: status $status: $(cat "$work/sticky.err")"
cmp -s "$sticky/keep.pcl" "$work/fresh/keep.pcl" || fail "the sticky folder's job is not the job"
[ "$(owner_and_inode "$sticky/keep.pcl")" = "$before" ] || fail "the sticky folder's file changed owner"
[ -z "$(ls -A "$work/tmp")" ] || fail "staging files left in the temporary folder: $(ls -A "$work/tmp")"

# Runs killed outright at random moments, then one that writes the same names. out.pcl is
# replaced by rename; linked.pcl has a second link, so its job is staged in the
# temporary folder and written over it.
killed="$work/killed"
mkdir "$killed"
seq 1 2000000 > "$killed/BIG.TXT"
echo old > "$killed/linked.pcl"
ln "$killed/linked.pcl" "$killed/second.pcl"
for library in "" "$no_unnamed"; do
    left=0
    for round in 1 2 3 4 5; do
        # Every sheet goes to the null device: a run of some 0.05 s that writes little.
        (cd "$killed" && LD_PRELOAD="$library" exec "$tarnel" START=30000 OUTPUT=out.pcl \
            INDEX=out.idx BIG.TXT >/dev/null 2>&1) &
        pid=$!
        sleep "$(printf '0.%03d' $((RANDOM % 40)))"
        (cd "$killed" && LD_PRELOAD="$library" exec "$tarnel" START=30000 OUTPUT=linked.pcl \
            BIG.TXT >/dev/null 2>&1) &
        linked=$!
        sleep "$(printf '0.%03d' $((RANDOM % 40)))"
        kill -KILL "$pid" "$linked" 2>/dev/null
        wait "$pid" "$linked" 2>/dev/null
        left=$((left + $(hidden "$killed" "$work/tmp" | wc -l)))
    done
    # Without unnamed files a killed run leaves its staging file: the check sees them.
    [ -n "$library" ] && [ "$left" = 0 ] && fail "the killed runs left no staging file to remove"
    (cd "$killed" && LD_PRELOAD="$library" "$tarnel" OUTPUT=out.pcl INDEX=out.idx ../A.TXT \
        >/dev/null 2>&1 && LD_PRELOAD="$library" "$tarnel" OUTPUT=linked.pcl ../A.TXT >/dev/null 2>&1) ||
        fail "the run after the killed ones failed"
    [ -z "$(hidden "$killed" "$work/tmp")" ] ||
        fail "staging files left after the next run${library:+ without unnamed files}: $(hidden "$killed" "$work/tmp")"
    cmp -s "$killed/linked.pcl" "$killed/second.pcl" || fail "the linked file lost its link"
done

if [ "$failures" != 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "output files test passed"
