/*
 * Answers the platform interface on X11: lists windows, grabs the screen, changes window hints and
 * listens for the global hotkey. Each thread has up to two connections, opened on first use and
 * closed when the thread ends. The Xlib one serves grabs, properties and the hotkey; the XCB one
 * serves the window walk, where requests go out in batches before replies are read. Xlib errors
 * arrive through a handler that sets a thread-local flag, so a caller clears the flag, makes its
 * calls, syncs where no reply is awaited, and then tests it.
 */
#include "platform/x11/x11_platform.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "platform/link_check.h"

// Xlib last: its macros (None, Bool, Status...) clash with Qt names.
// clang-format off
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/shape.h>
// clang-format on

namespace dorzan {

namespace {

// Clear it before a request and test it after a call that has waited for the server. Left set from
// an earlier failure, it would make a good call look failed.
thread_local bool x_error = false;

// Xlib's default handler ends the process on a protocol error, such as BadWindow for a window that
// just closed; this one only records it.
int on_x_error(Display*, XErrorEvent*) {
    x_error = true;  // a window vanished between two calls; the caller skips it
    return 0;
}

// A shared-memory image of one size, attached to the thread's connection.
struct ShmImage {
    Display* d = nullptr;
    XImage* img = nullptr;
    XShmSegmentInfo info{};
    int width = 0, height = 0;
    bool attached = false;
    // shmat reports failure as -1 and not as null, so -1 marks "no mapping" here and in the
    // destructor.
    ShmImage() {
        info.shmid = -1;
        info.shmaddr = reinterpret_cast<char*>(-1);
    }
    // The server lets go first, then the image goes, then our own mapping. XShmDetach needs the
    // display still open. The tests allow for an object that shm_image gave up on halfway.
    ~ShmImage() {
        if (attached) XShmDetach(d, &info);
        if (img) {
            img->data = nullptr;  // the segment is not Xlib's to free
            XDestroyImage(img);
        }
        if (info.shmaddr != reinterpret_cast<char*>(-1)) shmdt(info.shmaddr);
    }
    ShmImage(const ShmImage&) = delete;
    ShmImage& operator=(const ShmImage&) = delete;
};

constexpr size_t SHM_SIZES_KEPT = 6;  // the recorder alternates four or five sizes

// One display connection per thread, kept for the thread's life: Xlib connections are not shared
// between threads here, and opening one per call costs more than the call itself.
struct Conn {
    Display* d = nullptr;
    bool tried = false;
    // Shared-memory grab: -1 not asked yet, 0 missing or refused, 1 ready.
    int shm = -1;
    std::vector<std::unique_ptr<ShmImage>> images;  // a reused segment per size, newest last
    ~Conn();
};

thread_local Conn conn;

// Opens the calling thread's connection on first use; a failed open is tried again at the next
// call. The shared-memory answer is reset along with it. The handler set here serves the whole
// process, while the flag it sets belongs to the thread.
Display* display() {
    if (!conn.d) {
        conn.d = XOpenDisplay(nullptr);
        conn.shm = -1;
        if (conn.d) XSetErrorHandler(&on_x_error);
    }
    return conn.d;
}

// A short-lived view of the thread's connection. It does not own the connection, so nothing is
// closed when it goes. Test it before use: it is false when no display could be opened.
struct Dpy {
    Display* d = nullptr;
    Dpy() : d(display()) {}
    explicit operator bool() const { return d != nullptr; }
    Atom atom(const char* name) const { return XInternAtom(d, name, False); }
};

struct Prop {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    std::vector<unsigned char> bytes;  // format 32 items are longs, as Xlib hands them out
    std::vector<long> longs;
};

// Reads one property and copies it out, so that Xlib's buffer is freed on every path. False when
// the property is unset or the window is gone. A property of another type than asked comes back
// with no items, so callers also test for empty.
bool get_prop(const Dpy& x, Window w, Atom prop, Atom type, Prop& out) {
    Atom actual = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    x_error = false;
    const int rc =
        XGetWindowProperty(x.d, w, prop, 0, 1 << 20, False, type, &actual, &format, &n, &after, &data);
    if (rc != Success || x_error || actual == 0 || !data) {
        if (data) XFree(data);
        return false;
    }
    out.type = actual;
    out.format = format;
    out.count = n;
    // Format 32 items arrive as longs, 8 bytes each on 64-bit Linux, so they are copied as longs.
    // Smaller formats go by their size: 3 items of format 16 are 6 bytes.
    if (format == 32) {
        const long* l = reinterpret_cast<const long*>(data);
        out.longs.assign(l, l + n);
    } else {
        const size_t bytes = n * static_cast<size_t>(format / 8);
        out.bytes.assign(data, data + bytes);
    }
    XFree(data);
    return true;
}

// Prefers _NET_WM_NAME and falls back to WM_NAME, decoded by its encoding atom: STRING is Latin-1,
// UTF8_STRING is taken as it stands, and others go through Xlib's converter. Empty when neither
// can be read.
QString window_title_of(const Dpy& x, Window w) {
    Prop p;
    if (get_prop(x, w, x.atom("_NET_WM_NAME"), x.atom("UTF8_STRING"), p) && !p.bytes.empty())
        return QString::fromUtf8(reinterpret_cast<const char*>(p.bytes.data()),
                                 static_cast<qsizetype>(p.bytes.size()));
    XTextProperty tp{};
    x_error = false;
    if (!XGetWMName(x.d, w, &tp) || x_error || !tp.value) return {};
    QString title;
    if (tp.encoding == XA_STRING) {
        title =
            QString::fromLatin1(reinterpret_cast<const char*>(tp.value), static_cast<qsizetype>(tp.nitems));
    } else if (tp.encoding == x.atom("UTF8_STRING")) {
        title = QString::fromUtf8(reinterpret_cast<const char*>(tp.value), static_cast<qsizetype>(tp.nitems));
    } else {
        char** list = nullptr;
        int n = 0;
        // A positive result counts the characters that could not be converted; the list is still
        // usable, so only negative codes are refused.
        if (Xutf8TextPropertyToTextList(x.d, &tp, &list, &n) >= Success && list) {
            for (int i = 0; i < n; ++i) title += QString::fromUtf8(list[i]);
            XFreeStringList(list);
        }
    }
    XFree(tp.value);
    return title;
}

bool is_xcb() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Hints belong on the top-level window, the one a window manager handles, so a child widget gives
// the id of the window that holds it.
Window xid_of(QWidget* w) {
    if (!w) return 0;
    return static_cast<Window>(w->window()->winId());
}

}  // namespace

// On another Qt platform a widget's winId is not an X window id, so the calls that put hints on
// our own windows do nothing there.
bool X11Platform::window_services() const {
    return is_xcb();
}

namespace {

// The window walk has a connection of its own (XCB), where every request of a step goes out before
// any reply is read: a handful of round trips for the whole list instead of several a window.
struct XcbConn {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t wm_state = 0, net_state = 0, net_hidden = 0, net_name = 0, utf8 = 0, stacking = 0;
    ~XcbConn() {
        if (c) xcb_disconnect(c);
    }
};

thread_local XcbConn xconn;

// Frees what XCB hands out.
struct Freer {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, Freer>;

// A reply, or nothing where the request failed (its error is freed here, never left queued).
template <class T, class Ask, class Cookie>
Reply<T> reply_of(Ask ask, Cookie ck) {
    xcb_generic_error_t* e = nullptr;
    Reply<T> r(ask(xconn.c, ck, &e));
    if (e) {
        std::free(e);
        r.reset();
    }
    return r;
}

// Gives this thread's connection with root and atoms filled in, or null. A broken connection is
// dropped and made anew, and the atoms are asked for again because their numbers belong to one
// server session.
xcb_connection_t* xcb() {
    if (xconn.c && xcb_connection_has_error(xconn.c)) {
        xcb_disconnect(xconn.c);
        xconn.c = nullptr;
    }
    if (xconn.c) return xconn.c;
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    // xcb_connect does not return null: a failed connection is an object in an error state that
    // still has to be freed with xcb_disconnect.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps to the screen the display string names: for ":0.1" screen is 1, so one step.
    for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        return nullptr;
    }
    // Set before the atom replies are read, since reply_of works on xconn.c.
    xconn.c = c;
    xconn.root = it.data->root;
    const char* names[] = {"WM_STATE",     "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                           "_NET_WM_NAME", "UTF8_STRING",   "_NET_CLIENT_LIST_STACKING"};
    // In the same order as names: the reply to request i fills entry i, so a new atom goes at the
    // same place in both arrays.
    xcb_atom_t* atoms[] = {&xconn.wm_state, &xconn.net_state, &xconn.net_hidden,
                           &xconn.net_name, &xconn.utf8,      &xconn.stacking};
    // All the requests go out before the first reply is read, so the six atoms cost one round
    // trip. An atom that fails becomes XCB_ATOM_NONE and does not fail the connection.
    xcb_intern_atom_cookie_t ck[std::size(names)];
    for (size_t i = 0; i < std::size(names); ++i)
        ck[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
    for (size_t i = 0; i < std::size(names); ++i) {
        auto r = reply_of<xcb_intern_atom_reply_t>(xcb_intern_atom_reply, ck[i]);
        *atoms[i] = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    return c;
}

// Only sends the request; the cookie has to be redeemed later through prop_of or reply_of. The
// length counts 4-byte units, so at most 4 MiB come back.
xcb_get_property_cookie_t ask_prop(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type) {
    return xcb_get_property(xconn.c, 0, w, prop, type, 0, 1u << 20);
}

// A property's reply where it is set, of the type asked for, and not empty.
Reply<xcb_get_property_reply_t> prop_of(xcb_get_property_cookie_t ck, xcb_atom_t type) {
    auto r = reply_of<xcb_get_property_reply_t>(xcb_get_property_reply, ck);
    if (!r || r->type == XCB_ATOM_NONE || (type != XCB_GET_PROPERTY_TYPE_ANY && r->type != type) ||
        xcb_get_property_value_length(r.get()) <= 0)
        r.reset();
    return r;
}

// Copies the ids, because the array lies inside the reply and goes with it. The server lists
// children bottom to top, an order that stacking() relies on.
std::vector<xcb_window_t> children_of(const Reply<xcb_query_tree_reply_t>& r) {
    if (!r) return {};
    const xcb_window_t* k = xcb_query_tree_children(r.get());
    return {k, k + xcb_query_tree_children_length(r.get())};
}

// Which of the windows carry WM_STATE, and the children of those that don't (when asked): both
// questions go out together, a round trip a level.
void look_below(const std::vector<xcb_window_t>& wins, bool kids_too, std::vector<bool>& has_state,
                std::vector<std::vector<xcb_window_t>>& kids) {
    std::vector<xcb_get_property_cookie_t> st;
    std::vector<xcb_query_tree_cookie_t> trees;
    for (xcb_window_t w : wins) {
        st.push_back(ask_prop(w, xconn.wm_state, xconn.wm_state));
        if (kids_too) trees.push_back(xcb_query_tree(xconn.c, w));
    }
    has_state.clear();
    kids.assign(wins.size(), {});
    // The tree reply is fetched even for a window that has WM_STATE, since its request was already
    // sent. Its children are left out of kids, so the walk does not go below an application's own
    // window.
    for (size_t i = 0; i < wins.size(); ++i) {
        has_state.push_back(bool(prop_of(st[i], xconn.wm_state)));
        if (!kids_too) continue;
        auto tree = reply_of<xcb_query_tree_reply_t>(xcb_query_tree_reply, trees[i]);
        if (!has_state[i]) kids[i] = children_of(tree);
    }
}

// Top-level windows, frontmost first: the window manager's stacking list, or the root's children,
// each taken as the application's window below its frame (the one with WM_STATE, two levels down
// at most, the topmost first).
std::optional<std::vector<xcb_window_t>> stacking() {
    const auto list_ck = ask_prop(xconn.root, xconn.stacking, XCB_ATOM_WINDOW);
    const auto tree_ck = xcb_query_tree(xconn.c, xconn.root);  // asked at once: one round trip either way
    // Taken before the list is tested, so the early return below leaves no reply behind.
    auto tree = reply_of<xcb_query_tree_reply_t>(xcb_query_tree_reply, tree_ck);
    // The property lists windows bottom to top at 4 bytes each: 12 bytes are 3 windows, and the
    // reversed iterators put the last one first.
    if (auto r = prop_of(list_ck, XCB_ATOM_WINDOW); r && r->format == 32) {
        const auto* v = static_cast<const xcb_window_t*>(xcb_get_property_value(r.get()));
        const int n = xcb_get_property_value_length(r.get()) / 4;
        return std::vector<xcb_window_t>(std::make_reverse_iterator(v + n), std::make_reverse_iterator(v));
    }
    if (!tree) return std::nullopt;
    const std::vector<xcb_window_t> top = children_of(tree);
    std::vector<bool> has0, has1, has2;
    std::vector<std::vector<xcb_window_t>> kids0, kids1, kids2;
    look_below(top, true, has0, kids0);
    std::vector<xcb_window_t> mid;  // every child of a frame, in order
    for (const auto& k : kids0) mid.insert(mid.end(), k.begin(), k.end());
    look_below(mid, true, has1, kids1);
    std::vector<xcb_window_t> low;
    for (const auto& k : kids1) low.insert(low.end(), k.begin(), k.end());
    look_below(low, false, has2, kids2);
    std::vector<xcb_window_t> out;
    // With 2, 0 and 3 children under three top windows, mid_start becomes 0, 2, 2, so child 1 of
    // the third window is mid[3]. exchange hands back the old start while it moves the counter on.
    size_t m0 = 0, l0 = 0;  // where each window's children start in mid and low
    std::vector<size_t> mid_start, low_start;
    for (const auto& k : kids0) mid_start.push_back(std::exchange(m0, m0 + k.size()));
    for (const auto& k : kids1) low_start.push_back(std::exchange(l0, l0 + k.size()));
    // Runs backwards because the lists are bottom to top. A window is tried first, then its
    // children from the topmost down, each followed by its own children, and the first with
    // WM_STATE is taken.
    for (size_t i = top.size(); i-- > 0;) {
        xcb_window_t found = has0[i] ? top[i] : 0;
        for (size_t j = kids0[i].size(); !found && j-- > 0;) {
            const size_t mj = mid_start[i] + j;
            if (has1[mj]) {
                found = mid[mj];
                break;
            }
            for (size_t g = kids1[mj].size(); !found && g-- > 0;)
                if (has2[low_start[mj] + g]) found = low[low_start[mj] + g];
        }
        // A window with no WM_STATE in reach, such as a popup the window manager leaves alone, is
        // listed as itself, so out has one entry per top window.
        out.push_back(found ? found : top[i]);
    }
    return out;
}

}  // namespace

// Sends all the questions for all the windows, then reads the replies in the same order, so the
// number of round trips does not grow with the number of windows. Gives nullopt only when there is
// no connection or no window tree; a window that closes meanwhile becomes a record with failed
// set.
std::optional<QVector<WindowRecord>> X11Platform::list_windows() {
    if (!xcb()) return std::nullopt;
    const auto wins = stacking();
    if (!wins) return std::nullopt;
    struct Asked {
        xcb_get_window_attributes_cookie_t attr;
        xcb_get_geometry_cookie_t geom;
        xcb_get_property_cookie_t state, net_state, net_name, name;
        xcb_translate_coordinates_cookie_t at;
    };
    std::vector<Asked> asked;
    asked.reserve(wins->size());
    for (xcb_window_t w : *wins)
        asked.push_back({xcb_get_window_attributes(xconn.c, w), xcb_get_geometry(xconn.c, w),
                         ask_prop(w, xconn.wm_state, xconn.wm_state),
                         ask_prop(w, xconn.net_state, XCB_ATOM_ATOM), ask_prop(w, xconn.net_name, xconn.utf8),
                         ask_prop(w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY),
                         xcb_translate_coordinates(xconn.c, w, xconn.root, 0, 0)});
    QVector<WindowRecord> out;
    out.reserve(static_cast<qsizetype>(wins->size()));
    for (size_t i = 0; i < wins->size(); ++i) {
        const Asked& a = asked[i];
        // Every reply is taken, so none is left waiting on the connection.
        auto attr = reply_of<xcb_get_window_attributes_reply_t>(xcb_get_window_attributes_reply, a.attr);
        auto geom = reply_of<xcb_get_geometry_reply_t>(xcb_get_geometry_reply, a.geom);
        auto state = prop_of(a.state, xconn.wm_state);
        auto net_state = prop_of(a.net_state, XCB_ATOM_ATOM);
        auto net_name = prop_of(a.net_name, xconn.utf8);
        auto name = reply_of<xcb_get_property_reply_t>(xcb_get_property_reply, a.name);
        auto at = reply_of<xcb_translate_coordinates_reply_t>(xcb_translate_coordinates_reply, a.at);
        WindowRecord r;
        r.handle = static_cast<std::uintptr_t>((*wins)[i]);
        if (!attr || !geom) {  // the window went between two calls
            r.failed = true;
            out.push_back(r);
            continue;
        }
        r.visible = attr->map_state == XCB_MAP_STATE_VIEWABLE;
        // prop_of has ruled out an empty property, so the first item exists. WM_STATE begins with
        // the state number, and IconicState is 3.
        if (state && state->format == 32)
            r.iconic = static_cast<const uint32_t*>(xcb_get_property_value(state.get()))[0] == IconicState;
        if (net_state && net_state->format == 32) {
            const auto* v = static_cast<const xcb_atom_t*>(xcb_get_property_value(net_state.get()));
            const int n = xcb_get_property_value_length(net_state.get()) / 4;
            // Either sign makes the window iconic, the WM_STATE above or the hidden atom here.
            r.iconic = r.iconic || std::find(v, v + n, xconn.net_hidden) != v + n;
        }
        const auto text = [](const Reply<xcb_get_property_reply_t>& p) {
            return QByteArray(static_cast<const char*>(xcb_get_property_value(p.get())),
                              xcb_get_property_value_length(p.get()));
        };
        // The UTF-8 name wins when it is set and not empty. WM_NAME came through reply_of without
        // prop_of's checks, so its type is tested here; an unset one leaves the title empty.
        if (net_name) {
            r.title = QString::fromUtf8(text(net_name));
        } else if (name && name->type == XCB_ATOM_STRING) {
            r.title = QString::fromLatin1(text(name));
        } else if (name && name->type == xconn.utf8) {
            r.title = QString::fromUtf8(text(name));
        } else if (name && name->type != XCB_ATOM_NONE) {
            Dpy x;  // another encoding (compound text): Xlib converts it
            if (x) r.title = window_title_of(x, static_cast<Window>((*wins)[i]));
        }
        // The position comes from mapping the window's (0, 0) to the root, because the geometry
        // reply gives it relative to the parent, which can be the window manager's frame. Without
        // it the record is failed but keeps its title and size.
        if (at) {
            r.client_left = at->dst_x;
            r.client_top = at->dst_y;
        } else {
            r.failed = true;
        }
        r.client_width = geom->width;
        r.client_height = geom->height;
        out.push_back(r);
    }
    return out;
}

namespace {

// Pixels of an image as BGRA with opaque alpha.
void to_capture(XImage* img, int width, int height, Capture& c) {
    auto* dst = capture_buffer(c, width, height);
    // With 32-bit pixels already in this layout, setting the alpha is all that is left: 0x00112233
    // becomes 0xff112233, which is the bytes 33 22 11 ff on a little-endian machine.
    const bool fast = img->bits_per_pixel == 32 && img->red_mask == 0xff0000 && img->green_mask == 0xff00 &&
                      img->blue_mask == 0xff && img->byte_order == LSBFirst;
    for (int y = 0; y < height; ++y) {
        unsigned char* row = dst + static_cast<size_t>(y) * width * 4;
        if (fast) {
            // Source rows are stepped by bytes_per_line, since the image may pad its rows beyond
            // width * 4.
            const auto* src = reinterpret_cast<const unsigned char*>(img->data) +
                              static_cast<size_t>(y) * img->bytes_per_line;
            std::uint32_t* out = reinterpret_cast<std::uint32_t*>(row);
            for (int i = 0; i < width; ++i) {
                std::uint32_t px;
                std::memcpy(&px, src + i * 4, 4);
                out[i] = px | 0xff000000u;
            }
            continue;
        }
        // Scales a channel of any width to 0..255: mask 0xf800 gives shift 11 and max 31, so a
        // field of 31 becomes 255 and 16 becomes 131. An empty mask returns early, because the
        // search for its lowest bit would never end.
        auto channel = [](unsigned long px, unsigned long mask) -> unsigned char {
            if (!mask) return 0;
            int shift = 0;
            while (!((mask >> shift) & 1)) ++shift;
            const unsigned long max = mask >> shift;
            return static_cast<unsigned char>(((px & mask) >> shift) * 255 / max);
        };
        for (int i = 0; i < width; ++i) {
            const unsigned long px = XGetPixel(img, i, y);
            row[i * 4 + 0] = channel(px, img->blue_mask);
            row[i * 4 + 1] = channel(px, img->green_mask);
            row[i * 4 + 2] = channel(px, img->red_mask);
            row[i * 4 + 3] = 255;
        }
    }
}

// Run before any buffer is sized. At the limit one picture takes 32768 * 32768 * 4 bytes, which is
// 4 GiB.
bool sane_size(int width, int height) {
    return width > 0 && height > 0 && width <= 32768 && height <= 32768;
}

bool plain_grab(Display* d, int left, int top, int width, int height, Capture& out) {
    // XGetImage waits for its reply, so an error for an area outside the screen has set the flag
    // by the time it is tested; no XSync is needed.
    x_error = false;
    XImage* img = XGetImage(d, DefaultRootWindow(d), left, top, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!img || x_error) {
        if (img) XDestroyImage(img);
        return false;
    }
    to_capture(img, width, height, out);
    XDestroyImage(img);
    return true;
}

// The thread's segment for this size, made (and attached) when missing; null when refused.
ShmImage* shm_image(Display* d, int width, int height) {
    // Asked once per connection. A later refusal sets it to 0, and from then on this returns null
    // at once and the caller grabs the plain way.
    if (conn.shm == -1) conn.shm = XShmQueryExtension(d) ? 1 : 0;
    if (conn.shm != 1) return nullptr;
    // A hit moves to the end, so the front entry is the least recently used one.
    for (size_t i = 0; i < conn.images.size(); ++i) {
        if (conn.images[i]->width == width && conn.images[i]->height == height) {
            auto keep = std::move(conn.images[i]);
            conn.images.erase(conn.images.begin() + static_cast<long>(i));
            conn.images.push_back(std::move(keep));
            return conn.images.back().get();
        }
    }
    auto s = std::make_unique<ShmImage>();
    s->d = d;
    s->width = width;
    s->height = height;
    const int screen = DefaultScreen(d);
    s->img =
        XShmCreateImage(d, DefaultVisual(d, screen), static_cast<unsigned>(DefaultDepth(d, screen)), ZPixmap,
                        nullptr, &s->info, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // From here on an early return drops s, whose destructor undoes just the steps that were done.
    if (!s->img) return nullptr;
    s->info.shmid =
        shmget(IPC_PRIVATE, static_cast<size_t>(s->img->bytes_per_line) * height, IPC_CREAT | 0600);
    if (s->info.shmid < 0) return nullptr;
    // Attached before the mark for removal below: a marked segment that nobody has attached is
    // destroyed at once. The mark also comes before the test, so a failed shmat leaves no segment
    // behind.
    s->info.shmaddr = static_cast<char*>(shmat(s->info.shmid, nullptr, 0));
    // Marked for removal now: the segment goes when both sides detach, even if this process dies.
    shmctl(s->info.shmid, IPC_RMID, nullptr);
    if (s->info.shmaddr == reinterpret_cast<char*>(-1)) return nullptr;
    s->img->data = s->info.shmaddr;
    s->info.readOnly = False;
    x_error = false;
    // XShmAttach only queues a request, so its own result says little. XSync waits until the
    // server has handled it, and a refusal has then set x_error.
    const bool ok = XShmAttach(d, &s->info) && (XSync(d, False), !x_error);
    if (!ok) {
        // A server that cannot map our memory (another host, a refusing policy): plain grabs only.
        conn.shm = 0;
        // s is not in the list yet. It cleans up after itself, and without XShmDetach, since
        // attached is still false.
        conn.images.clear();
        return nullptr;
    }
    s->attached = true;
    conn.images.push_back(std::move(s));
    // The new image is at the back, so the one dropped is the one unused for longest. Erasing
    // moves only the owning pointers; the images stay where they are.
    if (conn.images.size() > SHM_SIZES_KEPT) conn.images.erase(conn.images.begin());
    return conn.images.back().get();
}

}  // namespace

// The images go first, because their destructors call XShmDetach on this display.
Conn::~Conn() {
    images.clear();
    if (d) XCloseDisplay(d);
}

bool X11Platform::can_grab() {
    return display() != nullptr;
}

std::optional<Capture> X11Platform::grab(int left, int top, int width, int height) {
    Capture c;
    if (!grab_into(left, top, width, height, c)) return std::nullopt;
    return c;
}

// Takes the shared-memory path when shm_image gives a segment and the plain path otherwise. A
// shared-memory grab that fails is final; it is not tried again as a plain one.
bool X11Platform::grab_into(int left, int top, int width, int height, Capture& out) {
    if (!sane_size(width, height)) return false;
    Display* d = display();
    if (!d) return false;
    if (ShmImage* s = shm_image(d, width, height)) {
        x_error = false;
        if (!XShmGetImage(d, DefaultRootWindow(d), s->img, left, top, AllPlanes) || x_error)
            return false;  // outside the screen, or the screen went away
        to_capture(s->img, width, height, out);
        return true;
    }
    return plain_grab(d, left, top, width, height, out);
}

// Takes the plain path whatever conn.shm says, and leaves the kept segments alone.
std::optional<Capture> X11Platform::grab_plain(int left, int top, int width, int height) {
    if (!sane_size(width, height)) return std::nullopt;
    Display* d = display();
    if (!d) return std::nullopt;
    Capture c;
    if (!plain_grab(d, left, top, width, height, c)) return std::nullopt;
    return c;
}

// Before the first grab this tells only that the server has the extension. An attach refused later
// by the server sets the flag to 0 and turns the answer to false.
bool X11Platform::grab_uses_shm() {
    Display* d = display();
    if (!d) return false;
    if (conn.shm == -1) conn.shm = XShmQueryExtension(d) ? 1 : 0;
    return conn.shm == 1;
}

std::uintptr_t X11Platform::native_handle(QWidget* w) {
    return static_cast<std::uintptr_t>(xid_of(w));
}

// The window manager keeps the active window's id on the root window. Without such a window
// manager, or with nothing active, the answer is 0.
std::uintptr_t X11Platform::foreground_window() {
    Dpy x;
    if (!x) return 0;
    Prop p;
    if (!get_prop(x, DefaultRootWindow(x.d), x.atom("_NET_ACTIVE_WINDOW"), XA_WINDOW, p) || p.longs.empty())
        return 0;
    return static_cast<std::uintptr_t>(p.longs[0]);
}

std::int64_t X11Platform::window_process(std::uintptr_t handle) {
    if (!handle) return 0;
    Dpy x;
    if (!x) return 0;
    Prop p;
    if (!get_prop(x, static_cast<Window>(handle), x.atom("_NET_WM_PID"), XA_CARDINAL, p) || p.longs.empty())
        return 0;
    // Xlib widens 32-bit items to signed longs, so the mask removes the copies of a set top bit.
    return static_cast<std::int64_t>(static_cast<unsigned long>(p.longs[0]) & 0xffffffffUL);
}

void X11Platform::flash(QWidget* w) {
    if (!w || !is_xcb()) return;
    const Window id = xid_of(w);
    Dpy x;
    if (!x || !id) return;
    x_error = false;
    // The existing hints are read first and only the urgency bit is added, because XSetWMHints
    // replaces the whole property and would otherwise drop the icon and input hints.
    XWMHints* h = XGetWMHints(x.d, id);
    if (!h) h = XAllocWMHints();
    if (!h) return;
    h->flags |= XUrgencyHint;
    XSetWMHints(x.d, id, h);
    XFree(h);
    XSync(x.d, False);
}

bool X11Platform::set_owner(QWidget* win, QWidget* owner) {
    if (!win || !owner || !is_xcb()) return false;
    const Window wid = xid_of(win), oid = xid_of(owner);
    if (!wid || !oid) return false;
    // Keep Qt's own idea in step, or it writes its own transient-for at the next show.
    if (QWindow* h = win->window()->windowHandle()) h->setTransientParent(owner->window()->windowHandle());
    Dpy x;
    if (!x) return false;
    x_error = false;
    XSetTransientForHint(x.d, wid, oid);
    XSync(x.d, False);
    // Reading the hint back shows whether the window really carries it; a window that closed
    // meanwhile sets x_error and gives false.
    Window got = 0;
    if (!XGetTransientForHint(x.d, wid, &got) || x_error) return false;
    return got == oid;
}

std::optional<WorkArea> X11Platform::work_area() {
    Dpy x;
    if (!x) return std::nullopt;
    const Window root = DefaultRootWindow(x.d);
    Prop p;
    if (!get_prop(x, root, x.atom("_NET_WORKAREA"), XA_CARDINAL, p) || p.longs.size() < 4)
        return std::nullopt;
    size_t desk = 0;
    Prop cur;
    if (get_prop(x, root, x.atom("_NET_CURRENT_DESKTOP"), XA_CARDINAL, cur) && !cur.longs.empty())
        desk = static_cast<size_t>(cur.longs[0]);
    // The property has four numbers per desktop. With 8 numbers, desktop 1 starts at index 4,
    // while desktop 2 would need 12 and falls back to the first entry.
    if ((desk + 1) * 4 > p.longs.size()) desk = 0;
    const long* a = p.longs.data() + desk * 4;
    if (a[2] <= 0 || a[3] <= 0) return std::nullopt;
    // The property gives x, y, width and height, while WorkArea takes edges: 0, 27, 1920, 1053
    // becomes 0, 27, 1920, 1080.
    return WorkArea{static_cast<int>(a[0]), static_cast<int>(a[1]), static_cast<int>(a[0] + a[2]),
                    static_cast<int>(a[1] + a[3])};
}

void X11Platform::dark_title(QWidget* w, bool dark, std::uint32_t, std::uint32_t, std::uint32_t) {
    // The closest X11 has: the theme-variant hint that some window managers draw by.
    if (!w || !is_xcb()) return;
    const Window id = xid_of(w);
    Dpy x;
    if (!x || !id) return;
    // Only the choice of dark or light carries over to X11; the three colours are ignored.
    const QByteArray v = dark ? "dark" : "light";
    XChangeProperty(x.d, id, x.atom("_GTK_THEME_VARIANT"), x.atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(v.constData()), static_cast<int>(v.size()));
    XSync(x.d, False);
}

bool X11Platform::has_compositor() {
    Dpy x;
    if (!x) return false;
    // A running compositor owns a selection named after its screen, _NET_WM_CM_S0 for screen 0, so
    // having an owner is the answer.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(x.d));
    return XGetSelectionOwner(x.d, x.atom(name.constData())) != 0;
}

void X11Platform::play_wav_async(const QString& path) {
    // The first player found gets the file and the search ends there, even if it fails to start.
    // With neither installed no sound is made. aplay needs -q to keep its messages off the output.
    for (const char* exe : {"paplay", "aplay"}) {
        const QString p = QStandardPaths::findExecutable(QString::fromLatin1(exe));
        if (p.isEmpty()) continue;
        const QStringList args =
            QLatin1String(exe) == QLatin1String("aplay") ? QStringList{"-q", path} : QStringList{path};
        QProcess::startDetached(p, args);
        return;
    }
}

bool X11Platform::open_link(const QString& link) {
    const CheckedLink c = check_link(link);
    if (c.kind == LinkKind::web) return QDesktopServices::openUrl(QUrl(c.text, QUrl::StrictMode));
    if (c.kind != LinkKind::discord) return false;
    // QUrl refuses the Discord form; the desktop opener takes it as one argument, never through a shell.
    const QString opener = QStandardPaths::findExecutable("xdg-open");
    // True means that the opener was started, not that the link was opened.
    return !opener.isEmpty() && QProcess::startDetached(opener, {c.text});
}

bool X11Platform::no_activate_window(QWidget* w) {
    if (!w) return false;
    const bool shown = w->isVisible();  // changing window flags hides a shown window
    w->setAttribute(Qt::WA_ShowWithoutActivating, true);
    w->setWindowFlag(Qt::WindowDoesNotAcceptFocus, true);
    if (shown) w->show();
    return true;
}

void X11Platform::click_through(QWidget* w, bool on) {
    if (!w || !is_xcb()) return;
    const Window id = xid_of(w);
    Dpy x;
    if (!x || !id) return;
    int ev = 0, err = 0;
    if (!XShapeQueryExtension(x.d, &ev, &err)) return;
    x_error = false;
    // An empty input shape leaves the window no point that takes the mouse, so clicks go to what
    // lies below. Only ShapeInput changes; what is drawn stays the same.
    if (on)
        XShapeCombineRectangles(x.d, id, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    else
        XShapeCombineMask(x.d, id, ShapeInput, 0, 0, 0, ShapeSet);  // no mask: the whole window again
    XSync(x.d, False);
}

QString X11Platform::window_title(std::uintptr_t handle) {
    if (!handle) return {};
    Dpy x;
    if (!x) return {};
    return window_title_of(x, static_cast<Window>(handle));
}

// Maps the window's own (0, 0) to the root, so this is the corner of the contents without the
// window manager's frame.
std::optional<std::pair<int, int>> X11Platform::window_origin(QWidget* w) {
    if (!w || !is_xcb()) return std::nullopt;
    const Window id = xid_of(w);
    Dpy x;
    if (!x || !id) return std::nullopt;
    int sx = 0, sy = 0;
    Window child = 0;
    x_error = false;
    if (!XTranslateCoordinates(x.d, id, DefaultRootWindow(x.d), 0, 0, &sx, &sy, &child) || x_error)
        return std::nullopt;
    return std::make_pair(sx, sy);
}

// Grabs Ctrl+Shift+G on the root window and then waits on two descriptors, the X connection for
// key events and a pipe for the wake-up. It blocks until the wake-up or an error, so it needs a
// thread of its own. note gets "hot" for each press and "fail" when the key or the waiting fails;
// no display returns without a note.
void X11Platform::hotkey_loop(const std::function<void(const char*)>& note, HotkeyWake& wake) {
    Display* d = display();  // this thread's own connection
    if (!d) return;
    const Window root = DefaultRootWindow(d);
    const KeyCode key = XKeysymToKeycode(d, XK_g);
    if (!key) {
        note("fail");
        return;
    }
    // Caps Lock and Num Lock are modifiers to X: the same key is grabbed with each of them.
    const unsigned int base = ControlMask | ShiftMask;
    // Added to Ctrl+Shift, which is 5, these give the masks 5, 7, 21 and 23. Mod2 is where Num
    // Lock usually sits.
    const unsigned int extra[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
    x_error = false;
    for (unsigned int m : extra) XGrabKey(d, key, base | m, root, False, GrabModeAsync, GrabModeAsync);
    // XGrabKey has no reply, so a refusal shows in x_error only after this round trip.
    XSync(d, False);
    if (x_error) {  // BadAccess: another client holds the key
        // Some of the four combinations may have been granted, so all of them are given back.
        for (unsigned int m : extra) XUngrabKey(d, key, base | m, root);
        XSync(d, False);
        note("fail");
        return;
    }
    // By default a held key sends pairs of release and press, which would clear down and repeat
    // the note. With this setting only the presses repeat.
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(d, True, &detectable);
    int fds[2];
    if (pipe(fds) != 0) {
        note("fail");
        return;
    }
    // A write to a full pipe then returns at once, so the thread that sends the wake-up can't be
    // held up however often it does so.
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    const int wake_fd = fds[1];
    // When arm answers false the loop is skipped, but the grabs and the pipe are still released
    // below.
    if (wake.arm([wake_fd] {
            const char c = 'x';
            [[maybe_unused]] const auto n = write(wake_fd, &c, 1);
        })) {
        bool down = false;
        for (bool run = true; run;) {
            // Xlib may already hold events in its own queue, and those don't make the socket
            // readable. The queue has to be emptied before poll, or a press could wait there
            // unseen.
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type == KeyPress && e.xkey.keycode == key) {
                    if (!down) note("hot");  // held keys repeat as presses: one note per press
                    down = true;
                } else if (e.type == KeyRelease && e.xkey.keycode == key) {
                    down = false;
                }
            }
            pollfd p[2] = {{ConnectionNumber(d), POLLIN, 0}, {fds[0], POLLIN, 0}};
            // A signal that interrupts the wait is no failure: no event is set then, and the loop
            // goes round again.
            if (poll(p, 2, -1) < 0 && errno != EINTR) {
                note("fail");
                break;
            }
            // Anything on the pipe means stop. The byte is left unread, because the pipe is closed
            // right after the loop.
            if (p[1].revents) run = false;
            if (p[0].revents & (POLLERR | POLLHUP)) {
                note("fail");
                break;
            }
        }
        // Comes before the pipe is closed, since the armed function writes to its descriptor.
        wake.disarm();
    }
    for (unsigned int m : extra) XUngrabKey(d, key, base | m, root);
    XSync(d, False);
    close(fds[0]);
    close(fds[1]);
}

}  // namespace dorzan
