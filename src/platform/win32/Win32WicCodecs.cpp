/*
 * Asks WIC for each installed decoder and records whether any of them lists the .webp or .avif
 * extension. Decodable opens its own COM scope, creates the imaging factory and walks the decoder
 * enumerator one item at a time, releasing each interface by hand. If the factory cannot be made,
 * the formats come back as PictureFormats starts them. A decoder whose extension list cannot be
 * read only counts as listing nothing.
 */
#include "platform/win32/Win32WicCodecs.h"

#include "platform/win32/Win32ComScope.h"

#include <windows.h>

#include <wincodec.h>

#include <cwctype>
#include <string>

namespace zarvo {

namespace {

// A codec's extensions come as one list, ".webp" or ".heic,.heif,.avif".
bool ListsExtension(std::wstring list, const std::wstring& extension) {
    // Lowercased so that ".WEBP" matches too; the extension passed in must already be lowercase.
    for (wchar_t& c : list) {
        c = static_cast<wchar_t>(std::towlower(c));
    }
    std::size_t start = 0;
    // The "<=" also tests the empty piece after a trailing comma: ".a," is compared as ".a" and
    // then "", and the loop ends once start passes the end.
    while (start <= list.size()) {
        const std::size_t comma = list.find(L',', start);
        const std::size_t end = comma == std::wstring::npos ? list.size() : comma;
        if (list.compare(start, end - start, extension) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

std::wstring FileExtensions(IWICBitmapCodecInfo* codec) {
    UINT length = 0;
    // The first call, with no buffer, asks only for the length, which counts the closing zero.
    if (FAILED(codec->GetFileExtensions(0, nullptr, &length)) || length == 0) {
        return {};
    }
    std::wstring text(length, L'\0');
    if (FAILED(codec->GetFileExtensions(length, text.data(), &length))) {
        return {};
    }
    // Drops the closing zero that the length included, so that comparisons see only the text.
    text.resize(length > 0 ? length - 1 : 0);
    return text;
}

} // namespace

PictureFormats Win32WicCodecs::Decodable() {
    ComScope com;
    PictureFormats formats;
    IWICImagingFactory* factory = nullptr;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory)))) {
        return formats;
    }
    IEnumUnknown* decoders = nullptr;
    if (SUCCEEDED(factory->CreateComponentEnumerator(WICDecoder, WICComponentEnumerateDefault, &decoders))) {
        IUnknown* item = nullptr;
        ULONG fetched = 0;
        // Next stops with S_FALSE once the enumerator runs out.
        while (decoders->Next(1, &item, &fetched) == S_OK && fetched == 1) {
            IWICBitmapCodecInfo* codec = nullptr;
            if (SUCCEEDED(item->QueryInterface(IID_PPV_ARGS(&codec)))) {
                const std::wstring extensions = FileExtensions(codec);
                formats.webp = formats.webp || ListsExtension(extensions, L".webp");
                formats.avif = formats.avif || ListsExtension(extensions, L".avif");
                codec->Release();
            }
            item->Release();
        }
        decoders->Release();
    }
    factory->Release();
    return formats;
}

} // namespace zarvo
