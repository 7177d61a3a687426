/*
 * On Windows the tests use the user's own registry, so the temporary folder goes unused and there
 * is no settings file path.
 */
#include "host/TestRegistry.h"
#include "platform/PlatformFactory.h"

namespace zarvo::test {

std::unique_ptr<Registry> MakePlatformTestRegistry(const TempDir&) {
    return CreateUserRegistry();
}

std::filesystem::path TestRegistry::RegFilePath() const {
    return {};
}

} // namespace zarvo::test
