/*
 * Builds the test registry as a HiveRegistry whose file and autostart folder lie under the
 * temporary folder, and gives tests that file's path through HiveFile.
 */
#include "host/TempDir.h"
#include "host/TestRegistry.h"
#include "platform/posix/HiveRegistry.h"

namespace zarvo::test {

std::unique_ptr<Registry> MakePlatformTestRegistry(const TempDir& dir) {
    return std::make_unique<HiveRegistry>(dir / "config" / "zarvo-desktop" / "registry.reg",
                                          dir / "config" / "autostart");
}

std::filesystem::path TestRegistry::HiveFile() const {
    return dir_ / "config" / "zarvo-desktop" / "registry.reg";
}

} // namespace zarvo::test
