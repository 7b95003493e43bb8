#!/usr/bin/env bash
# Checks that layers point one way: every `#include "<folder>/..."` of a
# library's folder (and of its tests under tests/<folder>) names that folder or
# one of the libraries its zalvern_library line in CMakeLists.txt lists. The
# tests may also include tests/support and the tests of those libraries; the
# libraries never include the tests.
# Prints each offending line and fails; prints nothing when all is well.
set -euo pipefail
cd "$(dirname "$0")/.."

# zalvern_library(NAME FOLDER [DEPS...]) lines, one library a line.
table=$(sed -n 's/^[[:space:]]*zalvern_library(\([^)]*\)).*/\1/p' CMakeLists.txt)
if [ -z "$table" ]; then
  echo "includes: no zalvern_library lines in CMakeLists.txt" >&2
  exit 1
fi
folders=$(awk '{ print $2 }' <<<"$table")

# Every quoted include of the files directly in a declared folder or in its
# tests folder, as "file:line:text".
includes=$(for folder in $folders; do
  for dir in "$folder" "tests/$folder"; do
    [ -d "$dir" ] || continue
    find "$dir" -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z |
      xargs -0 -r grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' || true
  done
done)

awk -v table="$table" '
  BEGIN {
    count = split(table, rows, "\n")
    for (r = 1; r <= count; ++r) {
      n = split(rows[r], field, /[ \t]+/)
      name = field[1]; folder = field[2]
      folderOf[name] = folder; nameOf[folder] = name; deps[name] = ""
      for (i = 3; i <= n; ++i) deps[name] = deps[name] " " field[i]
    }
    for (name in folderOf) {
      allowed[name] = " " folderOf[name] " "
      n = split(deps[name], dep, " ")
      for (i = 1; i <= n; ++i) {
        if (!(dep[i] in folderOf)) {
          printf "includes: zalvern_library(%s) lists %s, which no zalvern_library line declares\n", name, dep[i] > "/dev/stderr"
          failed = 1
          continue
        }
        allowed[name] = allowed[name] folderOf[dep[i]] " "
      }
    }
  }
  # The declared folder that holds a path (the longest that matches), or "".
  function owner(path,    f, best) {
    best = ""
    for (f in nameOf) if (index(path, f "/") == 1 && length(f) > length(best)) best = f
    return best
  }
  {
    file = $0; sub(/:.*/, "", file)
    rest = substr($0, length(file) + 2); line = rest; sub(/:.*/, "", line)
    text = substr(rest, length(line) + 2)
    included = text
    sub(/^[ \t]*#[ \t]*include[ \t]*"/, "", included); sub(/".*/, "", included)
    dir = file; sub(/\/[^\/]*$/, "", dir)
    test = dir ~ /^tests\//
    if (test) {
      sub(/^tests\//, "", dir)
      if (included ~ /^tests\/support\//) next
      # A test may use the fixtures of the tests of the folders it may include.
      sub(/^tests\//, "", included)
    }
    name = nameOf[dir]
    if (!test && included ~ /^tests\//) {
      printf "%s:%s: %s\n  the library %s may not include the tests\n", file, line, text, dir > "/dev/stderr"
      failed = 1
      next
    }
    o = owner(included)
    if (o == "" || index(allowed[name], " " o " ") > 0) next
    shown = allowed[name]; sub(/ $/, "", shown)
    printf "%s:%s: %s\n  %s may include only:%s\n", file, line, text, dir, shown > "/dev/stderr"
    failed = 1
  }
  END {
    if (failed) {
      print "includes: the lines above break the layers of CMakeLists.txt" > "/dev/stderr"
      exit 1
    }
  }
' <<<"$includes"
