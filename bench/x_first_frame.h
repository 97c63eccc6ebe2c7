#pragma once
// The first frame of a program as the X server sees it: the first damage of a window mapped
// after the watch began whose contents are not one colour. It times every program the same
// way, whatever it traces of itself, and skips a window mapped transparent or a frame drawn
// in one colour (a cleared, black or background-only frame), which the user does not see as
// the program's first frame.
//
//   XFirstFrameWatch watch(":93");           // before the program starts
//   const auto t0 = std::chrono::steady_clock::now();
//   start();
//   if (auto at = watch.waitFirstFrame(20s)) ms = (*at - t0) / 1ms;
//
// Speaks the DAMAGE extension over libxcb's request interface directly (its own header is
// not installed here): QueryVersion, then Create at the raw-rectangles level on each mapped
// top-level window. The events are read on a thread of the watch's own.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/uio.h>
#include <thread>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace klbench {

class XFirstFrameWatch {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    explicit XFirstFrameWatch(const std::string& display) {
        _c = xcb_connect(display.c_str(), nullptr);
        if (!_c || xcb_connection_has_error(_c)) {
            _error = "cannot connect to " + display + " (error " +
                     std::to_string(_c ? xcb_connection_has_error(_c) : -1) + ")";
            return;
        }
        _root = xcb_setup_roots_iterator(xcb_get_setup(_c)).data->root;
        xcb_query_extension_reply_t* ext =
            xcb_query_extension_reply(_c, xcb_query_extension(_c, 6, "DAMAGE"), nullptr);
        if (!ext || !ext->present) {
            std::free(ext);
            _error = "the server has no DAMAGE extension";
            return;
        }
        _major = ext->major_opcode;
        _damageNotify = ext->first_event; // DamageNotify is the extension's event 0
        std::free(ext);
        if (!queryVersion()) {
            _error = "the DAMAGE extension did not answer its version";
            return;
        }
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(_c, _root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(_c);
        _ok = true;
        _thread = std::thread([this] { run(); });
    }
    ~XFirstFrameWatch() {
        _stop = true;
        if (_thread.joinable()) _thread.join();
        if (_c) xcb_disconnect(_c);
    }
    XFirstFrameWatch(const XFirstFrameWatch&) = delete;
    XFirstFrameWatch& operator=(const XFirstFrameWatch&) = delete;

    bool ok() const { return _ok; }
    // Why the watch is not ok.
    const std::string& error() const { return _error; }

    // When the first window was mapped, if one was.
    std::optional<TimePoint> mapped() const {
        std::lock_guard lock(_mutex);
        return _mapped;
    }
    // Waits until a mapped window showed more than one colour.
    std::optional<TimePoint> waitFirstFrame(std::chrono::milliseconds timeout) {
        std::unique_lock lock(_mutex);
        _cv.wait_for(lock, timeout, [this] { return _frame.has_value(); });
        return _frame;
    }

private:
    struct Watched {
        xcb_window_t window = 0;
        std::uint16_t width = 0, height = 0;
        std::uint8_t depth = 0;
    };

    bool queryVersion() {
        struct {
            std::uint8_t major, minor;
            std::uint16_t length;
            std::uint32_t clientMajor, clientMinor;
        } req{_major, 0, 3, 1, 1};
        iovec parts[3];
        parts[2] = {&req, sizeof req};
        const xcb_protocol_request_t info{1, nullptr, _major, 0};
        const unsigned seq = xcb_send_request(_c, XCB_REQUEST_CHECKED, parts + 2, &info);
        xcb_generic_error_t* error = nullptr;
        void* reply = xcb_wait_for_reply(_c, seq, &error);
        const bool ok = reply && !error;
        std::free(reply);
        std::free(error);
        return ok;
    }

    void createDamage(xcb_window_t window) {
        struct {
            std::uint8_t major, minor;
            std::uint16_t length;
            std::uint32_t damage, drawable;
            std::uint8_t level, pad[3];
        } req{_major, 1, 4, xcb_generate_id(_c), window, 0 /* raw rectangles */, {}};
        iovec parts[3];
        parts[2] = {&req, sizeof req};
        const xcb_protocol_request_t info{1, nullptr, _major, 1};
        xcb_send_request(_c, 0, parts + 2, &info);
    }

    void watch(xcb_window_t window) {
        xcb_get_geometry_reply_t* g =
            xcb_get_geometry_reply(_c, xcb_get_geometry(_c, window), nullptr);
        if (!g) return;
        _watched.push_back({window, g->width, g->height, g->depth});
        std::free(g);
        createDamage(window);
        xcb_flush(_c);
        // What was drawn between the map and the damage object reports no damage: the window
        // is judged once now, so a program that draws at once is not missed.
        if (!oneColour(_watched.back())) found(std::chrono::steady_clock::now());
    }

    void found(TimePoint at) {
        std::lock_guard lock(_mutex);
        if (_frame) return;
        _frame = at;
        _cv.notify_all();
    }

    // Whether the window's pixels are all one colour (or cannot be read: it went meanwhile).
    bool oneColour(const Watched& w) {
        xcb_get_image_reply_t* img = xcb_get_image_reply(
            _c,
            xcb_get_image(_c, XCB_IMAGE_FORMAT_Z_PIXMAP, w.window, 0, 0, w.width, w.height, ~0u),
            nullptr);
        if (!img) return true;
        const int bytes = xcb_get_image_data_length(img);
        const std::uint8_t* data = xcb_get_image_data(img);
        bool uniform = true;
        if (bytes >= 4) {
            // 32 bits a pixel for depths 24 and 32; a depth-24 pixel's top byte is padding.
            const std::uint32_t keep = w.depth == 32 ? 0xFFFFFFFFu : 0x00FFFFFFu;
            std::uint32_t first;
            std::memcpy(&first, data, 4);
            first &= keep;
            for (int i = 4; i + 4 <= bytes && uniform; i += 4) {
                std::uint32_t px;
                std::memcpy(&px, data + i, 4);
                uniform = (px & keep) == first;
            }
        }
        std::free(img);
        return uniform;
    }

    void run() {
        pollfd fd{xcb_get_file_descriptor(_c), POLLIN, 0};
        while (!_stop && !xcb_connection_has_error(_c)) {
            xcb_generic_event_t* e = xcb_poll_for_event(_c);
            if (!e) {
                ::poll(&fd, 1, 5);
                continue;
            }
            // A burst of damage is judged once, after its last event: the pixels then hold
            // everything it drew, and the time is that of the last piece of it.
            std::optional<xcb_window_t> damaged;
            TimePoint at;
            do {
                const std::uint8_t type = e->response_type & 0x7F;
                if (type == XCB_MAP_NOTIFY) {
                    auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
                    {
                        std::lock_guard lock(_mutex);
                        if (!_mapped) _mapped = std::chrono::steady_clock::now();
                    }
                    if (!m->override_redirect || _watched.empty()) watch(m->window);
                    std::lock_guard lock(_mutex);
                    if (_frame) {
                        std::free(e);
                        return;
                    }
                } else if (type == XCB_CONFIGURE_NOTIFY) {
                    auto* c = reinterpret_cast<xcb_configure_notify_event_t*>(e);
                    for (Watched& w : _watched)
                        if (w.window == c->window) {
                            w.width = c->width;
                            w.height = c->height;
                        }
                } else if (type == _damageNotify) {
                    // DamageNotify: level, sequence, then the drawable.
                    std::uint32_t drawable;
                    std::memcpy(&drawable, reinterpret_cast<const char*>(e) + 4, 4);
                    damaged = drawable;
                    at = std::chrono::steady_clock::now();
                }
                std::free(e);
            } while ((e = xcb_poll_for_event(_c)));
            if (!damaged) continue;
            for (const Watched& w : _watched) {
                if (w.window != *damaged || oneColour(w)) continue;
                found(at);
                break;
            }
            std::lock_guard lock(_mutex);
            if (_frame) return;
        }
    }

    xcb_connection_t* _c = nullptr;
    xcb_window_t _root = 0;
    std::uint8_t _major = 0, _damageNotify = 0;
    bool _ok = false;
    std::string _error;
    std::vector<Watched> _watched;
    std::atomic<bool> _stop{false};
    std::thread _thread;
    mutable std::mutex _mutex;
    std::condition_variable _cv;
    std::optional<TimePoint> _mapped, _frame;
};

} // namespace klbench
