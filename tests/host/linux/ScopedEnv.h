#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace zarvo::test {

// Environment variables as a test sets them, each put back as it was when
// the object goes.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

    // No value removes the variable.
    void Set(const std::string& name, const std::optional<std::string>& value) {
        if (saved_.count(name) == 0) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
    void Unset(const std::string& name) { Set(name, std::nullopt); }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

} // namespace zarvo::test
