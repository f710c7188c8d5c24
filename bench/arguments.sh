# The benches' own checks of what they are given, sourced by their scripts.

# ROUNDS: a positive whole number.
check_rounds() {
  [[ "$1" =~ ^[1-9][0-9]*$ ]] || { echo "ROUNDS must be a positive whole number, not '$1'" >&2; exit 2; }
}

# A loader built to be measured.
check_loader() {
  [ -x "$1" ] || { echo "no program at $1: build it first (cmake --build build)" >&2; exit 1; }
}
