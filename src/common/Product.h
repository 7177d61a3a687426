#pragma once

// The product's name and version, the one place each is spelled. As bare
// literals they join literals of any width (u"Software\\" ZARVO_PRODUCT_NAME)
// and the resource compiler reads them as well.
#define ZARVO_PRODUCT_NAME "Zarvo Desktop"
#define ZARVO_PRODUCT_VERSION "1.23"

#ifndef RC_INVOKED
namespace zarvo {
inline constexpr char16_t ProductName[] = u"" ZARVO_PRODUCT_NAME;
} // namespace zarvo
#endif
