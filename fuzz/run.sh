#!/bin/sh
# Runs every fuzz target built in BUILD, over its seeds and regression inputs.
#
#   run.sh BUILD smoke RUNS     each target for RUNS inputs, fixed seed, new
#                               finds thrown away (the test command)
#   run.sh BUILD timed SECONDS  each target for SECONDS, growing BUILD/corpus
#
# Exits non-zero when a target crashes, breaks a property, hangs (10 s for
# one input) or exhausts memory; reproducers go to BUILD/artifacts/<target>/.
set -u
build=$(cd "$1" && pwd)
mode=$2
amount=$3
here=$(cd "$(dirname "$0")" && pwd)

dict_for() {
  case $1 in
    model_fuzz|manifest_fuzz) echo "$here/dict/yaml.dict" ;;
    json_fuzz|query_fuzz) echo "$here/dict/json.dict" ;;
    sql_*) echo "$here/dict/sql.dict" ;;
  esac
}

failed=""
summary=""
for binary in "$build"/*_fuzz; do
  [ -x "$binary" ] || continue
  target=$(basename "$binary")
  mkdir -p "$build/artifacts/$target" "$build/corpus/$target" "$build/logs"
  inputs="$build/seeds/$target"
  [ -d "$inputs" ] || inputs=""
  [ -d "$here/regressions/$target" ] && inputs="$inputs $here/regressions/$target"
  dict=$(dict_for "$target")
  set -- -timeout=10 -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$target/" ${dict:+-dict="$dict"}
  if [ "$mode" = smoke ]; then
    scratch=$(mktemp -d)
    # shellcheck disable=SC2086
    "$binary" "$@" -seed=1 -runs="$amount" "$scratch" $inputs >"$build/logs/$target.log" 2>&1
    status=$?
    rm -rf "$scratch"
  else
    # shellcheck disable=SC2086
    "$binary" "$@" -max_total_time="$amount" "$build/corpus/$target" $inputs >"$build/logs/$target.log" 2>&1
    status=$?
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$target.log")
  secs=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$build/logs/$target.log")
  if [ $status -ne 0 ]; then
    failed="$failed $target"
    summary="$summary
  $target: FAILED after ${runs:-?} inputs (log $build/logs/$target.log)"
    grep -E 'fuzz property broken|detail:|ERROR: |SUMMARY:|Test unit written' "$build/logs/$target.log" | head -8 | sed 's/^/    /'
  else
    summary="$summary
  $target: ${runs:-?} inputs clean in ${secs:-?} s"
  fi
done
echo "fuzz ($mode):$summary"
[ -z "$failed" ]
