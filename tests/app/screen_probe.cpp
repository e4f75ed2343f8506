// pellwick_screen_probe: watches a rectangle of the screen many times a second for a colour,
// so that an end-to-end test can tell when something the program draws comes on screen and
// when it goes, to the millisecond, where a screenshot tool takes a tenth of a second a shot.
//
//   pellwick_screen_probe X Y W H RRGGBB MIN MILLISECONDS [--wait-absent MS] [--black X Y W H]
//                         [--unmaps] [-- command...]
//
// A frame "shows" the colour when at least MIN pixels of the rectangle are within 2 of RRGGBB
// in every channel. With --wait-absent it first waits (up to MS) until a frame does not show
// it, and exits 3 if none comes. Then it starts the command, if one is given (without waiting
// for it), and reads frames for MILLISECONDS from that moment, printing one line per change:
// "<ms> present" or "<ms> absent" (the first frame always prints one), and "<ms> black <n> at
// X,Y WxH" whenever a frame holds more pure-black pixels than any before. At the end it prints
// "frames <n> black <most pure-black pixels in one frame>", counted in the rectangle --black
// names (the watched one without it). With --unmaps it also prints "<ms> unmap" when a window
// on the root (a menu closing, say) is unmapped: the moment a menu's item was chosen, taken
// from the server rather than from when the command started. Exits 2 without an X display.
#include <xcb/xcb.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Frame {
    int matching = 0;
    int black = 0;
    int blackLeft = 0, blackTop = 0, blackRight = -1, blackBottom = -1;  // their box
    bool ok = false;
};

int channel(unsigned rgb, int shift)
{
    return static_cast<int>((rgb >> shift) & 0xffu);
}

Frame readFrame(xcb_connection_t* c, xcb_window_t root, int x, int y, int w, int h, unsigned colour)
{
    Frame f;
    xcb_get_image_cookie_t cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(x),
                                                  static_cast<int16_t>(y), static_cast<uint16_t>(w),
                                                  static_cast<uint16_t>(h), ~0u);
    xcb_get_image_reply_t* reply = xcb_get_image_reply(c, cookie, nullptr);
    if (!reply)
        return f;
    const uint8_t* data = xcb_get_image_data(reply);
    const int length = xcb_get_image_data_length(reply);
    // A 24-bit screen gives four bytes a pixel, blue first.
    const int pixels = std::min(length / 4, w * h);
    for (int i = 0; i < pixels; ++i) {
        const uint8_t* p = data + static_cast<size_t>(i) * 4;
        const unsigned rgb = (unsigned(p[2]) << 16) | (unsigned(p[1]) << 8) | p[0];
        if (rgb == 0) {
            const int bx = i % w;
            const int by = i / w;
            if (f.black++ == 0) {
                f.blackLeft = f.blackRight = bx;
                f.blackTop = f.blackBottom = by;
            }
            f.blackLeft = std::min(f.blackLeft, bx);
            f.blackRight = std::max(f.blackRight, bx);
            f.blackTop = std::min(f.blackTop, by);
            f.blackBottom = std::max(f.blackBottom, by);
        }
        if (std::abs(channel(rgb, 16) - channel(colour, 16)) <= 2 && std::abs(channel(rgb, 8) - channel(colour, 8)) <= 2 &&
            std::abs(channel(rgb, 0) - channel(colour, 0)) <= 2)
            ++f.matching;
    }
    f.ok = true;
    free(reply);
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 8) {
        std::fprintf(stderr, "usage: %s X Y W H RRGGBB MIN MILLISECONDS [--wait-absent MS] [-- command...]\n", argv[0]);
        return 64;
    }
    const int x = std::atoi(argv[1]);
    const int y = std::atoi(argv[2]);
    const int w = std::atoi(argv[3]);
    const int h = std::atoi(argv[4]);
    const unsigned colour = static_cast<unsigned>(std::strtoul(argv[5], nullptr, 16));
    const int minimum = std::atoi(argv[6]);
    const int duration = std::atoi(argv[7]);
    int waitAbsent = -1;
    int bx = x, by = y, bw = w, bh = h;
    bool blackApart = false;
    bool unmaps = false;
    std::vector<char*> command;
    for (int i = 8; i < argc; ++i) {
        if (std::strcmp(argv[i], "--wait-absent") == 0 && i + 1 < argc) {
            waitAbsent = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--black") == 0 && i + 4 < argc) {
            bx = std::atoi(argv[i + 1]);
            by = std::atoi(argv[i + 2]);
            bw = std::atoi(argv[i + 3]);
            bh = std::atoi(argv[i + 4]);
            blackApart = bw > 0 && bh > 0;
            i += 4;
        } else if (std::strcmp(argv[i], "--unmaps") == 0) {
            unmaps = true;
        } else if (std::strcmp(argv[i], "--") == 0) {
            for (int j = i + 1; j < argc; ++j)
                command.push_back(argv[j]);
            break;
        }
    }
    if (w <= 0 || h <= 0 || duration <= 0)
        return 64;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c))
        return 2;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto shows = [&](const Frame& f) { return f.matching >= minimum; };

    if (waitAbsent >= 0) {
        const auto until = Clock::now() + std::chrono::milliseconds(waitAbsent);
        bool absent = false;
        while (!absent && Clock::now() < until) {
            const Frame f = readFrame(c, root, x, y, w, h, colour);
            absent = f.ok && !shows(f);
            if (!absent)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!absent) {
            std::printf("never absent\n");
            return 3;
        }
    }

    if (unmaps) {
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
    }
    const Clock::time_point start = Clock::now();
    pid_t child = -1;
    if (!command.empty()) {
        command.push_back(nullptr);
        child = fork();
        if (child == 0) {
            execvp(command[0], command.data());
            _exit(127);
        }
    }
    int frames = 0;
    int mostBlack = 0;
    int state = -1;
    for (;;) {
        const auto now = Clock::now();
        const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
        if (ms >= duration)
            break;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == XCB_UNMAP_NOTIFY)
                std::printf("%lld unmap\n", ms);
            free(event);
        }
        const Frame f = readFrame(c, root, x, y, w, h, colour);
        if (!f.ok)
            return 2;
        ++frames;
        const Frame b = blackApart ? readFrame(c, root, bx, by, bw, bh, colour) : f;
        if (b.black > mostBlack) {
            // Where, when: the first frame of each new worst, in the rectangle's coordinates.
            std::printf("%lld black %d at %d,%d %dx%d\n", ms, b.black, b.blackLeft, b.blackTop,
                        b.blackRight - b.blackLeft + 1, b.blackBottom - b.blackTop + 1);
            std::fflush(stdout);
        }
        mostBlack = std::max(mostBlack, b.black);
        const int shown = shows(f) ? 1 : 0;
        if (shown != state) {
            state = shown;
            std::printf("%lld %s\n", ms, shown ? "present" : "absent");
            std::fflush(stdout);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::printf("frames %d black %d\n", frames, mostBlack);
    if (child > 0)
        waitpid(child, nullptr, 0);
    xcb_disconnect(c);
    return 0;
}
