/*
 * Draws a looping splash animation in software and cuts badges from the same line mask. The mask
 * is made once from the picture; build_art derives from it what the frames share, and frame_into
 * only reads those fields, so several threads can draw at once. Finished frames are published into
 * atomic slots, which readers poll through slot(). threads_mu_ guards the thread list, the limit
 * and a renderer's start and end. After release_art has handed the art to a clean-up thread,
 * revive must run before a frame can be filled again.
 */
#include "shell/emblem.h"

#include <QIcon>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <opencv2/imgproc.hpp>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "ui/image_ops.h"
#include "ui/platform_services.h"
#include "ui/theme.h"

namespace dorzan {

namespace {

constexpr const char* EMBLEM_RESOURCE = ":/emblem/emblem.png";

cv::Mat resize_to(const cv::Mat& src, int side) {
    // The clone keeps the result's pixels apart from src even when no scaling is needed.
    if (src.cols == side && src.rows == side) return src.clone();
    return resize_aa(src, cv::Size(side, side));
}

cv::Mat clip01(const cv::Mat& m) {
    cv::Mat out;
    cv::min(m, 1.0, out);
    cv::max(out, 0.0, out);
    return out;
}

// Float 0..1 to 8 bits, truncated (not rounded), into `out` (made or reused).
void to_u8_trunc(const cv::Mat& m, cv::Mat& out) {
    out.create(m.size(), CV_MAKETYPE(CV_8U, m.channels()));
    const int n = m.cols * m.channels();
    for (int y = 0; y < m.rows; ++y) {
        const float* s = m.ptr<float>(y);
        uchar* d = out.ptr<uchar>(y);
        // The clamp comes before the cast because a float outside the range of uchar has no
        // defined conversion; 0.999 gives 254.
        for (int i = 0; i < n; ++i) d[i] = static_cast<uchar>(std::clamp(s[i], 0.0f, 1.0f) * 255.0f);
    }
}

constexpr size_t FRAME_BYTES = size_t(Emblem::W) * Emblem::H * 3;

// Stands in for an unusable picture: with alpha 0 everywhere the line mask is all zero, so the
// frames show the background and glint without a knot.
QImage blank_picture() {
    QImage img(Emblem::SIZE, Emblem::SIZE, QImage::Format_RGBA8888);
    img.fill(Qt::transparent);
    return img;
}

}  // namespace

cv::Mat Emblem::line_mask(const QImage& picture) {
    auto value = [](double r, double g, double b, double a) {
        // Darkness times alpha up to 0.15 gives 0 and from 0.85 on gives 255, with a straight ramp
        // between. Opaque black is 1.0 and clamps to 255, a product of 0.5 gives 127, and a fully
        // transparent pixel gives 0 whatever its colour.
        const double dark = 1.0 - (r / 255.0 + g / 255.0 + b / 255.0) / 3.0;
        return static_cast<uchar>(std::clamp((dark * (a / 255.0) - 0.15) / 0.7, 0.0, 1.0) * 255.0);
    };
    if (picture.format() == QImage::Format_ARGB32 || picture.format() == QImage::Format_RGB32) {
        // The decoder's own format: read in place instead of converting a copy.
        cv::Mat out(picture.height(), picture.width(), CV_8U);
        for (int y = 0; y < picture.height(); ++y) {
            const QRgb* s = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            uchar* d = out.ptr<uchar>(y);
            for (int x = 0; x < picture.width(); ++x)
                d[x] = value(qRed(s[x]), qGreen(s[x]), qBlue(s[x]), qAlpha(s[x]));
        }
        return out;
    }
    const QImage img = picture.convertToFormat(QImage::Format_RGBA8888);
    cv::Mat out(img.height(), img.width(), CV_8U);
    for (int y = 0; y < img.height(); ++y) {
        const uchar* s = img.constScanLine(y);
        uchar* d = out.ptr<uchar>(y);
        for (int x = 0; x < img.width(); ++x, s += 4) d[x] = value(s[0], s[1], s[2], s[3]);
    }
    return out;
}

Emblem::Emblem() {
    QImage picture(EMBLEM_RESOURCE);
    if (picture.isNull() || picture.width() != picture.height()) {
        diag("엠블럼 그림을 읽지 못했습니다");
        picture = blank_picture();
    }
    build(picture);
}

Emblem::Emblem(const QImage& picture) {
    build(picture.isNull() ? blank_picture() : picture);
}

Emblem::~Emblem() {
    // Threads end before the memory they use goes. stop_rendering joins the renderers still in
    // threads_, the reaper joins those release_art gave it, and the frame headers are deleted
    // before the block they may point into.
    stop_rendering();
    if (reaper_.joinable()) reaper_.join();
    for (auto& s : frames_) delete s.exchange(nullptr);
    unmap_frames();
}

void Emblem::map_frames() {
    // Claims belong to one round of art: without this reset a revived emblem would find each place
    // taken and draw its frames on the heap.
    for (auto& c : claimed_) c.store(false, std::memory_order_relaxed);
    if (frame_block_) return;
    const size_t bytes = STEPS * FRAME_BYTES;
#if defined(__linux__)
    // Aligned to the large page size so that the whole block can be backed by large pages.
    constexpr size_t LARGE = size_t(2) << 20;
    // 36 frames of 855,600 bytes are 30,801,600, rounded up to 15 large pages (30 MiB). One more
    // large page is mapped so that an aligned start must lie inside: a base 1 MiB past a boundary
    // gives a head of 1 MiB and a tail of 1 MiB, both returned to the system.
    const size_t rounded = (bytes + LARGE - 1) & ~(LARGE - 1);
    const size_t span = rounded + LARGE;
    void* p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;  // each frame then comes from the heap
    auto* base = static_cast<unsigned char*>(p);
    auto* start =
        reinterpret_cast<unsigned char*>((reinterpret_cast<uintptr_t>(base) + LARGE - 1) & ~(LARGE - 1));
    const size_t head = size_t(start - base), tail = span - head - rounded;
    if (head) munmap(base, head);
    if (tail) munmap(start + rounded, tail);
    madvise(start, rounded, MADV_HUGEPAGE);  // a refusal only costs the small pages
    frame_block_ = start;
    frame_block_bytes_ = rounded;
#else
    frame_block_ = static_cast<unsigned char*>(std::malloc(bytes));
    frame_block_bytes_ = frame_block_ ? bytes : 0;
#endif
}

void Emblem::unmap_frames() {
    if (!frame_block_) return;
#if defined(__linux__)
    munmap(frame_block_, frame_block_bytes_);
#else
    std::free(frame_block_);
#endif
    // The null pointer is what lets map_frames map a new block on revive, and what makes a second
    // call here do nothing.
    frame_block_ = nullptr;
    frame_block_bytes_ = 0;
}

void Emblem::stop_rendering() {
    std::vector<std::thread> ts;
    {
        std::lock_guard lk(threads_mu_);
        stopping_ = true;
        // The threads are taken out under the lock but joined outside it, since render_loop needs
        // the same mutex to leave.
        ts.swap(threads_);
    }
    wake_.notify_all();
    for (auto& t : ts)
        if (t.joinable()) t.join();
}

void Emblem::release_art() {
    std::vector<std::thread> ts;
    {
        std::lock_guard lk(threads_mu_);
        // A second release would assign to a reaper_ that may still be joinable, which ends the
        // program.
        if (released_) return;
        released_ = true;
        stopping_ = true;
        ts.swap(threads_);
    }
    wake_.notify_all();
    // Counted before the thread starts, so live_threads() never misses a release under way.
    ++live_threads_;
    reaper_ = std::thread([this, ts = std::move(ts)]() mutable {
        for (auto& t : ts)
            if (t.joinable()) t.join();
        // No renderer reads the art any more, and no splash can ask for a frame again.
        for (auto& s : frames_) delete s.exchange(nullptr, std::memory_order_acq_rel);
        // The frame headers above point into this block, so they have to be gone first. line_img
        // is not released: revive rebuilds the art from it.
        unmap_frames();
        L.release();
        G.release();
        bg.release();
        knot_.release();
        refl_src_.release();
#if defined(__GLIBC__)
        malloc_trim(0);  // the frames were large: hand their pages back
#endif
        --live_threads_;
    });
}

void Emblem::revive() {
    if (!released_) return;
    // The reaper may still be freeing the fields that build_art is about to fill.
    if (reaper_.joinable()) reaper_.join();
    build_art();
    std::lock_guard lk(threads_mu_);
    // The flags open again only after the art is whole, because released_ turns fill away and
    // stopping_ keeps render_async from starting a thread. The limit drops back so that requests
    // of the earlier splash do not count.
    limit_ = -1;
    stopping_ = false;
    released_ = false;
}

void Emblem::build(const QImage& picture) {
    line_img = line_mask(picture);
    build_art();
}

void Emblem::build_art() {
    cv::Mat small;
    resize_to(line_img, SIZE).convertTo(small, CV_32F, 1.0 / 255.0);
    L = cv::Mat::zeros(S, S, CV_32F);
    // The 40 px margin around the knot is wider than four sigmas of the blur below, which leaves
    // the glow room to fade out.
    small.copyTo(L(cv::Rect(PAD, PAD, SIZE, SIZE)));
    cv::GaussianBlur(L, G, cv::Size(0, 0), 9.0);
    G = clip01(G);

    const auto top = T_rgb(BG_TOP_DARK), bottom = T_rgb(BG_BOTTOM_DARK);
    bg.create(H, W, CV_32FC3);
    for (int y = 0; y < H; ++y) {
        // Each row has one colour across its whole width, so frame_into reads column 0 alone. The
        // theme is asked here, so its colours stay in the art until the next build_art.
        const float f = float(y) / H;
        const cv::Vec3f c((top[0] * (1 - f) + bottom[0] * f) / 255.0f,
                          (top[1] * (1 - f) + bottom[1] * f) / 255.0f,
                          (top[2] * (1 - f) + bottom[2] * f) / 255.0f);
        auto* row = bg.ptr<cv::Vec3f>(y);
        std::fill(row, row + W, c);
    }

    // The knot fades towards its bottom: row r of the square gets (1 - 0.7 r / (S-1))^1.6.
    cv::Mat fade(S, 1, CV_32F);
    // Row 0 keeps its full brightness and the last row about 0.15 of it (0.3^1.6).
    for (int r = 0; r < S; ++r) fade.at<float>(r) = std::pow(1.0f - 0.7f * r / float(S - 1), 1.6f);
    const cv::Mat f = cv::repeat(fade, 1, S);
    // Lines and glow can add up to 1.3 where both are full, hence the clip.
    knot_ = clip01(L.mul(f) * 0.95f + G.mul(f) * 0.35f);

    // The reflection's rows: upside down from the knot's bottom edge, squashed to 62 %.
    const int src_rows = S - PAD;                        // 300 rows from the knot's bottom edge up
    const int rows = static_cast<int>(src_rows * 0.62);  // 186
    refl_src_.create(rows, S, CV_32F);
    for (int i = 0; i < rows; ++i) {
        // Spreads 186 output rows over 300 source rows, both ends included: i = 0 reads row 299,
        // the knot's lowest, i = 1 reads 298, i = 2 reads 296 and i = 185 reads row 0.
        const int k = i * (src_rows - 1) / (rows - 1);
        const int r = src_rows - 1 - k;  // row of the unflipped square
        const float* lr = L.ptr<float>(r);
        const float* gr = G.ptr<float>(r);
        float* o = refl_src_.ptr<float>(i);
        for (int x = 0; x < S; ++x) o[x] = 0.55f * lr[x] + 0.45f * gr[x];
    }

    mist_.resize(H);
    for (int y = 0; y < H; ++y) {
        // A factor per row, darkest at the waterline: 0.55 there, about 0.83 at 22 rows above or
        // below, and close to 1 far away.
        const double u = (y - water) / 22.0;
        mist_[y] = static_cast<float>(1 - 0.45 * std::exp(-u * u));
    }
    glint_.resize(W);
    for (int x = 0; x < W; ++x) {
        // An amount to add, 0.1 at the middle column and about 0.037 at 143 columns to either
        // side.
        const double u = (x - W / 2.0) / (SIZE * 0.55);
        glint_[x] = static_cast<float>(0.1 * std::exp(-u * u));
    }
    map_frames();
}

cv::Mat Emblem::frame(double t) const {
    cv::Mat out(H, W, CV_8UC3);
    Scratch s;
    frame_into(t, out, s);
    return out;
}

// Phase t enters the sines below only as t or 2t, so the picture repeats after 2 pi and the last
// slot runs on into slot 0 without a jump. `out` is not created here, because fill passes a header
// laid over the shared block and the pixels must land there.
void Emblem::frame_into(double t, cv::Mat& out, Scratch& scratch) const {
    // The knot bobs two pixels.
    const int oy = TOP + static_cast<int>(std::nearbyint(2.0 * std::sin(t)));

    // The reflection: rippled, faded towards its bottom, softened.
    const int rows = refl_src_.rows;
    cv::Mat& refl = scratch.refl;
    refl.create(rows, S, CV_32F);
    for (int i = 0; i < rows; ++i) {
        const float* line = refl_src_.ptr<float>(i);
        const double d = double(i) / rows;
        // The sway grows with depth, from about 1 px at the waterline to nearly 8 px at the
        // bottom, plus a slower wave of 1.5 px.
        const double shift = (1 + 7 * d) * std::sin(0.23 * i - 2 * t) + 1.5 * std::sin(0.07 * i + t);
        const float gain = static_cast<float>(0.38 * std::pow(1 - d, 1.8));
        float* o = refl.ptr<float>(i);
        for (int x = 0; x < S; ++x) {
            // Samples between two source pixels: x = 10 with a shift of 2.25 reads 7.75, a quarter
            // of pixel 7 and three quarters of pixel 8. The clamp repeats the edge pixel where the
            // shift leaves the row.
            const double p = std::clamp(x - shift, 0.0, double(S - 1));
            const int x0 = static_cast<int>(p);
            const int x1 = std::min(x0 + 1, S - 1);
            const float fr = static_cast<float>(p - x0);
            o[x] = (line[x0] * (1 - fr) + line[x1] * fr) * gain;
        }
    }
    to_u8_trunc(refl, scratch.refl8);
    cv::Mat& soft8 = scratch.soft8;
    cv::GaussianBlur(scratch.refl8, soft8, cv::Size(0, 0), 1.3);

    // One pass over the frame: gradient, knot, reflection, glint, mist, clipped to 8 bits.
    const float tr[3] = {TINT[0], TINT[1], TINT[2]};
    const float ts[3] = {TINT[0] * 0.9f, TINT[1] * 0.9f, TINT[2] * 0.9f};
    for (int y = 0; y < H; ++y) {
        const cv::Vec3f c = bg.at<cv::Vec3f>(y, 0);
        const float m = mist_[y];
        // The square covers 340 rows from oy, so its faint lower margin overlaps the reflection,
        // which starts at row 336. A null pointer marks a row that a layer does not touch.
        const float* kr = (y >= oy && y < oy + S) ? knot_.ptr<float>(y - oy) : nullptr;
        const uchar* sr = (y >= water && y < water + rows) ? soft8.ptr<uchar>(y - water) : nullptr;
        const bool glint = y == water - 1 || y == water;
        uchar* d = out.ptr<uchar>(y);
        for (int x = 0; x < W; ++x, d += 3) {
            float v[3] = {c[0], c[1], c[2]};
            // The square sits in columns 60 to 399; outside them a pixel gets only gradient, glint
            // and mist.
            const int sx = x - cx;
            if (sx >= 0 && sx < S) {
                if (kr)
                    for (int ch = 0; ch < 3; ++ch) v[ch] += kr[sx] * tr[ch];
                if (sr) {
                    const float s = sr[sx] * (1.0f / 255.0f);
                    for (int ch = 0; ch < 3; ++ch) v[ch] += s * ts[ch];
                }
            }
            if (glint)
                for (int ch = 0; ch < 3; ++ch) v[ch] += glint_[x] * tr[ch];
            for (int ch = 0; ch < 3; ++ch)
                d[ch] = static_cast<uchar>(std::clamp(v[ch] * m, 0.0f, 1.0f) * 255.0f);
        }
    }
}

QImage Emblem::badge_themed(int size) const {
    return badge(size, T_rgb(BADGE_COLOR));
}

QImage Emblem::badge(int size, std::array<int, 3> color) const {
    size = std::max(1, size);
    const cv::Mat mask = resize_to(line_img, size);
    cv::Mat blur;
    // Integer division: sides below 80 blur with sigma 1, a side of 260 with 6.
    const double sigma = std::max(1, size / 40);
    cv::GaussianBlur(mask, blur, cv::Size(0, 0), sigma);
    QImage img(size, size, QImage::Format_RGBA8888);
    for (int y = 0; y < size; ++y) {
        const uchar* m = mask.ptr<uchar>(y);
        const uchar* b = blur.ptr<uchar>(y);
        uchar* d = img.scanLine(y);
        for (int x = 0; x < size; ++x, d += 4) {
            // The colour is the same in each pixel, even where nothing shows; the shape lies in
            // alpha alone, as the line plus 0.4 of its glow, capped at 255.
            d[0] = static_cast<uchar>(color[0]);
            d[1] = static_cast<uchar>(color[1]);
            d[2] = static_cast<uchar>(color[2]);
            d[3] = static_cast<uchar>(std::min(255.0, m[x] + 0.4 * b[x]));
        }
    }
    return img;
}

void Emblem::publish(int k, cv::Mat img) {
    // Moving or copying a cv::Mat passes on its header, not its pixels, so a frame drawn in the
    // block stays there. The slot owns this heap object until the reaper or the destructor deletes
    // it.
    auto* fresh = new cv::Mat(std::move(img));
    cv::Mat* expected = nullptr;
    // A slot changes once; a second renderer of the same (identical) frame drops its copy.
    if (!frames_[k].compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) delete fresh;
}

void Emblem::fill(int k) {
    Scratch s;
    fill(k, s);
}

void Emblem::fill(int k, Scratch& s) {
    // Slots out of range, already filled or released are passed over, which lets renderers walk
    // all of them without asking first.
    if (k < 0 || k >= STEPS || slot(k) || released_) return;
    const double t = 2.0 * M_PI * k / STEPS;
    // exchange gives the place in the block to exactly one caller, even when make_all and the
    // renderer thread reach slot k together. k = 9 is a phase of pi/2, the knot's lowest point.
    if (frame_block_ && !claimed_[k].exchange(true, std::memory_order_acq_rel)) {
        cv::Mat in_block(H, W, CV_8UC3, frame_block_ + size_t(k) * FRAME_BYTES);
        frame_into(t, in_block, s);
        publish(k, in_block);
        return;
    }
    // Another renderer is drawing this place: a frame of our own, the first one published wins.
    cv::Mat own(H, W, CV_8UC3);
    frame_into(t, own, s);
    publish(k, std::move(own));
}

void Emblem::make_all() {
    Scratch s;
    // Looked at before each frame, so a stop takes effect once the current one is drawn.
    for (int k = 0; k < STEPS && !stopping_.load(std::memory_order_relaxed); ++k) fill(k, s);
}

void Emblem::render_loop() {
    Scratch s;
    for (int k = 0; k < STEPS; ++k) {
        {
            std::unique_lock lk(threads_mu_);
            // With limit_ at 4 the loop draws slots 0 to 4 and sleeps at k = 5 until render_async
            // raises the limit or a stop comes. The lock is dropped before fill, so callers do not
            // wait for a drawing.
            wake_.wait(lk, [&] { return stopping_ || k <= limit_; });
            if (stopping_) break;
        }
        fill(k, s);
    }
    std::lock_guard lk(threads_mu_);
    // Cleared under the mutex that render_async holds when it decides on a new thread, so the two
    // cannot miss each other.
    renderer_live_ = false;
    --live_threads_;
}

void Emblem::render_async(int up_to) {
    {
        std::lock_guard lk(threads_mu_);
        if (stopping_) return;
        // The limit only rises here and stops at 35: asking for slot 3 after slot 10 takes nothing
        // back.
        limit_ = std::max(limit_, std::min(up_to, STEPS - 1));
        if (!renderer_live_ && ready_count() < STEPS) {
            // A finished renderer has already left its loop: joining it does not wait.
            for (auto& t : threads_)
                if (t.joinable()) t.join();
            threads_.clear();
            renderer_live_ = true;
            ++live_threads_;
            threads_.emplace_back([this] { render_loop(); });
        }
    }
    wake_.notify_all();
}

const cv::Mat* Emblem::slot(int k) const {
    if (k < 0 || k >= STEPS) return nullptr;
    // The acquire pairs with the exchange in publish: whoever sees the pointer also sees the
    // finished pixels.
    return frames_[k].load(std::memory_order_acquire);
}

int Emblem::ready_count() const {
    int n = 0;
    for (int k = 0; k < STEPS; ++k) n += slot(k) != nullptr;
    return n;
}

Emblem& the_emblem() {
    // A function-local static is built once even if several threads come first together; its
    // destructor joins the emblem's threads at exit.
    static Emblem em;
    return em;
}

QIcon emblem_icon(const Emblem& em) {
    return QIcon(QPixmap::fromImage(em.badge(64)));
}

}  // namespace dorzan
