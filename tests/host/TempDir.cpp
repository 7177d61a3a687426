/*
 * The constructor makes a uniquely named directory under the temporary folder. The destructor
 * gives back write rights and removes the directory with everything in it, ignoring all errors.
 */
#include "host/TempDir.h"

#include <atomic>
#include <chrono>
#include <random>
#include <string>

namespace zarvo::test {

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device device;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // The name mixes a random number, a clock stamp and a process-wide counter; create_directory
    // answers false when the name is taken, so the loop retries with the next counter, and other
    // failures throw.
    for (;;) {
        const std::string name =
            "zarvo-test-" + std::to_string(device()) + "-" + std::to_string(stamp) + "-" + std::to_string(counter++);
        const auto candidate = std::filesystem::temp_directory_path() / name;
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code error;
    // Tests take write rights away from folders; give them back first.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, error);
    // Iteration stops at the first error; each subdirectory gets owner rights back so that
    // remove_all can delete what it holds.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_directory(error)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, error);
        }
    }
    // Errors from restoring rights are dropped; any failure to remove is ignored too, so the
    // destructor never throws.
    error.clear();
    std::filesystem::remove_all(path_, error);
}

} // namespace zarvo::test
