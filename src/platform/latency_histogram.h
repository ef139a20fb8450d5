#pragma once
// Durations counted in buckets that grow by a sixteenth of an octave (about 4.4 %), from
// one microsecond to over an hour: a percentile comes out within that step, in constant
// memory however long a station runs. One thread writes and reads it.
#include <QtGlobal>
#include <array>
#include <cstdint>

namespace vc {

class LatencyHistogram {
public:
    void add(qint64 ns);
    quint64 count() const { return count_; }
    qint64 maxNs() const { return maxNs_; }
    // The smallest duration that `fraction` (0..1) of the samples do not exceed, rounded up
    // to its bucket's upper edge (never above the longest sample); 0 without samples.
    qint64 percentileNs(double fraction) const;
    void clear();

private:
    static constexpr int kStepsPerOctave = 16;
    static constexpr int kOctaves = 32;  // 1 µs · 2^32: 71 minutes
    static int bucketOf(qint64 ns);
    static qint64 upperEdgeNs(int bucket);

    std::array<quint64, kStepsPerOctave * kOctaves + 1> buckets_{};  // the last: below 1 µs
    quint64 count_ = 0;
    qint64 maxNs_ = 0;
};

}  // namespace vc
