// The few xcb calls every X11 source of the program makes the same way (the desktop facts,
// the active window, the window traits, the idle time): a reply that frees itself, an atom by
// its name, a screen by its number.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace pellwick::Xcb {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
// A reply of the X server, freed when it goes.
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// The atom named `name`, made when the server has none yet; XCB_ATOM_NONE without an answer.
inline xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The screen numbered `number` (0 the first); null when the server has no such screen.
inline xcb_screen_t* screen(xcb_connection_t* connection, int number)
{
    if (number < 0)
        return nullptr;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < number && it.rem > 0; ++i)
        xcb_screen_next(&it);
    return it.rem > 0 ? it.data : nullptr;
}

// A connection to `display` (DISPLAY's when null), with the number and the root window of the
// screen it names; null, with nothing left open, without a server or without that screen.
inline xcb_connection_t* connect(const char* display, int& screenNumber, xcb_window_t& root)
{
    int number = 0;
    xcb_connection_t* connection = xcb_connect(display, &number);
    const xcb_screen_t* found = xcb_connection_has_error(connection) ? nullptr : screen(connection, number);
    if (!found) {
        xcb_disconnect(connection);
        return nullptr;
    }
    screenNumber = number;
    root = found->root;
    return connection;
}

}  // namespace pellwick::Xcb
