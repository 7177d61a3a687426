#pragma once

#include "platform/linux/images/RgbImage.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zarvo {

// The program's own background: one surface on the bottom layer of each
// output of a compositor that offers the wlroots layer shell, below every
// window and panel and above whatever the user's own background client draws
// on the background layer. It has its own connection to the compositor and
// its own thread, apart from the toolkit's; while nothing changes that thread
// sleeps.
class LayerBackground {
public:
    // Lays the picture out for an output of that many pixels; nothing when
    // the picture cannot be read. Called on Show's thread for the outputs
    // present then, and on the background's own thread for outputs that come
    // later or change their size.
    using Painter = std::function<std::optional<RgbImage>(int width, int height)>;

    enum class Result {
        Shown,
        Unreadable,   // the painter had nothing for an output
        NoLayerShell, // no compositor, or one without the layer shell
        Refused,      // the compositor closed a surface or the connection
    };

    // display: a socket name or path as WAYLAND_DISPLAY takes it; empty uses WAYLAND_DISPLAY.
    explicit LayerBackground(std::string display);
    ~LayerBackground();
    LayerBackground(const LayerBackground&) = delete;
    LayerBackground& operator=(const LayerBackground&) = delete;

    // Whether a compositor is reachable and offers the layer shell.
    bool Available();
    // Puts the picture on every output and keeps it there, on outputs that
    // come later too; returns once each present output shows it.
    Result Show(Painter painter);
    // Takes the surfaces away; returns once the compositor has seen it.
    void Hide();
    // Whether our surfaces are up.
    bool Showing();
    // Returns when the compositor's connection ends (the end of the session).
    void WaitUntilLost();

private:
    class Session;
    // A session whose connection broke is replaced at the next request.
    Session* Connected();

    std::string display_;
    std::unique_ptr<Session> session_;
};

} // namespace zarvo
