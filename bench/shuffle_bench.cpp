// Shuffles 1,000,000 backgrounds (and reads them all back in playing order)
// and prints the best time of several runs. Target: the shuffle under 100 ms.
// Usage: shuffle_bench [COUNT] [RUNS]
#include "engine/BackgroundList.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Processor time of this program: on a shared machine the wall clock also
// counts the time others had the processor.
double CpuMilliseconds() {
    return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

void Fill(zarvo::BackgroundList& list, int count) {
    for (int i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/tmp/zarvo-tree/album%03d/roll%03d/IMG_%07d.jpg", i / 10000, (i / 100) % 100,
                      i);
        list.Append(std::filesystem::path(name));
    }
    list.UpdateCount();
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    double bestShuffle = 1e30;
    double bestListing = 1e30;
    double bestText = 1e30;
    double bestShuffleCpu = 1e30;
    for (int run = 0; run < runs; ++run) {
        zarvo::BackgroundList list;
        Fill(list, count);
        const auto start = std::chrono::steady_clock::now();
        const double startCpu = CpuMilliseconds();
        list.Shuffle(static_cast<std::uint32_t>(run + 1));
        const double shuffledCpu = CpuMilliseconds();
        const auto shuffled = std::chrono::steady_clock::now();
        list.FinishBuilding();
        // Every stored path in playing order, then every row as text as the
        // backgrounds list reads it.
        std::size_t chars = 0;
        for (int i = 0; i < list.Count(); ++i) {
            chars += list.NativeAt(i)->size();
        }
        const auto listed = std::chrono::steady_clock::now();
        for (int i = 0; i < list.Count(); ++i) {
            chars += list.TextAt(i)->size();
        }
        const auto asText = std::chrono::steady_clock::now();
        if (chars == 0) {
            return 1;
        }
        bestShuffle = std::min(bestShuffle, Milliseconds(shuffled - start));
        bestShuffleCpu = std::min(bestShuffleCpu, shuffledCpu - startCpu);
        bestListing = std::min(bestListing, Milliseconds(listed - shuffled));
        bestText = std::min(bestText, Milliseconds(asText - listed));
    }
    std::printf("entries: %d\n", count);
    std::printf("reading every path in playing order, best of %d: %.1f ms\n", runs, bestListing);
    std::printf("reading every row as text in playing order, best of %d: %.1f ms\n", runs, bestText);
    std::printf("shuffle best of %d: %.1f ms wall, %.1f ms processor\n", runs, bestShuffle, bestShuffleCpu);
    return 0;
}
