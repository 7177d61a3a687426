#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zarvo {

// file:// URIs for local paths (raw bytes, as Linux keeps file names).
class FileUri {
public:
    // "file://" and the absolute path with every byte other than an unreserved
    // character or "/" percent-escaped.
    static std::string FromPath(std::string_view absolutePath);
    // The path of a local file URI (empty host or "localhost"); nothing for
    // any other URI or a broken escape.
    static std::optional<std::string> ToPath(std::string_view uri);
};

} // namespace zarvo
