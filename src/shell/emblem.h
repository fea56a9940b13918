#pragma once
// The program's emblem: the splash art (a silver knot floating above dark water with a rippling
// reflection, 36 looping frames) and the small badges used as window icon and on several screens.
#include <QImage>
#include <array>
#include <atomic>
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
    // A square RGBA picture of side `size`: the knot's lines in `color` with a soft glow.
    QImage badge(int size, std::array<int, 3> color = BADGE_COLOR) const;

    // Fills every empty slot in the order 0..STEPS-1 on the calling thread.
    void make_all();
    // Runs make_all on a thread of its own; the emblem stops and joins it when destroyed.
    void render_async();
    // Stops the renderers after their current frame and starts no new ones.
    void stop_rendering();
    // Renders slot k now unless it is already filled.
    void fill(int k);
    // The finished frame of slot k, or nullptr while it is not ready. Any thread.
    const cv::Mat* slot(int k) const;
    int ready_count() const;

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
    void build(const QImage& picture);
    void publish(int k, cv::Mat img);

    // Written once each (empty to finished); readers load with acquire.
    std::array<std::atomic<cv::Mat*>, STEPS> frames_{};
    std::atomic<bool> stopping_{false};
    std::mutex threads_mu_;
    std::vector<std::thread> threads_;
};

// The run's one emblem, made on first use and kept until the process ends.
Emblem& the_emblem();
// The icon of every window: the badge at 64 px.
QIcon emblem_icon(const Emblem& em);

}  // namespace dorzan
