#pragma once

#include "common/Product.h"
#include "ui/Dialog.h"

namespace zarvo {

// The About box: product, author, two links and the picture.
class CAboutDlg : public Dialog {
public:
    static constexpr char16_t Product[] = u"" ZARVO_PRODUCT_NAME " v" ZARVO_PRODUCT_VERSION;
    static constexpr char16_t Address[] = u"zarvo@example.org";
    static constexpr char16_t HomePage[] = u"https://zarvo-desktop.example.org/";
    static constexpr std::uint32_t LinkColour = 0x000080;

    CAboutDlg();
};

} // namespace zarvo
