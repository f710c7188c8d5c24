# Sourced by floor.sh and compare.sh: what a program costs on the X display they started.
# cpu_of NAME SETTLE_S SECONDS COMMAND...: starts COMMAND in $work, and after SETTLE_S prints one
# line, NAME, % of one core and wake-ups a second over the next SECONDS, from the on-CPU
# nanoseconds and the wake-ups of every thread (schedstat); then ends it.
cpu_of() {
  local name=$1 settle=$2 seconds=$3 pid n0 w0 t0 n1 w1 t1
  shift 3
  (cd "$work" && exec "$@") >/dev/null 2>&1 &
  pid=$!
  sleep "$settle"
  read -r n0 w0 < <(cat /proc/$pid/task/*/schedstat | awk '{ n += $1; w += $3 } END { print n, w }')
  t0=$(date +%s%N)
  sleep "$seconds"
  read -r n1 w1 < <(cat /proc/$pid/task/*/schedstat | awk '{ n += $1; w += $3 } END { print n, w }')
  t1=$(date +%s%N)
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v name="$name" -v n=$((n1 - n0)) -v w=$((w1 - w0)) -v t=$((t1 - t0)) \
    'BEGIN { printf "%s %.3f %.0f\n", name, 100 * n / t, w / (t / 1e9) }'
  # Right after a window closes the X server is still busy with it.
  sleep 1
}

# medians FILE ROUNDS: the table of the median of each NAME's lines in FILE.
medians() {
  echo "| median of $2 | % of a core | wake-ups a second |"
  echo "|---|---|---|"
  awk '{ cpu[$1] = cpu[$1] " " $2; wakes[$1] = wakes[$1] " " $3; if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
    function median(list,   v, k, i, j, t) {
      k = split(list, v, " ")
      for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
      return k % 2 ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2
    }
    END { for (i = 1; i <= n; i++) { name = order[i]; gsub(/_/, " ", name); printf "| %s | %.3f | %.0f |\n", name, median(cpu[order[i]]), median(wakes[order[i]]) } }' "$1"
}
