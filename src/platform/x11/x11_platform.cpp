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
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/link_check.h"

// Xlib last: its macros (None, Bool, Status...) clash with Qt names.
// clang-format off
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/shape.h>
// clang-format on

namespace dorzan {

namespace {

thread_local bool x_error = false;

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
    ShmImage() {
        info.shmid = -1;
        info.shmaddr = reinterpret_cast<char*>(-1);
    }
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

Display* display() {
    if (!conn.d) {
        conn.d = XOpenDisplay(nullptr);
        conn.shm = -1;
        if (conn.d) XSetErrorHandler(&on_x_error);
    }
    return conn.d;
}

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
        if (Xutf8TextPropertyToTextList(x.d, &tp, &list, &n) >= Success && list) {
            for (int i = 0; i < n; ++i) title += QString::fromUtf8(list[i]);
            XFreeStringList(list);
        }
    }
    XFree(tp.value);
    return title;
}

long wm_state(const Dpy& x, Window w) {
    Prop p;
    const Atom a = x.atom("WM_STATE");
    if (!get_prop(x, w, a, a, p) || p.longs.empty()) return -1;
    return p.longs[0];
}

bool net_hidden(const Dpy& x, Window w) {
    Prop p;
    if (!get_prop(x, w, x.atom("_NET_WM_STATE"), XA_ATOM, p)) return false;
    const Atom hidden = x.atom("_NET_WM_STATE_HIDDEN");
    for (long a : p.longs)
        if (static_cast<Atom>(a) == hidden) return true;
    return false;
}

// Below a window manager's frame, the application's own window is the one with WM_STATE.
Window client_of(const Dpy& x, Window w, int depth = 0) {
    if (wm_state(x, w) >= 0) return w;
    if (depth >= 2) return 0;
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned int n = 0;
    x_error = false;
    if (!XQueryTree(x.d, w, &root, &parent, &kids, &n) || x_error) return 0;
    Window found = 0;
    for (unsigned int i = n; i-- > 0 && !found;) found = client_of(x, kids[i], depth + 1);
    if (kids) XFree(kids);
    return found;
}

// Top-level windows, frontmost first.
std::optional<std::vector<Window>> stacking(const Dpy& x) {
    const Window root = DefaultRootWindow(x.d);
    Prop p;
    if (get_prop(x, root, x.atom("_NET_CLIENT_LIST_STACKING"), XA_WINDOW, p) && !p.longs.empty()) {
        std::vector<Window> out;
        for (auto it = p.longs.rbegin(); it != p.longs.rend(); ++it) out.push_back(static_cast<Window>(*it));
        return out;
    }
    Window r = 0, parent = 0, *kids = nullptr;
    unsigned int n = 0;
    x_error = false;
    if (!XQueryTree(x.d, root, &r, &parent, &kids, &n) || x_error) return std::nullopt;
    std::vector<Window> out;
    for (unsigned int i = n; i-- > 0;) {
        const Window c = client_of(x, kids[i]);
        out.push_back(c ? c : kids[i]);
    }
    if (kids) XFree(kids);
    return out;
}

bool is_xcb() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

Window xid_of(QWidget* w) {
    if (!w) return 0;
    return static_cast<Window>(w->window()->winId());
}

}  // namespace

bool X11Platform::window_services() const {
    return is_xcb();
}

std::optional<QVector<WindowRecord>> X11Platform::list_windows() {
    Dpy x;
    if (!x) return std::nullopt;
    const auto wins = stacking(x);
    if (!wins) return std::nullopt;
    const Window root = DefaultRootWindow(x.d);
    QVector<WindowRecord> out;
    for (Window w : *wins) {
        WindowRecord r;
        r.handle = static_cast<std::uintptr_t>(w);
        XWindowAttributes attr{};
        x_error = false;
        if (!XGetWindowAttributes(x.d, w, &attr) || x_error) {
            r.failed = true;
            out.push_back(r);
            continue;
        }
        r.visible = attr.map_state == IsViewable;
        r.iconic = wm_state(x, w) == IconicState || net_hidden(x, w);
        r.title = window_title_of(x, w);
        int sx = 0, sy = 0;
        Window child = 0;
        x_error = false;
        if (!XTranslateCoordinates(x.d, w, root, 0, 0, &sx, &sy, &child) || x_error) r.failed = true;
        r.client_left = sx;
        r.client_top = sy;
        r.client_width = attr.width;
        r.client_height = attr.height;
        out.push_back(r);
    }
    return out;
}

namespace {

// Pixels of an image as BGRA with opaque alpha.
Capture to_capture(XImage* img, int width, int height) {
    Capture c;
    c.width = width;
    c.height = height;
    c.bgra = QByteArray(static_cast<qsizetype>(width) * height * 4, Qt::Uninitialized);
    auto* dst = reinterpret_cast<unsigned char*>(c.bgra.data());
    const bool fast = img->bits_per_pixel == 32 && img->red_mask == 0xff0000 && img->green_mask == 0xff00 &&
                      img->blue_mask == 0xff && img->byte_order == LSBFirst;
    for (int y = 0; y < height; ++y) {
        unsigned char* row = dst + static_cast<size_t>(y) * width * 4;
        if (fast) {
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
    return c;
}

bool sane_size(int width, int height) {
    return width > 0 && height > 0 && width <= 32768 && height <= 32768;
}

std::optional<Capture> plain_grab(Display* d, int left, int top, int width, int height) {
    x_error = false;
    XImage* img = XGetImage(d, DefaultRootWindow(d), left, top, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!img || x_error) {
        if (img) XDestroyImage(img);
        return std::nullopt;
    }
    Capture c = to_capture(img, width, height);
    XDestroyImage(img);
    return c;
}

// The thread's segment for this size, made (and attached) when missing; null when refused.
ShmImage* shm_image(Display* d, int width, int height) {
    if (conn.shm == -1) conn.shm = XShmQueryExtension(d) ? 1 : 0;
    if (conn.shm != 1) return nullptr;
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
    if (!s->img) return nullptr;
    s->info.shmid =
        shmget(IPC_PRIVATE, static_cast<size_t>(s->img->bytes_per_line) * height, IPC_CREAT | 0600);
    if (s->info.shmid < 0) return nullptr;
    s->info.shmaddr = static_cast<char*>(shmat(s->info.shmid, nullptr, 0));
    // Marked for removal now: the segment goes when both sides detach, even if this process dies.
    shmctl(s->info.shmid, IPC_RMID, nullptr);
    if (s->info.shmaddr == reinterpret_cast<char*>(-1)) return nullptr;
    s->img->data = s->info.shmaddr;
    s->info.readOnly = False;
    x_error = false;
    const bool ok = XShmAttach(d, &s->info) && (XSync(d, False), !x_error);
    if (!ok) {
        // A server that cannot map our memory (another host, a refusing policy): plain grabs only.
        conn.shm = 0;
        conn.images.clear();
        return nullptr;
    }
    s->attached = true;
    conn.images.push_back(std::move(s));
    if (conn.images.size() > SHM_SIZES_KEPT) conn.images.erase(conn.images.begin());
    return conn.images.back().get();
}

}  // namespace

Conn::~Conn() {
    images.clear();
    if (d) XCloseDisplay(d);
}

bool X11Platform::can_grab() {
    return display() != nullptr;
}

std::optional<Capture> X11Platform::grab(int left, int top, int width, int height) {
    if (!sane_size(width, height)) return std::nullopt;
    Display* d = display();
    if (!d) return std::nullopt;
    if (ShmImage* s = shm_image(d, width, height)) {
        x_error = false;
        if (XShmGetImage(d, DefaultRootWindow(d), s->img, left, top, AllPlanes) && !x_error)
            return to_capture(s->img, width, height);
        return std::nullopt;  // outside the screen, or the screen went away
    }
    return plain_grab(d, left, top, width, height);
}

std::optional<Capture> X11Platform::grab_plain(int left, int top, int width, int height) {
    if (!sane_size(width, height)) return std::nullopt;
    Display* d = display();
    if (!d) return std::nullopt;
    return plain_grab(d, left, top, width, height);
}

bool X11Platform::grab_uses_shm() {
    Display* d = display();
    if (!d) return false;
    if (conn.shm == -1) conn.shm = XShmQueryExtension(d) ? 1 : 0;
    return conn.shm == 1;
}

std::uintptr_t X11Platform::native_handle(QWidget* w) {
    return static_cast<std::uintptr_t>(xid_of(w));
}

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
    return static_cast<std::int64_t>(static_cast<unsigned long>(p.longs[0]) & 0xffffffffUL);
}

void X11Platform::flash(QWidget* w) {
    if (!w || !is_xcb()) return;
    const Window id = xid_of(w);
    Dpy x;
    if (!x || !id) return;
    x_error = false;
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
    if ((desk + 1) * 4 > p.longs.size()) desk = 0;
    const long* a = p.longs.data() + desk * 4;
    if (a[2] <= 0 || a[3] <= 0) return std::nullopt;
    return WorkArea{static_cast<int>(a[0]), static_cast<int>(a[1]), static_cast<int>(a[0] + a[2]),
                    static_cast<int>(a[1] + a[3])};
}

void X11Platform::dark_title(QWidget* w, bool dark, std::uint32_t, std::uint32_t, std::uint32_t) {
    // The closest X11 has: the theme-variant hint that some window managers draw by.
    if (!w || !is_xcb()) return;
    const Window id = xid_of(w);
    Dpy x;
    if (!x || !id) return;
    const QByteArray v = dark ? "dark" : "light";
    XChangeProperty(x.d, id, x.atom("_GTK_THEME_VARIANT"), x.atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(v.constData()), static_cast<int>(v.size()));
    XSync(x.d, False);
}

bool X11Platform::has_compositor() {
    Dpy x;
    if (!x) return false;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(x.d));
    return XGetSelectionOwner(x.d, x.atom(name.constData())) != 0;
}

void X11Platform::play_wav_async(const QString& path) {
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
    const unsigned int extra[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
    x_error = false;
    for (unsigned int m : extra) XGrabKey(d, key, base | m, root, False, GrabModeAsync, GrabModeAsync);
    XSync(d, False);
    if (x_error) {  // BadAccess: another client holds the key
        for (unsigned int m : extra) XUngrabKey(d, key, base | m, root);
        XSync(d, False);
        note("fail");
        return;
    }
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(d, True, &detectable);
    int fds[2];
    if (pipe(fds) != 0) {
        note("fail");
        return;
    }
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    const int wake_fd = fds[1];
    if (wake.arm([wake_fd] {
            const char c = 'x';
            [[maybe_unused]] const auto n = write(wake_fd, &c, 1);
        })) {
        bool down = false;
        for (bool run = true; run;) {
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
            if (poll(p, 2, -1) < 0 && errno != EINTR) {
                note("fail");
                break;
            }
            if (p[1].revents) run = false;
            if (p[0].revents & (POLLERR | POLLHUP)) {
                note("fail");
                break;
            }
        }
        wake.disarm();
    }
    for (unsigned int m : extra) XUngrabKey(d, key, base | m, root);
    XSync(d, False);
    close(fds[0]);
    close(fds[1]);
}

}  // namespace dorzan
