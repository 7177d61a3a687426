// Scans a tree with sub-directories into a BackgroundList, as the scan job
// does, and prints the number of images found. Timed from outside by
// bench/scan-vs-find.sh.
#include "engine/BackgroundList.h"
#include "engine/ImageScan.h"
#include "platform/DirectoryReader.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: scan_bench TREE\n");
        return 2;
    }
    const auto reader = zarvo::CreateDirectoryReader();
    zarvo::ImageScan scan(*reader);
    zarvo::BackgroundList list;
    scan.ScanPath(list, argv[1], true);
    list.FinishBuilding();
    std::printf("%d\n", list.Count());
    return 0;
}
