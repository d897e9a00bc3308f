#include "studio/objects/button/TWindowActivation.h"

#include <QString>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Connection {
    xcb_connection_t* c = nullptr;
    int screen = 0;
    ~Connection()
    {
        if (c)
            xcb_disconnect(c);
    }
};

// The text of a window property; empty when it has none.
std::string property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t atom, xcb_atom_t type)
{
    const auto cookie = xcb_get_property(c, 0, window, atom, type, 0, 1024);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(xcb_get_property_reply(c, cookie, nullptr),
                                                                          &std::free);
    if (!reply || reply->format != 8)
        return {};
    const int length = xcb_get_property_value_length(reply.get());
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())), std::size_t(std::max(0, length)));
}

bool sameText(const std::string& a, const std::string& b)
{
    return QString::fromUtf8(a.c_str()).compare(QString::fromUtf8(b.c_str()), Qt::CaseInsensitive) == 0;
}

bool classMatches(const std::string& wmClass, const std::string& wanted)
{
    if (wanted.empty())
        return true;
    // WM_CLASS holds the instance name and the class name, each zero-terminated.
    const std::size_t split = wmClass.find('\0');
    const std::string instance = wmClass.substr(0, split);
    std::string cls = split == std::string::npos ? std::string() : wmClass.substr(split + 1);
    if (!cls.empty() && cls.back() == '\0')
        cls.pop_back();
    return sameText(instance, wanted) || sameText(cls, wanted);
}

std::string titleOf(xcb_ewmh_connection_t& ewmh, xcb_window_t window)
{
    xcb_ewmh_get_utf8_strings_reply_t name;
    if (xcb_ewmh_get_wm_name_reply(&ewmh, xcb_ewmh_get_wm_name(&ewmh, window), &name, nullptr)) {
        std::string text(name.strings, name.strings_len);
        xcb_ewmh_get_utf8_strings_reply_wipe(&name);
        while (!text.empty() && text.back() == '\0')
            text.pop_back();
        return text;
    }
    std::string text = property(ewmh.connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
    return QString::fromLatin1(text.data(), int(text.size())).toUtf8().toStdString();
}

bool isHidden(xcb_ewmh_connection_t& ewmh, xcb_window_t window)
{
    xcb_ewmh_get_atoms_reply_t state;
    if (!xcb_ewmh_get_wm_state_reply(&ewmh, xcb_ewmh_get_wm_state(&ewmh, window), &state, nullptr))
        return false;
    bool hidden = false;
    for (uint32_t i = 0; i < state.atoms_len; ++i)
        hidden = hidden || state.atoms[i] == ewmh._NET_WM_STATE_HIDDEN;
    xcb_ewmh_get_atoms_reply_wipe(&state);
    return hidden;
}

// The X server's time now: window managers ignore activation requests without a fresh one when
// the focus changed later than "current time" can prove. A property change on a window of our own
// reports it.
xcb_timestamp_t serverTime(xcb_connection_t* c, xcb_screen_t* screen)
{
    const xcb_window_t probe = xcb_generate_id(c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    xcb_change_property(c, XCB_PROP_MODE_APPEND, probe, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        const bool found = (event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
                           reinterpret_cast<xcb_property_notify_event_t*>(event)->window == probe;
        if (found)
            time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
        std::free(event);
        if (found)
            break;
    }
    xcb_destroy_window(c, probe);
    return time;
}

}  // namespace

bool TWindowActivation::activate(const std::string& windowClass, const std::string& title)
{
    // Only an X desktop has windows of other programs to find (on Wayland, those of X clients).
    if (!std::getenv("DISPLAY"))
        return false;
    Connection connection;
    connection.c = xcb_connect(nullptr, &connection.screen);
    if (!connection.c || xcb_connection_has_error(connection.c))
        return false;
    xcb_ewmh_connection_t ewmh;
    std::memset(&ewmh, 0, sizeof ewmh);
    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(connection.c, &ewmh);
    if (!xcb_ewmh_init_atoms_replies(&ewmh, cookies, nullptr))
        return false;
    // The client list is kept by the window manager; without one there is no desktop to ask.
    xcb_ewmh_get_windows_reply_t clients;
    bool found = false;
    if (xcb_ewmh_get_client_list_reply(&ewmh, xcb_ewmh_get_client_list(&ewmh, connection.screen), &clients, nullptr)) {
        for (uint32_t i = 0; i < clients.windows_len && !found; ++i) {
            const xcb_window_t window = clients.windows[i];
            if (!sameText(titleOf(ewmh, window), title) ||
                !classMatches(property(connection.c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING), windowClass))
                continue;
            found = true;
            if (isHidden(ewmh, window))
                xcb_map_window(connection.c, window);
            // Asked for on the user's behalf, as a pager does: window managers honour it.
            xcb_ewmh_request_change_active_window(&ewmh, connection.screen, window, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                                  serverTime(connection.c, ewmh.screens[connection.screen]), XCB_NONE);
        }
        xcb_ewmh_get_windows_reply_wipe(&clients);
    }
    xcb_flush(connection.c);
    xcb_ewmh_connection_wipe(&ewmh);
    return found;
}
