/*
 * Runs both sides pair by pair in alternating order, recording each pair's ratio and per-side
 * totals, and prints one summary line. Median, Low and High index the sorted ratios Run leaves
 * behind.
 */
#include "pairs.h"

#include <algorithm>
#include <cstdio>

namespace BenchPairs {

namespace {
constexpr double kMicrosecondsPerSecond = 1e6;
constexpr double kMillisecondsPerSecond = 1e3;

// "18.2 us" below a millisecond, "4.62 ms" above.
void PrintTime(const char *name, double seconds)
{
    if (seconds < 1 / kMillisecondsPerSecond)
        std::printf("%s %.1f us", name, seconds * kMicrosecondsPerSecond);
    else
        std::printf("%s %.2f ms", name, seconds * kMillisecondsPerSecond);
}
} // namespace

double TFigures::Median() const
{
    const qsizetype middle = ratios.size() / 2;
    // Needs sorted, non-empty ratios; an even count averages the two middle ones, so four ratios
    // give the mean of ratios[1] and ratios[2].
    return ratios.size() % 2 ? ratios[middle] : (ratios[middle - 1] + ratios[middle]) / 2;
}

std::optional<TFigures> Run(int pairs, const TRound &measured, const TRound &reference)
{
    TFigures figures;
    for (int pair = 0; pair < pairs; ++pair) {
        double measuredSeconds = 0, referenceSeconds = 0;
        for (int turn = 0; turn < 2; ++turn) {
            // Pair 0 runs measured then reference, pair 1 reference then measured, and so on.
            if ((pair + turn) % 2 == 0)
                measuredSeconds = measured();
            else
                referenceSeconds = reference();
        }
        // A zero or negative time is how a round reports failure, so one bad round abandons the
        // whole run.
        if (measuredSeconds <= 0 || referenceSeconds <= 0) {
            std::fprintf(stderr, "a round failed in pair %d\n", pair + 1);
            return std::nullopt;
        }
        figures.ratios << measuredSeconds / referenceSeconds;
        figures.measured += measuredSeconds;
        figures.reference += referenceSeconds;
    }
    std::sort(figures.ratios.begin(), figures.ratios.end());
    return figures;
}

void Print(const char *what, const char *measuredName, const char *referenceName,
           const TFigures &figures, int items, double target)
{
    // One round per side per pair: 41 pairs of 300 items divide each total by 12300.
    const double perSide = double(figures.ratios.size()) * items;
    std::printf("%s:  ", what);
    PrintTime(referenceName, figures.reference / perSide);
    std::printf("  ");
    PrintTime(measuredName, figures.measured / perSide);
    std::printf("  median ratio %.2f (range %.2f to %.2f; target <= %.2f)\n", figures.Median(),
                figures.Low(), figures.High(), target);
}

} // namespace BenchPairs
