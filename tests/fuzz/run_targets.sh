#!/bin/sh
# Runs the libFuzzer targets of a clang build folder one after the other.
#
#   run_targets.sh explore FUZZ_DIR SECONDS TARGET...
#     each target for SECONDS on its corpus FUZZ_DIR/fuzz-corpus/TARGET, which
#     keeps the new inputs it finds (make fuzz)
#   run_targets.sh smoke FUZZ_DIR GUARD TARGET=RUNS...
#     each target for RUNS runs from seed 1 on the same corpus, its new inputs
#     in FUZZ_DIR/fuzz-smoke/TARGET, so the corpus stays as the issue made it
#     and every machine runs the same inputs; one that has not made its runs
#     after GUARD seconds, or is stuck on one input that long, fails (make test)
#
# Every target runs, whatever the ones before it did. Each says how many runs
# it made and how fast; a failed one shows the end of its log
# (FUZZ_DIR/fuzz-logs/TARGET.log), and what it found lands in
# FUZZ_DIR/fuzz-findings/TARGET/. The script ends non-zero naming each target
# that failed.
set -eu
mode=$1 dir=$2 limit=$3
shift 3
case $mode in
  explore | smoke) ;;
  *) echo "run_targets.sh: no mode $mode (explore or smoke)" >&2; exit 2 ;;
esac

# The figure libFuzzer's final statistics give for NAME in LOG, 0 when none.
final_stat() {
  value=$(sed -n "s/^stat::$1: *//p" "$2" | tail -n 1)
  echo "${value:-0}"
}

passed=0
failures=0
failed=""
for run in "$@"; do
  target=${run%%=*}
  findings=$dir/fuzz-findings/$target
  log=$dir/fuzz-logs/$target.log
  mkdir -p "$findings" "$dir/fuzz-logs"
  if [ "$mode" = smoke ]; then
    wanted=${run#*=}
    fresh=$dir/fuzz-smoke/$target
    rm -rf "$fresh" && mkdir -p "$fresh"
    echo "fuzz: $target, $wanted runs from seed 1"
    options="-seed=1 -runs=$wanted -max_total_time=$limit -timeout=$limit"
    folders="$fresh $dir/fuzz-corpus/$target"
  else
    wanted=0
    echo "fuzz: $target for $limit s, its log in $log"
    options="-max_total_time=$limit"
    folders="$dir/fuzz-corpus/$target"
  fi
  code=0
  start=$(date +%s.%N)
  # shellcheck disable=SC2086  # the options and folders are words of their own
  "$dir/$target" $options -print_final_stats=1 -artifact_prefix="$findings/" $folders >"$log" 2>&1 || code=$?
  runs=$(final_stat number_of_executed_units "$log")
  took=$(awk -v from="$start" -v to="$(date +%s.%N)" -v runs="$runs" \
    'BEGIN { printf "%d runs in %.1f s, %.0f a second", runs, to - from, runs / (to - from) }')
  if [ "$code" -ne 0 ]; then
    why="exit code $code after $took"
  elif [ "$runs" -lt "$wanted" ]; then
    why="stopped by the $limit s guard after $runs of $wanted runs"
  else
    why=""
  fi
  if [ -z "$why" ]; then
    echo "fuzz: $target: $took"
    passed=$((passed + 1))
  else
    tail -n 60 "$log"
    echo "fuzz: $target failed: $why (log: $log)"
    failures=$((failures + 1))
    failed="$failed $target"
  fi
done

if [ -n "$failed" ]; then
  echo "fuzz: $passed passed, $failures failed:$failed"
  exit 1
fi
echo "fuzz: $passed passed, 0 failed"
