// Measures the heap that a BackgroundList holds for the images of a tree,
// scanned and shuffled as the scan job does, against the bytes of the paths
// themselves. Target: at most 48 bytes per image beyond the path bytes.
// Usage: list_memory_bench TREE
#include "engine/BackgroundList.h"
#include "engine/ImageScan.h"
#include "platform/DirectoryReader.h"

#include <cstdio>
#include <malloc.h>

namespace {

std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    // Small blocks from the arenas plus the large ones malloc maps by itself.
    return info.uordblks + info.hblkhd;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: list_memory_bench TREE\n");
        return 2;
    }
    const auto reader = zarvo::CreateDirectoryReader();
    zarvo::ImageScan scan(*reader);
    auto list = std::make_unique<zarvo::BackgroundList>();
    const std::size_t before = HeapInUse();
    scan.ScanPath(*list, argv[1], true);
    list->Shuffle(1);
    list->FinishBuilding();
    const std::size_t after = HeapInUse();

    const int count = list->Count();
    if (count == 0) {
        std::fprintf(stderr, "no image in %s\n", argv[1]);
        return 1;
    }
    std::size_t pathBytes = 0;
    for (int i = 0; i < count; ++i) {
        pathBytes += list->At(i)->native().size() * sizeof(zarvo::BackgroundList::Char);
    }
    const double images = count;
    const double held = static_cast<double>(after - before);
    std::printf("images: %d\n", count);
    std::printf("path bytes: %zu (%.1f per image)\n", pathBytes, static_cast<double>(pathBytes) / images);
    std::printf("heap held by the list: %.0f bytes (list's own account: %zu)\n", held, list->MemoryUsage());
    std::printf("bytes per image beyond the path bytes: %.1f\n", (held - static_cast<double>(pathBytes)) / images);
    return 0;
}
