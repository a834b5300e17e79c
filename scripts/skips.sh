#!/usr/bin/env bash
# Lists what a ctest run skipped, with the reasons the tests gave: the tests
# ctest counted as skipped, and the cases that tests which passed skipped on
# the way (their "SKIP" lines). Reads the JUnit reports ctest wrote
# (ctest --output-junit FILE).
#   skips.sh REPORT...
set -euo pipefail
for report in "$@"; do
    [ -f "$report" ] || continue
    awk '
        function text(s) {
            gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s)
            gsub(/&apos;/, "'\''", s); gsub(/&amp;/, "\\&", s)
            return s
        }
        function attr(s, key) {
            if (!match(s, key "=\"[^\"]*\"")) return ""
            return substr(s, RSTART + length(key) + 2, RLENGTH - length(key) - 3)
        }
        /<testcase / { name = text(attr($0, "name")); whole = ($0 ~ /status="notrun"/); n = 0; next }
        /<skipped / { why = text(attr($0, "message")); next }
        {
            line = $0
            sub(/^[ \t]*<system-out>/, "", line)
            # Qt Test: "SKIP   : Class::case(row) reason"; the scripts: "SKIP: reason".
            if (line ~ /^SKIP   : /) { sub(/^SKIP   : /, "", line); seen[++n] = text(line) }
            else if (line ~ /^SKIP: /) { sub(/^SKIP: /, "", line); seen[++n] = text(line) }
        }
        /<\/testcase>/ {
            if (whole && n == 0) seen[++n] = why
            for (i = 1; i <= n; i++)
                printf "  %-28s %s%s\n", name, (whole ? "" : "(a case) "), seen[i]
            n = 0; why = ""
        }
    ' "$report"
done | sort -u
