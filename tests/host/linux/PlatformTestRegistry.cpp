/*
 * Builds the Linux test registry as a RegFileRegistry whose settings file and autostart folder lie
 * under the temporary folder, and gives tests that file's path.
 */
#include "host/TempDir.h"
#include "host/TestRegistry.h"
#include "platform/linux/settings/RegFileRegistry.h"

namespace zarvo::test {

std::unique_ptr<Registry> MakePlatformTestRegistry(const TempDir& dir) {
    return std::make_unique<RegFileRegistry>(dir / "config" / "zarvo-desktop" / "registry.reg",
                                             dir / "config" / "autostart");
}

std::filesystem::path TestRegistry::RegFilePath() const {
    return dir_ / "config" / "zarvo-desktop" / "registry.reg";
}

} // namespace zarvo::test
