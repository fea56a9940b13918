#pragma once
// The program's emblem: the splash art (a silver knot floating above dark water with a rippling
// reflection, 36 looping frames) and the small badges used as window icon and on several screens.
#include <QImage>
#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <opencv2/core.hpp>
#include <thread>
#include <vector>

class QIcon;

namespace dorzan {

inline constexpr std::array<int, 3> BG_TOP_DARK{14, 16, 26};
inline constexpr std::array<int, 3> BG_BOTTOM_DARK{3, 3, 6};
inline constexpr std::array<int, 3> BADGE_COLOR{205, 214, 235};

class Emblem {
  public:
    static constexpr int W = 460, H = 620;
    static constexpr int SIZE = 260;
    static constexpr int PAD = 40;
    static constexpr int TOP = 30;
    static constexpr int STEPS = 36;
    static constexpr std::array<float, 3> TINT{0.8f, 0.86f, 1.0f};

    // Decodes the embedded knot picture.
    Emblem();
    // Any square RGBA picture with dark opaque outlines (tests use small synthetic ones).
    explicit Emblem(const QImage& picture);
    ~Emblem();
    Emblem(const Emblem&) = delete;
    Emblem& operator=(const Emblem&) = delete;

    // The frame at phase t (radians): 8-bit RGB, H rows by W columns. Reads the fields only.
    cv::Mat frame(double t) const;
    // Working images of one frame, kept by a renderer from one frame to the next.
    struct Scratch {
        cv::Mat refl, refl8, soft8;
    };
    // The same frame drawn into `out` (H x W, 8-bit RGB, already made).
    void frame_into(double t, cv::Mat& out, Scratch& s) const;
    // A square RGBA picture of side `size`: the knot's lines in `color` with a soft glow.
    QImage badge(int size, std::array<int, 3> color = BADGE_COLOR) const;
    // The badge on a surface of the theme: its colour through the theme, so a light theme's pale
    // panel gets the contrast the dark panel has (the icons of windows and the tray keep the fixed one).
    QImage badge_themed(int size) const;

    // Fills every empty slot in the order 0..STEPS-1 on the calling thread.
    void make_all();
    // Lets the renderer thread fill the empty slots up to `up_to`, in order; starts it when none
    // runs. The splash asks one frame ahead of the one it shows, so nothing is drawn long before
    // it can be seen. The emblem stops and joins its threads when destroyed.
    void render_async(int up_to = STEPS - 1);
    // Stops the renderers after their current frame, joins them and starts no new ones.
    void stop_rendering();
    // Once no splash can show again: stops the renderers at their next frame and frees the frames,
    // the working square, its glow and the gradient on a thread of its own, without waiting for
    // it. The line mask stays for later badges. Slots read empty from here on.
    void release_art();
    bool art_released() const { return released_.load(); }
    // Makes the splash art again after release_art, for a splash that was not expected any more.
    void revive();
    // Renders slot k now unless it is already filled.
    void fill(int k);
    void fill(int k, Scratch& s);
    // The finished frame of slot k, or nullptr while it is not ready. Any thread.
    const cv::Mat* slot(int k) const;
    int ready_count() const;
    // Threads of the emblem still running (renderers and the release).
    int live_threads() const { return live_threads_.load(); }

    // Darkness times alpha, lifted and stretched: dark opaque outlines become bright lines.
    static cv::Mat line_mask(const QImage& picture);

    cv::Mat line_img;  // 8-bit mask at the picture's own resolution
    cv::Mat L;         // the working square, S x S floats 0..1
    cv::Mat G;         // its glow
    int S = SIZE + 2 * PAD;
    int cx = (W - S) / 2;
    int water = TOP + S - PAD + 6;
    cv::Mat bg;  // H x W, 3 float channels (RGB)

  private:
    // What every frame shares, made once with the art: the lit knot (before tinting), the
    // reflection's squashed source rows, the mist per row and the glint per column.
    cv::Mat knot_;
    cv::Mat refl_src_;
    std::vector<float> mist_, glint_;

    void build(const QImage& picture);
    void build_art();
    void publish(int k, cv::Mat img);
    void render_loop();
    void map_frames();
    void unmap_frames();

    // Written once each (empty to finished); readers load with acquire.
    std::array<std::atomic<cv::Mat*>, STEPS> frames_{};
    // The frames' pixels, one block for all of them mapped once (with large pages where the
    // system offers them): faulting in fresh 4 KB pages for every frame cost more than drawing it.
    // A renderer claims a frame's place before drawing into it.
    unsigned char* frame_block_ = nullptr;
    size_t frame_block_bytes_ = 0;
    std::array<std::atomic<bool>, STEPS> claimed_{};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> released_{false};
    std::atomic<int> live_threads_{0};
    std::mutex threads_mu_;
    std::condition_variable wake_;
    int limit_ = -1;              // highest slot the renderer may fill (under threads_mu_)
    bool renderer_live_ = false;  // a renderer is in its loop (under threads_mu_)
    std::vector<std::thread> threads_;
    std::thread reaper_;
};

// The run's one emblem, made on first use and kept until the process ends.
Emblem& the_emblem();
// The icon of every window: the badge at 64 px.
QIcon emblem_icon(const Emblem& em);

}  // namespace dorzan
