// The time from the Start of a scan job to its first wallpaper on a large
// tree, with the loading dialog shown (its progress text) and hidden, runs
// alternating; prints the best of each and the ratio shown/hidden. The real
// ScanJob, scan and ordering run against the real tree; the windows, the
// desktop and the registry are the test host's records, so that only the
// job's own work is timed. Usage: first_wallpaper_bench TREE [RUNS]
#include "common/Clock.h"
#include "engine/ScanJob.h"
#include "host/JobRig.h"
#include "host/TestRegistry.h"
#include "platform/DirectoryReader.h"
#include "settings/AppSettings.h"
#include "settings/SettingsKeys.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

using namespace zarvo;

struct Run {
    double seconds;
    std::size_t progressTexts;
    int images;
};

Run FirstWallpaper(const char* tree, bool loadingShown) {
    test::JobRig rig;
    test::TestRegistry registry;
    registry.SetDword(keys::Settings, keys::Loading, loadingShown ? 0 : 1);
    registry.SetDword(keys::Settings, keys::Position, 0);
    registry.SetDword(keys::Settings, keys::Sort, 0);
    registry.SetDword(keys::Settings, keys::SubDir, 1);
    registry.SetDword(keys::Dirs, keys::Count, 1);
    rig.views.directories = {PathToText(tree)};
    const auto reader = CreateDirectoryReader();
    AppSettings settings;

    const auto start = std::chrono::steady_clock::now();
    auto job = std::make_unique<ScanJob>(
        ScanJob::Services{registry.registry(), *reader, rig.applier, rig.ui, rig.dispatcher, SystemClock(), rig.resume},
        settings, rig.views.Views());
    if (!job->Start()) {
        std::fprintf(stderr, "the job did not start\n");
        std::exit(1);
    }
    // The user-interface thread serves the job's posts as they come.
    while (!rig.dispatcher.RunUntil([&] { return rig.desktop.ChangeCount() > 0 || !job->IsScanning(); })) {
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int images = job->Backgrounds().Count();
    job.reset();
    ScanJob::WaitForEndedJobs();
    rig.dispatcher.RunPending();
    if (rig.desktop.ChangeCount() == 0) {
        std::fprintf(stderr, "no wallpaper was applied\n");
        std::exit(1);
    }
    return Run{seconds, rig.views.progressTexts.size(), images};
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: first_wallpaper_bench TREE [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    // One run of each to warm the cache.
    FirstWallpaper(argv[1], true);
    double best[2] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    std::size_t texts = 0;
    int images = 0;
    for (int i = 0; i < runs; ++i) {
        for (const bool shown : {true, false}) {
            const Run run = FirstWallpaper(argv[1], shown);
            best[shown ? 0 : 1] = std::min(best[shown ? 0 : 1], run.seconds);
            if (shown) {
                texts = run.progressTexts;
                images = run.images;
            }
        }
    }
    std::printf("images: %d\n", images);
    std::printf("progress texts shown (last run): %zu\n", texts);
    std::printf("loading dialog shown, best of %d: %.0f ms\n", runs, best[0] * 1000);
    std::printf("loading dialog hidden, best of %d: %.0f ms\n", runs, best[1] * 1000);
    std::printf("%.3f\n", best[0] / best[1]);
    return 0;
}
