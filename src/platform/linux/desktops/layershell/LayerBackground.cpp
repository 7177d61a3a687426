/*
 * Shows a picture as the background of every Wayland output through the wlr layer-shell protocol,
 * on a connection owned by a Session with its own thread. That thread runs Loop, which holds
 * mutex_ except while it polls, so every protocol callback and every posted command runs under the
 * mutex. Other threads hand Wayland work to it through Run, which queues a command, wakes the poll
 * with an eventfd and waits until the command has run. Show makes surfaces, waits for their sizes,
 * paints once per distinct pixel size with the lock released, then attaches on the thread and
 * round-trips to learn the outcome. The loop later repaints outputs that appear, resize or change
 * scale.
 */
#include "platform/linux/desktops/layershell/LayerBackground.h"

#include "platform/linux/desktops/layershell/ShmBuffer.h"

#include "layer-shell-v1-client.h"

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zarvo {

namespace {

// What a compositor that answers at all answers within.
constexpr auto kAnswerBound = std::chrono::seconds(5);
// The namespace given to every layer surface this code creates.
constexpr char kNamespace[] = "wallpaper";

} // namespace

// One connection to a compositor; the LayerBackground wrapper replaces it as a whole when it stops
// being usable.
class LayerBackground::Session {
public:
    explicit Session(const std::string& display);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Needs the three globals bound and the connection intact; a session lacking any of them never
    // started its thread.
    bool Usable() {
        const std::lock_guard lock(mutex_);
        return display_ != nullptr && compositor_ != nullptr && shm_ != nullptr && shell_ != nullptr && !broken_;
    }
    Result Show(Painter painter);
    void Hide();
    // True from a Show that installed a painter until Hide or a broken connection.
    bool Showing() {
        const std::lock_guard lock(mutex_);
        return painter_ != nullptr && !broken_;
    }
    // Returns only once the connection breaks; on a healthy connection it blocks indefinitely.
    void WaitUntilLost() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return broken_; });
    }

private:
    // One element per wl_output global, found by its registry name; the listeners get a pointer to
    // it as their data.
    struct Output {
        std::uint32_t name = 0;
        wl_output* output = nullptr;
        int scale = 1;
        bool ready = false; // its first description is complete
        wl_surface* surface = nullptr;
        zwlr_layer_surface_v1* layer = nullptr;
        bool configured = false;
        bool closed = false;
        int width = 0; // in surface coordinates
        int height = 0;
        std::unique_ptr<ShmBuffer> buffer;
        // 0 means nothing shown; generation_ reaches 1 at the first Show, so a fresh surface
        // always differs from it.
        std::uint64_t painted = 0; // the generation it shows, at that size in pixels
        int paintedWidth = 0;
        int paintedHeight = 0;
        int paintedScale = 0;
        // Surface size times the output scale, e.g. 960x540 at scale 2 is 1920x1080 pixels.
        int PixelWidth() const { return width * std::max(1, scale); }
        int PixelHeight() const { return height * std::max(1, scale); }
    };

    // Before the thread runs: waits, within a bound, for the compositor's answers so far.
    bool FirstRoundTrip();
    // Runs on the connection's thread, which holds mutex_ while it runs it.
    void Run(std::function<void()> command, std::unique_lock<std::mutex>& lock);
    // Waits for the compositor to have handled every request sent so far.
    bool RoundTrip(std::unique_lock<std::mutex>& lock);
    void Loop();
    void Break() {
        broken_ = true;
        changed_.notify_all();
    }

    void MakeSurface(Output& output);
    void DropSurface(Output& output);
    void Attach(Output& output, const RgbImage& picture);
    void DamageAll(Output& output, int pixelWidth, int pixelHeight);
    // Draws the shown painter's picture on an output that lacks it.
    void Paint(Output& output);
    Output* Find(std::uint32_t name);

    static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
    static void GlobalRemove(void* data, wl_registry* registry, std::uint32_t name);
    static void OutputScale(void* data, wl_output* output, std::int32_t factor);
    static void OutputDone(void* data, wl_output* output);
    static void Configure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t width,
                          std::uint32_t height);
    static void Closed(void* data, zwlr_layer_surface_v1* layer);

    static const wl_registry_listener kRegistryListener;
    static const wl_output_listener kOutputListener;
    static const zwlr_layer_surface_v1_listener kLayerListener;

    std::mutex mutex_;
    std::condition_variable changed_;
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    std::uint32_t compositorVersion_ = 0;
    wl_shm* shm_ = nullptr;
    zwlr_layer_shell_v1* shell_ = nullptr;
    // A list: listeners hold pointers to its elements.
    std::list<Output> outputs_;
    // Null while hidden; the loop paints only while it is set.
    Painter painter_;
    // Raised by each Show so that every output's painted no longer matches and gets the new
    // picture.
    std::uint64_t generation_ = 0;
    // unreadable_ is set by Paint and refused_ by Attach; Show clears both before attaching and
    // reads them after its round trip.
    bool unreadable_ = false;
    bool refused_ = false;
    bool broken_ = false;
    bool stopping_ = false;
    // An eventfd that Run and the destructor write to so the loop's poll returns.
    int wake_ = -1;
    std::deque<std::function<void()>> commands_;
    // Commands run in the order posted, so a ticket number is done once commandsRun_ reaches it.
    std::uint64_t commandsRun_ = 0;
    std::uint64_t commandsPosted_ = 0;
    std::thread thread_;
};

const wl_registry_listener LayerBackground::Session::kRegistryListener = {&Session::Global, &Session::GlobalRemove};

// Only done and scale are used; the other events are ignored, and outputs are bound at version 2
// or lower.
const wl_output_listener LayerBackground::Session::kOutputListener = {
    [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const char*,
       const char*, std::int32_t) {},
    [](void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {},
    &Session::OutputDone,
    &Session::OutputScale,
    [](void*, wl_output*, const char*) {},
    [](void*, wl_output*, const char*) {},
};

const zwlr_layer_surface_v1_listener LayerBackground::Session::kLayerListener = {&Session::Configure, &Session::Closed};

// An empty name lets libwayland choose the display from the environment.
LayerBackground::Session::Session(const std::string& display) {
    display_ = wl_display_connect(display.empty() ? nullptr : display.c_str());
    if (display_ == nullptr) {
        return;
    }
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    // The globals, then what the outputs say about themselves.
    if (!FirstRoundTrip() || !FirstRoundTrip()) {
        // A compositor that did not answer in time leaves the session broken, and Connected tries
        // a new one next time.
        broken_ = true;
        return;
    }
    // Without the compositor, shm or layer-shell globals no thread starts and Usable stays false.
    if (compositor_ == nullptr || shm_ == nullptr || shell_ == nullptr) {
        return;
    }
    // Nonblocking, so the loop's drain of it never waits.
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) {
        broken_ = true;
        return;
    }
    thread_ = std::thread([this] { Loop(); });
}

// Runs on the constructing thread before Loop exists, so it dispatches without taking the mutex.
bool LayerBackground::Session::FirstRoundTrip() {
    // A compositor that does not answer must not hold up the program's start.
    bool done = false;
    static const wl_callback_listener kListener = {
        [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }};
    wl_callback* callback = wl_display_sync(display_);
    wl_callback_add_listener(callback, &kListener, &done);
    const auto deadline = std::chrono::steady_clock::now() + kAnswerBound;
    const int fd = wl_display_get_fd(display_);
    while (!done) {
        // Events already queued are dispatched first; they may include the callback that sets
        // done.
        if (wl_display_dispatch_pending(display_) < 0 || wl_display_flush(display_) < 0) {
            break;
        }
        if (done) {
            break;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        // A nonzero result means events are still queued, so the loop dispatches again before
        // reading.
        if (wl_display_prepare_read(display_) != 0) {
            continue; // events queued meanwhile: dispatched above
        }
        pollfd wait{fd, POLLIN, 0};
        // A timeout or poll error ends the wait, and the prepared read must be cancelled.
        if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
            wl_display_cancel_read(display_);
            break;
        }
        if (wl_display_read_events(display_) < 0) {
            break;
        }
    }
    wl_callback_destroy(callback);
    return done;
}

// The loop checks stopping_ only after its poll returns, so the eventfd write is what wakes it
// before the join.
LayerBackground::Session::~Session() {
    if (thread_.joinable()) {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
        thread_.join();
    }
    if (wake_ >= 0) {
        ::close(wake_);
    }
    if (display_ == nullptr) {
        return;
    }
    // Runs after the thread has stopped, so the objects are destroyed without the mutex.
    for (auto& output : outputs_) {
        DropSurface(output);
        wl_output_destroy(output.output);
    }
    outputs_.clear();
    if (shell_ != nullptr) {
        zwlr_layer_shell_v1_destroy(shell_);
    }
    if (shm_ != nullptr) {
        wl_shm_destroy(shm_);
    }
    if (compositor_ != nullptr) {
        wl_compositor_destroy(compositor_);
    }
    wl_registry_destroy(registry_);
    wl_display_flush(display_);
    wl_display_disconnect(display_);
}

// Only the first compositor, shm and layer-shell globals are bound; every output global gets its
// own element.
void LayerBackground::Session::Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                                      std::uint32_t version) {
    auto* self = static_cast<Session*>(data);
    const std::string_view kind = interface;
    if (kind == wl_compositor_interface.name && self->compositor_ == nullptr) {
        // Capped at 4; DamageAll reads this to choose buffer-coordinate damage.
        self->compositorVersion_ = std::min<std::uint32_t>(version, 4);
        self->compositor_ = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, self->compositorVersion_));
    } else if (kind == wl_shm_interface.name && self->shm_ == nullptr) {
        self->shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (kind == zwlr_layer_shell_v1_interface.name && self->shell_ == nullptr) {
        self->shell_ = static_cast<zwlr_layer_shell_v1*>(
            wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, std::min<std::uint32_t>(version, 4)));
    } else if (kind == wl_output_interface.name) {
        // The list keeps this element's address fixed while other outputs come and go.
        Output& output = self->outputs_.emplace_back();
        output.name = name;
        output.output = static_cast<wl_output*>(
            wl_registry_bind(registry, name, &wl_output_interface, std::min<std::uint32_t>(version, 2)));
        wl_output_add_listener(output.output, &kOutputListener, &output);
    }
}

// Called from dispatch on the loop thread, under the mutex.
void LayerBackground::Session::GlobalRemove(void* data, wl_registry*, std::uint32_t name) {
    auto* self = static_cast<Session*>(data);
    const auto gone = std::find_if(self->outputs_.begin(), self->outputs_.end(),
                                   [&](const Output& output) { return output.name == name; });
    if (gone != self->outputs_.end()) {
        self->DropSurface(*gone);
        wl_output_destroy(gone->output);
        self->outputs_.erase(gone);
        // Lets a Show waiting for configures recheck without the removed output.
        self->changed_.notify_all();
    }
}

LayerBackground::Session::Output* LayerBackground::Session::Find(std::uint32_t name) {
    for (auto& output : outputs_) {
        if (output.name == name) {
            return &output;
        }
    }
    return nullptr;
}

void LayerBackground::Session::OutputScale(void* data, wl_output*, std::int32_t factor) {
    // A factor below 1 is stored as 1.
    static_cast<Output*>(data)->scale = std::max(1, factor);
}

void LayerBackground::Session::OutputDone(void* data, wl_output*) {
    // The loop gives it a surface once it has a picture to show.
    static_cast<Output*>(data)->ready = true;
}

// The configure is acknowledged at once; the loop or Show draws at the new size afterwards.
void LayerBackground::Session::Configure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial,
                                         std::uint32_t width, std::uint32_t height) {
    auto& output = *static_cast<Output*>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    output.configured = true;
    // Clamped to 32768 so that the pixel size, times the scale, stays in int range for the usual
    // factors.
    output.width = static_cast<int>(std::min<std::uint32_t>(width, 1u << 15));
    output.height = static_cast<int>(std::min<std::uint32_t>(height, 1u << 15));
}

void LayerBackground::Session::Closed(void* data, zwlr_layer_surface_v1*) {
    auto& output = *static_cast<Output*>(data);
    // Handled by the loop, which drops the surface.
    output.closed = true;
}

// Does nothing for an output that already has a surface.
void LayerBackground::Session::MakeSurface(Output& output) {
    if (output.surface != nullptr) {
        return;
    }
    output.surface = wl_compositor_create_surface(compositor_);
    // Clicks go through to whatever is below, as they do on a desktop's own background.
    wl_region* nowhere = wl_compositor_create_region(compositor_);
    wl_surface_set_input_region(output.surface, nowhere);
    wl_region_destroy(nowhere);
    output.layer = zwlr_layer_shell_v1_get_layer_surface(shell_, output.surface, output.output,
                                                         ZWLR_LAYER_SHELL_V1_LAYER_BOTTOM, kNamespace);
    zwlr_layer_surface_v1_add_listener(output.layer, &kLayerListener, &output);
    // Size 0 with all four anchors leaves the size to the compositor, which then covers the whole
    // output.
    zwlr_layer_surface_v1_set_size(output.layer, 0, 0);
    zwlr_layer_surface_v1_set_anchor(output.layer,
                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // -1 places the surface under other surfaces' exclusive zones instead of being moved by them.
    zwlr_layer_surface_v1_set_exclusive_zone(output.layer, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(output.layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    // A fresh surface has no configure and no picture yet, so the loop and Show wait for its size.
    output.configured = false;
    output.closed = false;
    output.painted = 0;
    // The first commit carries no buffer; it asks the compositor for the first configure.
    wl_surface_commit(output.surface);
}

void LayerBackground::Session::DropSurface(Output& output) {
    if (output.layer != nullptr) {
        zwlr_layer_surface_v1_destroy(output.layer);
        output.layer = nullptr;
    }
    if (output.surface != nullptr) {
        wl_surface_destroy(output.surface);
        output.surface = nullptr;
    }
    output.buffer.reset();
    output.configured = false;
    output.painted = 0;
}

// Each call makes a new shm buffer from the painted picture.
void LayerBackground::Session::Attach(Output& output, const RgbImage& picture) {
    auto buffer = ShmBuffer::Make(shm_, picture);
    if (!buffer) {
        // A buffer that could not be made leaves the surface as it was and turns Show's result
        // into Refused.
        refused_ = true;
        return;
    }
    const int scale = std::max(1, output.scale);
    wl_surface_set_buffer_scale(output.surface, scale);
    wl_surface_attach(output.surface, buffer->buffer(), 0, 0);
    DamageAll(output, picture.width, picture.height);
    wl_surface_commit(output.surface);
    // The surface now holds the new buffer: the one before it is no longer
    // read, so at most two exist for a moment.
    output.buffer = std::move(buffer);
    output.painted = generation_;
    output.paintedWidth = picture.width;
    output.paintedHeight = picture.height;
    output.paintedScale = scale;
}

void LayerBackground::Session::DamageAll(Output& output, int pixelWidth, int pixelHeight) {
    // Version 4 damages in buffer pixels; older compositors take surface coordinates.
    if (compositorVersion_ >= 4) {
        wl_surface_damage_buffer(output.surface, 0, 0, pixelWidth, pixelHeight);
    } else {
        wl_surface_damage(output.surface, 0, 0, output.width, output.height);
    }
}

// Ends early without a painter, a configured surface, or when the compositor closed it.
void LayerBackground::Session::Paint(Output& output) {
    if (!painter_ || output.surface == nullptr || !output.configured || output.closed) {
        return;
    }
    const auto picture = painter_(output.PixelWidth(), output.PixelHeight());
    if (!picture) {
        // Not tried again until something changes.
        unreadable_ = true;
        // Records the generation and size as painted, so the loop does not call the painter again
        // on every pass.
        output.painted = generation_;
        output.paintedWidth = output.PixelWidth();
        output.paintedHeight = output.PixelHeight();
        output.paintedScale = output.scale;
        return;
    }
    Attach(output, *picture);
}

// Must be called with lock held on mutex_; the wait releases it so the loop can run the command.
void LayerBackground::Session::Run(std::function<void()> command, std::unique_lock<std::mutex>& lock) {
    const std::uint64_t ticket = ++commandsPosted_;
    commands_.push_back(std::move(command));
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
    // Also returns on a broken connection, whether or not the command ran.
    changed_.wait(lock, [&] { return commandsRun_ >= ticket || broken_; });
}

// The sync request is made on the loop thread, and done is set there by its callback.
bool LayerBackground::Session::RoundTrip(std::unique_lock<std::mutex>& lock) {
    bool done = false;
    wl_callback* callback = nullptr;
    static const wl_callback_listener kListener = {
        [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }};
    Run(
        [&] {
            callback = wl_display_sync(display_);
            wl_callback_add_listener(callback, &kListener, &done);
        },
        lock);
    // Waits at most kAnswerBound for the answer; false when it did not come or the connection
    // broke.
    const bool answered = changed_.wait_for(lock, kAnswerBound, [&] { return done || broken_; }) && done;
    if (callback != nullptr) {
        // Destroyed on the connection's thread, which may be dispatching it.
        Run([callback] { wl_callback_destroy(callback); }, lock);
    }
    return answered && !broken_;
}

// Uses libwayland's prepare-read, poll, read and dispatch cycle with the lock dropped only around
// the poll.
void LayerBackground::Session::Loop() {
    std::unique_lock lock(mutex_);
    const int fd = wl_display_get_fd(display_);
    while (!stopping_) {
        while (!commands_.empty()) {
            auto command = std::move(commands_.front());
            commands_.pop_front();
            command();
            ++commandsRun_;
            changed_.notify_all();
        }
        // Dispatches queued events until a read can be prepared.
        while (wl_display_prepare_read(display_) != 0) {
            if (wl_display_dispatch_pending(display_) < 0) {
                Break();
                return;
            }
        }
        // EAGAIN means the socket is full: the poll also waits for it to take more data.
        const bool mustWrite = wl_display_flush(display_) < 0;
        if (mustWrite && errno != EAGAIN) {
            wl_display_cancel_read(display_);
            Break();
            return;
        }
        // Released so other threads can post commands and read state while the loop waits.
        lock.unlock();
        pollfd fds[2] = {{fd, static_cast<short>(POLLIN | (mustWrite ? POLLOUT : 0)), 0}, {wake_, POLLIN, 0}};
        const int ready = ::poll(fds, 2, -1);
        lock.lock();
        // The read happens only when the display socket is readable or in error; otherwise the
        // prepared read is cancelled.
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
            if (wl_display_read_events(display_) < 0) {
                Break();
                return;
            }
        } else {
            wl_display_cancel_read(display_);
        }
        if ((fds[1].revents & POLLIN) != 0) {
            std::uint64_t count = 0;
            // Drains the eventfd counter so the next poll blocks again.
            [[maybe_unused]] const auto taken = ::read(wake_, &count, sizeof count);
        }
        if (wl_display_dispatch_pending(display_) < 0) {
            Break();
            return;
        }
        // Outputs that came, configured surfaces and changed scales.
        for (auto& output : outputs_) {
            // A surface the compositor closed is dropped once; closed is kept so no new surface is
            // made until Show or Hide clears it.
            if (output.closed && output.layer != nullptr) {
                DropSurface(output);
                output.closed = true;
            }
            // Nothing is drawn while hidden or before an output's first description is done.
            if (!painter_ || !output.ready) {
                continue;
            }
            if (output.surface == nullptr && !output.closed) {
                // An output that came while a picture is shown gets a surface here and is painted
                // after its configure.
                MakeSurface(output);
            } else if (!output.configured) {
                // A new surface waits for its first configure.
                continue;
            } else if (output.painted != generation_ || output.paintedWidth != output.PixelWidth() ||
                       output.paintedHeight != output.PixelHeight()) {
                // Repaints when the generation or the pixel size differs from what the output
                // shows.
                Paint(output);
            } else if (output.paintedScale != output.scale && output.buffer) {
                // As many pixels at another scale: the same buffer, read anew.
                wl_surface_set_buffer_scale(output.surface, output.scale);
                // Same pixels at another scale, e.g. 1920x1080 pixels at scale 1 becoming a
                // 960x540 surface at scale 2.
                DamageAll(output, output.paintedWidth, output.paintedHeight);
                wl_surface_commit(output.surface);
                output.paintedScale = output.scale;
            }
        }
        // Wakes waiters after each pass, such as Show waiting for every surface's configure.
        changed_.notify_all();
    }
}

// The painter is called only off the loop thread and with the lock released.
LayerBackground::Result LayerBackground::Session::Show(Painter painter) {
    std::unique_lock lock(mutex_);
    // Surfaces first, for every output that lacks one, and their sizes.
    Run(
        [&] {
            for (auto& output : outputs_) {
                // Show clears earlier closes, so outputs the compositor closed are tried again.
                output.closed = false;
                if (output.ready) {
                    MakeSurface(output);
                }
            }
        },
        lock);
    // Outputs still describing themselves do not hold the wait up.
    const auto allConfigured = [&] {
        return broken_ || std::all_of(outputs_.begin(), outputs_.end(), [](const Output& output) {
                   return !output.ready || output.configured || output.closed;
               });
    };
    // Refused when some surface got no configure within kAnswerBound.
    if (!changed_.wait_for(lock, kAnswerBound, allConfigured) || broken_) {
        return Result::Refused;
    }
    // The picture is laid out off the connection's thread, once for each size.
    struct Sized {
        int width;
        int height;
        std::optional<RgbImage> picture;
    };
    std::vector<Sized> pictures;
    std::vector<std::pair<std::uint32_t, std::size_t>> plan; // output, picture
    bool refused = false;
    for (const auto& output : outputs_) {
        // Any output the compositor closed refuses the whole show.
        refused = refused || output.closed;
        if (!output.configured || output.closed) {
            continue;
        }
        const int width = output.PixelWidth();
        const int height = output.PixelHeight();
        // Two 1920x1080 outputs and one 2560x1440 output need only two painter calls.
        auto same = std::find_if(pictures.begin(), pictures.end(),
                                 [&](const Sized& sized) { return sized.width == width && sized.height == height; });
        if (same == pictures.end()) {
            pictures.push_back({width, height, std::nullopt});
            same = pictures.end() - 1;
        }
        plan.emplace_back(output.name, static_cast<std::size_t>(same - pictures.begin()));
    }
    if (refused) {
        return Result::Refused;
    }
    lock.unlock();
    for (auto& sized : pictures) {
        sized.picture = painter(sized.width, sized.height);
        if (!sized.picture) {
            lock.lock();
            // What was on show stays; surfaces made for this picture alone go.
            if (!painter_) {
                Run(
                    [&] {
                        for (auto& output : outputs_) {
                            DropSurface(output);
                        }
                    },
                    lock);
            }
            return Result::Unreadable;
        }
    }
    lock.lock();
    unreadable_ = false;
    refused_ = false;
    Run(
        [&] {
            painter_ = std::move(painter);
            // The new generation is what makes the loop repaint outputs that the plan below skips.
            ++generation_;
            for (const auto& [name, index] : plan) {
                Output* output = Find(name);
                // Attaches only to an output that still exists, has a configured surface and keeps
                // the pixel size its picture was painted for.
                if (output != nullptr && output->surface != nullptr && output->configured &&
                    output->PixelWidth() == pictures[index].width && output->PixelHeight() == pictures[index].height) {
                    Attach(*output, *pictures[index].picture);
                }
            }
            // Outputs whose size changed meanwhile are drawn by the loop.
        },
        lock);
    // The command that read pictures by reference has already run.
    pictures.clear();
    // Lets the compositor answer the attaches, so closes and failed buffers are known before
    // reporting.
    if (!RoundTrip(lock)) {
        return Result::Refused;
    }
    const bool closed =
        std::any_of(outputs_.begin(), outputs_.end(), [](const Output& output) { return output.closed; });
    if (refused_ || closed) {
        return Result::Refused;
    }
    return unreadable_ ? Result::Unreadable : Result::Shown;
}

// Drops every surface and the painter; clearing closed lets a later Show start afresh on every
// output.
void LayerBackground::Session::Hide() {
    std::unique_lock lock(mutex_);
    Run(
        [&] {
            painter_ = nullptr;
            for (auto& output : outputs_) {
                DropSurface(output);
                output.closed = false;
            }
        },
        lock);
    // The result is not used; it only waits, within the bound, for the compositor to handle the
    // drops.
    RoundTrip(lock);
}

LayerBackground::LayerBackground(std::string display) : display_(std::move(display)) {}

LayerBackground::~LayerBackground() = default;

// A missing or unusable session, including one whose compositor lacks a needed global, is replaced
// by a new connection at every call.
LayerBackground::Session* LayerBackground::Connected() {
    if (!session_ || !session_->Usable()) {
        session_.reset();
        session_ = std::make_unique<Session>(display_);
    }
    return session_->Usable() ? session_.get() : nullptr;
}

bool LayerBackground::Available() {
    return Connected() != nullptr;
}

// NoLayerShell covers both no connection and a compositor without the needed globals.
LayerBackground::Result LayerBackground::Show(Painter painter) {
    Session* session = Connected();
    return session != nullptr ? session->Show(std::move(painter)) : Result::NoLayerShell;
}

void LayerBackground::Hide() {
    // Hiding needs no new connection; an unusable session has nothing on show.
    if (session_ && session_->Usable()) {
        session_->Hide();
    }
}

bool LayerBackground::Showing() {
    return session_ && session_->Showing();
}

void LayerBackground::WaitUntilLost() {
    // Without a session it returns at once.
    if (session_) {
        session_->WaitUntilLost();
    }
}

} // namespace zarvo
