#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zarvo::desktoptest {

// What the tests look at on an X server, without Xlib's macros leaking into
// the test files.
class X11TestDisplay {
public:
    explicit X11TestDisplay(const std::string& name);
    ~X11TestDisplay();
    X11TestDisplay(const X11TestDisplay&) = delete;
    X11TestDisplay& operator=(const X11TestDisplay&) = delete;

    bool IsOpen() const { return display_ != nullptr; }
    // The root window's pixels as 0xRRGGBB, rows from the top.
    std::vector<std::uint32_t> RootPixels(int* width, int* height);
    // A PIXMAP property of the root window; 0 when there is none.
    unsigned long RootPixmapProperty(const char* name);
    // The width of a pixmap, 0 when the server does not know it.
    unsigned PixmapWidth(unsigned long pixmap);

private:
    void* display_;
};

} // namespace zarvo::desktoptest
