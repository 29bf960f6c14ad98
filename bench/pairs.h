// Two sides measured in interleaved pairs of rounds: each pair runs one round of each, the order
// swapped every pair, so that a machine that slows down or speeds up weighs on both sides alike.
// The figure is the median of the pairs' ratios, which a few rounds caught by the scheduler on a
// shared machine do not move; the range shows how much they did.
#pragma once

#include <QList>
#include <functional>
#include <optional>

namespace BenchPairs {

// Seconds one round took; zero or less when it failed.
using TRound = std::function<double()>;

struct TFigures {
    QList<double> ratios; // measured / reference, one per pair, sorted
    double measured = 0;  // seconds, summed over every round of the side
    double reference = 0;
    double Median() const;
    double Low() const { return ratios.first(); }
    double High() const { return ratios.last(); }
};

// Runs `pairs` pairs (the measured side first in the first pair); nothing, and the failed pair
// named on stderr, when a round failed.
std::optional<TFigures> Run(int pairs, const TRound &measured, const TRound &reference);

// One line: what was measured, each side's mean time per item (`items` in a round), the median
// ratio with its range, and the target the ratio is held to.
void Print(const char *what, const char *measuredName, const char *referenceName,
           const TFigures &figures, int items, double target);

} // namespace BenchPairs
