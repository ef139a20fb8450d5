#pragma once
// Median and maximum of a set of waits in ms, as the network benches print them; a negative
// wait is one that never ended and is counted apart. Percentiles for the latency benches.
#include <QtGlobal>
#include <algorithm>
#include <vector>

struct Figures {
    double median = -1, max = -1;
    int missing = 0;
};

inline Figures summarise(const std::vector<qint64> &ms) {
    Figures f;
    std::vector<qint64> seen;
    for (qint64 v : ms) (v < 0 ? ++f.missing : (seen.push_back(v), 0));
    if (seen.empty()) return f;
    std::sort(seen.begin(), seen.end());
    f.median = double(seen[seen.size() / 2]);
    f.max = double(seen.back());
    return f;
}

// The value at fraction p (0.5 the median, 0.95 the 95th percentile) of a non-empty set.
inline double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}
