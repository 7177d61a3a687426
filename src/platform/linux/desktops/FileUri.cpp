/*
 * Converts between absolute local paths and file URIs. FromPath keeps unreserved bytes and "/" and
 * writes every other byte as "%" and two hex digits. ToPath checks the scheme without regard to
 * case, accepts only an empty or "localhost" host, and turns the escapes back into raw bytes.
 */
#include "platform/linux/desktops/FileUri.h"

#include "common/Hex.h"

namespace zarvo {

namespace {

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

} // namespace

std::string FileUri::FromPath(std::string_view absolutePath) {
    std::string uri = "file://";
    for (const char ch : absolutePath) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c) || c == '/') {
            uri += ch;
        } else {
            uri += '%';
            uri += UpperHexDigit(c >> 4);
            uri += UpperHexDigit(c);
        }
    }
    return uri;
}

std::optional<std::string> FileUri::ToPath(std::string_view uri) {
    constexpr std::string_view kScheme = "file://";
    if (uri.size() < kScheme.size()) {
        return std::nullopt;
    }
    for (size_t i = 0; i < kScheme.size(); ++i) {
        const char c = uri[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kScheme[i]) {
            return std::nullopt;
        }
    }
    std::string_view rest = uri.substr(kScheme.size());
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") {
        return std::nullopt;
    }
    rest = rest.substr(slash);
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        // The query and fragment are dropped. FromPath escapes "?" and "#", so the paths it makes
        // are never cut short here.
        if (rest[i] == '?' || rest[i] == '#') {
            break;
        }
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // An escape needs two characters after the "%", so a trailing "%4" is rejected.
        if (i + 2 >= rest.size()) {
            return std::nullopt;
        }
        const int high = HexValue(rest[i + 1]);
        const int low = HexValue(rest[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // "%2F" gives "/", and "%00" puts a NUL byte into the path.
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return path;
}

} // namespace zarvo
