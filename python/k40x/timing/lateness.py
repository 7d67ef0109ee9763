"""Lateness of timed updates, summed up as min, median, p99 and max in bounded memory."""

from __future__ import annotations

from dataclasses import dataclass

__all__ = ["LatenessRecorder", "LatenessSummary"]

# Buckets exact below 1024 ns and 1/1024 of a power of two wide above, as the
# k40x tool keeps them, so both give the same percentiles for the same samples.
_SUB_BITS = 10
_SUB = 1 << _SUB_BITS


def _bucket_of(value: int) -> int:
    if value < _SUB:
        return value
    shift = value.bit_length() - 1 - _SUB_BITS
    return ((shift + 1) << _SUB_BITS) + ((value >> shift) - _SUB)


def _bucket_floor(bucket: int) -> int:
    """The smallest value that falls in the bucket."""
    if bucket < _SUB:
        return bucket
    shift = (bucket >> _SUB_BITS) - 1
    return (_SUB + (bucket & (_SUB - 1))) << shift


@dataclass(frozen=True)
class LatenessSummary:
    """Nanoseconds; all 0 when no update was measured."""

    count: int = 0
    min_ns: int = 0
    median_ns: int = 0
    p99_ns: int = 0
    max_ns: int = 0


class LatenessRecorder:
    """A histogram of lateness: a percentile is within 0.1 % of the true sample,
    min and max are exact, and memory stays bounded however long the run.
    Negative lateness counts as 0."""

    def __init__(self) -> None:
        self._buckets: dict[int, int] = {}
        self._count = 0
        self._min = 0
        self._max = 0

    def add(self, lateness_ns: int) -> None:
        value = max(lateness_ns, 0)
        bucket = _bucket_of(value)
        self._buckets[bucket] = self._buckets.get(bucket, 0) + 1
        self._min = value if self._count == 0 else min(self._min, value)
        self._max = value if self._count == 0 else max(self._max, value)
        self._count += 1

    def summary(self) -> LatenessSummary:
        if self._count == 0:
            return LatenessSummary()
        # Nearest rank: the smallest sample with at least p % of the samples
        # at or below it.
        ranks = [max(1, (self._count * percent + 99) // 100) for percent in (50, 99)]
        found: list[int] = []
        seen = 0
        for bucket in sorted(self._buckets):
            seen += self._buckets[bucket]
            while len(found) < len(ranks) and seen >= ranks[len(found)]:
                found.append(min(max(_bucket_floor(bucket), self._min), self._max))
        return LatenessSummary(self._count, self._min, found[0], found[1], self._max)
