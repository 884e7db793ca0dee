#!/usr/bin/env bash
# Checks that the C++ lines changed since BASE are formatted as .clang-format says; lines no
# change touched are left as they are. Prints the needed changes and exits 1 when there are.
#   scripts/check-format.sh [BASE]
# BASE defaults to the merge base with origin/main when HEAD is ahead of it (a branch about
# to land), else to the commit in .ci/format-base (from where the check applies on main).
# Data tables may be fenced with "// clang-format off" and "// clang-format on".
set -euo pipefail
cd "$(dirname "$0")/.."

base=${1:-}
if [ -z "$base" ]; then
  if git rev-parse -q --verify origin/main >/dev/null &&
    [ "$(git merge-base HEAD origin/main)" != "$(git rev-parse HEAD)" ]; then
    base=$(git merge-base HEAD origin/main)
  else
    base=$(tr -d '[:space:]' <.ci/format-base)
  fi
fi
if ! git rev-parse -q --verify "$base^{commit}" >/dev/null &&
  [ "$(git rev-parse --is-shallow-repository)" = true ]; then
  # A shallow clone may lack the base: fetch more history if the origin can give it.
  git fetch -q --unshallow 2>/dev/null || true
  if ! git rev-parse -q --verify "$base^{commit}" >/dev/null; then
    echo "check-format: skipped, this shallow clone lacks the base commit ${base:0:12}" >&2
    exit 0
  fi
fi
if ! git rev-parse -q --verify "$base^{commit}" >/dev/null; then
  echo "check-format: no commit '$base' to compare with" >&2
  exit 2
fi

# Only what git tracks: the build folders and other untracked files are not checked.
diff=$(git clang-format --diff --extensions h,hpp,cpp,cc "$base" -- src tests bench fuzz 2>&1) || true
case "$diff" in
  "" | "no modified files to format" | "clang-format did not modify any files")
    echo "check-format: the lines changed since ${base:0:12} are formatted"
    ;;
  *)
    echo "$diff"
    echo "check-format: lines changed since ${base:0:12} need clang-format (git clang-format $base)" >&2
    exit 1
    ;;
esac
