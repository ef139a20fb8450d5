/*
 * Counts durations in logarithmic buckets, kStepsPerOctave of them per doubling above 1 µs, plus
 * one extra last slot for anything under 1 µs. Percentiles are read back as bucket upper edges.
 */
#include "platform/latency_histogram.h"

#include <algorithm>
#include <cmath>

namespace vc {

int LatencyHistogram::bucketOf(qint64 ns) {
    if (ns < 1000) return kStepsPerOctave * kOctaves;
    // For example, 2000 ns gives log2(2) = 1, which is bucket kStepsPerOctave. Values beyond the
    // top octave all land in the last regular bucket.
    const int bucket = int(std::floor(std::log2(double(ns) / 1000.0) * kStepsPerOctave));
    return std::min(bucket, kStepsPerOctave * kOctaves - 1);
}

qint64 LatencyHistogram::upperEdgeNs(int bucket) {
    if (bucket == kStepsPerOctave * kOctaves) return 1000;
    return qint64(std::ceil(1000.0 * std::exp2(double(bucket + 1) / kStepsPerOctave)));
}

void LatencyHistogram::add(qint64 ns) {
    ns = std::max<qint64>(0, ns);
    ++buckets_[bucketOf(ns)];
    ++count_;
    maxNs_ = std::max(maxNs_, ns);
}

qint64 LatencyHistogram::percentileNs(double fraction) const {
    if (count_ == 0) return 0;
    // A fraction of 0.5 over 10 samples asks for the 5th smallest; even a fraction of 0 asks for
    // at least 1.
    const quint64 wanted = std::max<quint64>(1, quint64(std::ceil(std::clamp(fraction, 0.0, 1.0) * double(count_))));
    quint64 seen = buckets_.back();  // the samples below 1 µs come first
    if (seen >= wanted) return std::min<qint64>(1000, maxNs_);
    for (int b = 0; b < kStepsPerOctave * kOctaves; ++b) {
        seen += buckets_[b];
        // The result is capped at maxNs_, so no percentile exceeds the largest sample.
        if (seen >= wanted) return std::min(upperEdgeNs(b), maxNs_);
    }
    return maxNs_;
}

void LatencyHistogram::clear() {
    buckets_.fill(0);
    count_ = 0;
    maxNs_ = 0;
}

}  // namespace vc
