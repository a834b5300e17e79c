# Order statistics the benchmark scripts report, loaded before each script's
# own program: awk -f stats.awk -f /dev/stdin DATA <<<'PROGRAM'.
# q: the p-quantile of the sorted arr[1..n], interpolated between neighbours.
function q(arr, n, p,   idx, lo, f) { idx = 1 + (n - 1) * p; lo = int(idx); f = idx - lo;
    return lo >= n ? arr[n] : arr[lo] + f * (arr[lo + 1] - arr[lo]) }
# sortn: sorts arr[1..n] in place, as numbers (insertion sort: n is small).
function sortn(arr, n,   i, j, t) { for (i = 2; i <= n; i++) { t = arr[i];
    for (j = i - 1; j >= 1 && arr[j] > t; j--) arr[j + 1] = arr[j]; arr[j + 1] = t } }
# med: the median of arr[1..n], n being the caller's global record count.
function med(arr) { sortn(arr, n); return q(arr, n, .5) }
