#include "fights/bar_reader.h"

#include <zlib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <opencv2/imgproc.hpp>
#include <stdexcept>

namespace dorzan {

namespace {

inline bool is_purple(int r, int g, int b) {
    return 70 < b && b < 235 && 100 * b > 135 * g && b - g >= 35 && 100 * r > 105 * g && b > r;
}

// Share of purple pixels of rows [t, u) in column c; 0 outside the frame.
double col_share(const cv::Mat& p, int t, int u, int c) {
    if (c < 0 || c >= p.cols || u <= t) return 0.0;
    int n = 0;
    for (int y = t; y < u; ++y) n += p.at<uchar>(y, c);
    return static_cast<double>(n) / (u - t);
}

double block_share(const cv::Mat& p, int t, int u, int c0, int c1) {
    int n = 0, all = 0;
    for (int c = c0; c <= c1; ++c) {
        if (c < 0 || c >= p.cols) {
            all += u - t;
            continue;
        }
        for (int y = t; y < u; ++y) n += p.at<uchar>(y, c);
        all += u - t;
    }
    return all ? static_cast<double>(n) / all : 0.0;
}

}  // namespace

int colour_code(int r, int g, int b) {
    if (is_purple(r, g, b)) return 1;
    if (b > 90 && 10 * b > 15 * r && 100 * b > 115 * g) return 2;
    if (g > 90 && 10 * g > 18 * r && 10 * g > 18 * b) return 3;
    if (r > 150 && g > 120 && b < 90 && std::abs(r - g) < 90) return 4;
    if (r > 120 && g < 12 && b < 12) return 5;
    const int hi = std::max({r, g, b});
    if (std::abs(r - g) < 22 && std::abs(g - b) < 22 && hi >= 30 && hi <= 160) return 6;
    return 0;
}

cv::Mat purple_mask(const cv::Mat& rgb) {
    cv::Mat p(rgb.rows, rgb.cols, CV_8U);
    for (int y = 0; y < rgb.rows; ++y) {
        const auto* s = rgb.ptr<cv::Vec3b>(y);
        auto* d = p.ptr<uchar>(y);
        for (int x = 0; x < rgb.cols; ++x) d[x] = is_purple(s[x][0], s[x][1], s[x][2]) ? 1 : 0;
    }
    return p;
}

Masks masks(const cv::Mat& rgb) {
    Masks m;
    m.codes = cv::Mat(rgb.rows, rgb.cols, CV_8U);
    m.purple = cv::Mat(rgb.rows, rgb.cols, CV_8U);
    for (int y = 0; y < rgb.rows; ++y) {
        const auto* s = rgb.ptr<cv::Vec3b>(y);
        auto* c = m.codes.ptr<uchar>(y);
        auto* p = m.purple.ptr<uchar>(y);
        for (int x = 0; x < rgb.cols; ++x) {
            c[x] = static_cast<uchar>(colour_code(s[x][0], s[x][1], s[x][2]));
            p[x] = c[x] == 1 ? 1 : 0;
        }
    }
    return m;
}

std::vector<BarBox> find_bars(const cv::Mat& rgb, double fill) {
    if (rgb.empty()) return {};
    // The runs look at every second row; the other rows are classified only where a bar could
    // stand, next to a second row that a span covers: a bar is at least 8 rows high.
    const int W = rgb.cols, H = rgb.rows;
    cv::Mat p = cv::Mat::zeros(H, W, CV_8U);
    std::vector<char> done(static_cast<size_t>(H), 0);
    auto mask_row = [&](int y) {
        if (done[static_cast<size_t>(y)]) return;
        done[static_cast<size_t>(y)] = 1;
        const auto* s = rgb.ptr<cv::Vec3b>(y);
        auto* d = p.ptr<uchar>(y);
        for (int x = 0; x < W; ++x) d[x] = is_purple(s[x][0], s[x][1], s[x][2]) ? 1 : 0;
    };
    for (int y = 0; y < H; y += 2) mask_row(y);
    const double tenth = 0.1 * W;
    struct Span {
        int l, r;
    };
    std::vector<Span> spans;
    auto add_span = [&](int a, int b) {
        if (!(b - a > tenth)) return;
        for (const Span& s : spans)
            if (std::abs(s.l - a) < 3 && std::abs(s.r - b) < 3) return;
        spans.push_back({a, b});
    };
    for (int y = 0; y < H; y += 2) {
        const uchar* row = p.ptr<uchar>(y);
        int count = 0;
        for (int x = 0; x < W; ++x) count += row[x];
        if (count < tenth) continue;
        int a = -1, last = -1;
        auto close_run = [&] {
            if (a >= 0 && last - a > tenth) {
                add_span(a, last);
                add_span(a, W - 1 - a);
                add_span(W - 1 - last, last);
            }
        };
        for (int x = 0; x < W; ++x) {
            if (!row[x]) continue;
            if (a < 0) {
                a = last = x;
            } else if (x - last <= 3) {
                last = x;
            } else {
                close_run();
                a = last = x;
            }
        }
        close_run();
    }
    std::vector<BarBox> bars;
    for (const Span& s : spans) {
        const int L = s.l, R = s.r;
        if (std::abs((L + R) / 2.0 - W / 2.0) > 6.0) continue;
        const int w = R - L + 1;
        auto share_above = [&](int y) {
            const uchar* row = p.ptr<uchar>(y);
            int n = 0;
            for (int x = L; x <= R; ++x) n += row[x];
            return static_cast<double>(n) / w > fill;
        };
        std::vector<signed char> cover(static_cast<size_t>(H), -1);
        auto covered = [&](int y) {
            signed char& c = cover[static_cast<size_t>(y)];
            if (c < 0) {
                if (y % 2 == 0) {
                    c = share_above(y);
                } else {
                    const bool near = (y - 1 >= 0 && share_above(y - 1)) || (y + 1 < H && share_above(y + 1));
                    if (near) mask_row(y);
                    c = near && share_above(y);
                }
            }
            return c > 0;
        };
        for (int y = 0; y < H;) {
            if (!covered(y)) {
                ++y;
                continue;
            }
            const int t = y;
            while (y < H && covered(y)) ++y;
            const int u = y, h = u - t;
            const double ratio = static_cast<double>(w) / h;
            if (h < 8 || ratio < 10.0 || ratio > 17.0) continue;
            int Rp = R, Lp = L;
            for (int d = 0; d <= 4; ++d)
                if (col_share(p, t, u, R - d) > 0.7 && col_share(p, t, u, R - d + 1) < 0.5) {
                    Rp = R - d;
                    break;
                }
            for (int d = 0; d <= 4; ++d)
                if (col_share(p, t, u, L + d) > 0.7 && col_share(p, t, u, L + d - 1) < 0.5) {
                    Lp = L + d;
                    break;
                }
            const int wp = Rp - Lp + 1;
            if (wp <= 0) continue;
            const int e = std::max(2, wp / 100);
            if (block_share(p, t, u, Lp, Lp + e - 1) > 0.7 && block_share(p, t, u, Rp - e + 1, Rp) > 0.7)
                bars.push_back({Lp, Rp, t, u - 1, wp, h});
        }
    }
    return merge_bars(bars);
}

BarBox bar_extent(const cv::Mat& rgb, const BarBox& box) {
    // A column of the bar: most of its rows in a layer's colour (the grey of an empty bar is
    // also what the world around may show).
    auto coded = [&](int x) {
        if (x < 0 || x >= rgb.cols) return false;
        int n = 0;
        for (int y = std::max(0, box.top); y <= std::min(rgb.rows - 1, box.bottom); ++y) {
            const cv::Vec3b& p = rgb.at<cv::Vec3b>(y, x);
            const int c = colour_code(p[0], p[1], p[2]);
            n += c >= 1 && c <= 5;
        }
        return n * 2 > box.h;
    };
    BarBox out = box;
    while (coded(out.left - 1) && coded(out.right + 1)) {
        --out.left;
        ++out.right;
        out.w += 2;
    }
    return out;
}

std::vector<BarBox> merge_bars(const std::vector<BarBox>& bars) {
    struct Group {
        int key;
        BarBox bar;
    };
    std::vector<Group> groups;
    for (const BarBox& b : bars) {
        auto g = std::find_if(groups.begin(), groups.end(),
                              [&](const Group& x) { return std::abs(x.key - b.top) <= 3; });
        if (g == groups.end())
            groups.push_back({b.top, b});
        else if (b.w > g->bar.w)
            g->bar = b;
    }
    std::vector<BarBox> found;
    for (const Group& g : groups) found.push_back(g.bar);
    std::stable_sort(found.begin(), found.end(),
                     [](const BarBox& a, const BarBox& b) { return a.top < b.top; });
    return found;
}

cv::Mat box_resize(const cv::Mat& src, int width, int height) {
    // Separable area weights: each target cell covers [i*sx, (i+1)*sx) of the source.
    cv::Mat s;
    src.convertTo(s, CV_64F);
    auto weights = [](int from, int to) {
        cv::Mat m = cv::Mat::zeros(to, from, CV_64F);
        const double scale = static_cast<double>(from) / to;
        for (int i = 0; i < to; ++i) {
            const double a = i * scale, b = (i + 1) * scale;
            for (int j = static_cast<int>(std::floor(a)); j < from && j < b; ++j) {
                const double lo = std::max(a, static_cast<double>(j)),
                             hi = std::min(b, static_cast<double>(j + 1));
                if (hi > lo) m.at<double>(i, j) = (hi - lo) / scale;
            }
        }
        return m;
    };
    const cv::Mat wy = weights(src.rows, height), wx = weights(src.cols, width);
    return wy * s * wx.t();
}

namespace {

// Dark and of no bar colour, or darker than the empty bar's grey: a cover's outline or panel,
// not the bar behind the letters.
bool outline_dark(const cv::Vec3b& p) {
    const int hi = std::max({p[0], p[1], p[2]});
    return hi < 50 || (hi < 100 && colour_code(p[0], p[1], p[2]) == 0);
}

// Clears the text pixels walled in by a dark outline: a pointer drawn over the bar, whose
// outline stays closed where it crosses the letters. Letters have their shadow only below and
// right, so the bar around them always reaches them from the top, left or right edge.
void drop_enclosed(const cv::Mat& crop, cv::Mat& text) {
    cv::Mat open(crop.rows, crop.cols, CV_8U);
    for (int y = 0; y < crop.rows; ++y) {
        const auto* s = crop.ptr<cv::Vec3b>(y);
        auto* o = open.ptr<uchar>(y);
        for (int x = 0; x < crop.cols; ++x) o[x] = outline_dark(s[x]) ? 0 : 1;
    }
    cv::Mat reached = cv::Mat::zeros(crop.rows, crop.cols, CV_8U);
    std::vector<cv::Point> todo;
    auto seed = [&](int x, int y) {
        if (open.at<uchar>(y, x) && !reached.at<uchar>(y, x)) {
            reached.at<uchar>(y, x) = 1;
            todo.push_back({x, y});
        }
    };
    for (int x = 0; x < crop.cols; ++x) seed(x, 0);
    for (int y = 0; y < crop.rows; ++y) {
        seed(0, y);
        seed(crop.cols - 1, y);
    }
    while (!todo.empty()) {
        const cv::Point p = todo.back();
        todo.pop_back();
        if (p.x > 0) seed(p.x - 1, p.y);
        if (p.x + 1 < crop.cols) seed(p.x + 1, p.y);
        if (p.y > 0) seed(p.x, p.y - 1);
        if (p.y + 1 < crop.rows) seed(p.x, p.y + 1);
    }
    text &= reached;
}

// Clears the text shapes whose upper and left edges mostly meet a dark outline.
void drop_cover_shapes(const cv::Mat& crop, cv::Mat& text) {
    drop_enclosed(crop, text);
    cv::Mat labels;
    const int n = cv::connectedComponents(text, labels, 8, CV_32S);
    if (n <= 1) return;
    std::vector<int> edge(static_cast<size_t>(n), 0), dark(static_cast<size_t>(n), 0);
    for (int y = 0; y < text.rows; ++y) {
        const int* lab = labels.ptr<int>(y);
        for (int x = 0; x < text.cols; ++x) {
            const int l = lab[x];
            if (l == 0) continue;
            auto look = [&](int yy, int xx) {
                if (yy < 0 || xx < 0 || text.at<uchar>(yy, xx)) return;
                ++edge[static_cast<size_t>(l)];
                dark[static_cast<size_t>(l)] += outline_dark(crop.at<cv::Vec3b>(yy, xx));
            };
            look(y - 1, x);
            look(y, x - 1);
        }
    }
    for (int y = 0; y < text.rows; ++y) {
        const int* lab = labels.ptr<int>(y);
        uchar* t = text.ptr<uchar>(y);
        for (int x = 0; x < text.cols; ++x) {
            const auto l = static_cast<size_t>(lab[x]);
            if (l && dark[l] * 2 > edge[l]) t[x] = 0;
        }
    }
}

// Keeps the band of rows around the letters' widest row: rows holding only a sliver of it, or
// beyond a gap, are a pointer's tail or a digit's edge that would stretch the name's picture.
void keep_letter_rows(cv::Mat& text, int gap) {
    std::vector<int> count(static_cast<size_t>(text.rows));
    int peak = 0, at = 0;
    for (int y = 0; y < text.rows; ++y) {
        const int n = count[static_cast<size_t>(y)] = cv::countNonZero(text.row(y));
        if (n > peak) peak = n, at = y;
    }
    if (peak == 0) return;
    const int least = std::max(2, peak / 6);
    auto strong = [&](int y) { return count[static_cast<size_t>(y)] >= least; };
    int top = at, bottom = at;
    for (int y = at - 1; y >= 0 && top - y <= gap + 1; --y)
        if (strong(y)) top = y;
    for (int y = at + 1; y < text.rows && y - bottom <= gap + 1; ++y)
        if (strong(y)) bottom = y;
    // A narrow shape reaching well past the band is a stroke of a cover (a text beam), not a letter.
    cv::Mat labels, stats, centres;
    const int n = cv::connectedComponentsWithStats(text, labels, stats, centres, 8, CV_32S);
    std::vector<uchar> drop(static_cast<size_t>(n), 0);
    for (int l = 1; l < n; ++l) {
        const int y0 = stats.at<int>(l, cv::CC_STAT_TOP), y1 = y0 + stats.at<int>(l, cv::CC_STAT_HEIGHT) - 1;
        drop[static_cast<size_t>(l)] = (y0 < top - gap || y1 > bottom + gap) &&
                                       stats.at<int>(l, cv::CC_STAT_WIDTH) * 4 <= bottom - top + 1;
    }
    for (int y = 0; y < text.rows; ++y) {
        uchar* t = text.ptr<uchar>(y);
        const int* lab = labels.ptr<int>(y);
        for (int x = 0; x < text.cols; ++x)
            if (y < top || y > bottom || drop[static_cast<size_t>(lab[x])]) t[x] = 0;
    }
}

}  // namespace

namespace {

// Steps 1–3 of the name reading: the box's text mask with its top and bottom rows cleared, and
// the columns holding text; nothing when the box lies outside the frame.
struct TextMask {
    cv::Mat text;
    std::vector<int> cols;
    int h = 0, w = 0;
};

std::optional<TextMask> text_mask(const cv::Mat& rgb, const BarBox& box, bool drop_covers) {
    const int l = std::max(0, box.left), t = std::max(0, box.top);
    const int r = std::min(rgb.cols - 1, box.right), b = std::min(rgb.rows - 1, box.bottom);
    if (r < l || b < t) return std::nullopt;
    TextMask m;
    m.h = box.bottom - box.top + 1;
    m.w = box.right - box.left + 1;
    const cv::Mat crop = rgb(cv::Range(t, b + 1), cv::Range(l, r + 1));
    cv::Mat& text = m.text;
    text.create(crop.rows, crop.cols, CV_8U);
    for (int y = 0; y < crop.rows; ++y) {
        const auto* s = crop.ptr<cv::Vec3b>(y);
        auto* d = text.ptr<uchar>(y);
        for (int x = 0; x < crop.cols; ++x) {
            const int hi = std::max({s[x][0], s[x][1], s[x][2]}), lo = std::min({s[x][0], s[x][1], s[x][2]});
            d[x] = hi > 170 && hi - lo < 70 ? 1 : 0;
        }
    }
    if (drop_covers) drop_cover_shapes(crop, text);
    const int c = std::max(2, static_cast<int>(0.12 * m.h));
    for (int y = 0; y < text.rows; ++y)
        if (y < c || y >= text.rows - c) text.row(y).setTo(0);
    if (drop_covers) keep_letter_rows(text, std::max(2, m.h / 20));
    for (int x = 0; x < text.cols; ++x)
        if (cv::countNonZero(text.col(x)) > 0) m.cols.push_back(x);
    return m;
}

// Steps 5–7: the picture of the mask's columns c0 to c1.
NamePicture picture_of(const TextMask& m, int c0, int c1) {
    const cv::Mat group = m.text(cv::Range::all(), cv::Range(c0, c1 + 1));
    int r0 = -1, r1 = -1;
    for (int y = 0; y < group.rows; ++y)
        if (cv::countNonZero(group.row(y)) > 0) {
            if (r0 < 0) r0 = y;
            r1 = y;
        }
    const cv::Mat pic = group(cv::Range(r0, r1 + 1), cv::Range::all()) * 255;
    NamePicture out;
    out.ratio = static_cast<double>(pic.cols) / m.w;
    out.width = pic.cols;
    out.height = pic.rows;
    const cv::Mat mean = box_resize(pic, FIGHT_TPL_W, FIGHT_TPL_H);
    out.real = mean / 255.0;
    out.grey = cv::Mat(FIGHT_TPL_H, FIGHT_TPL_W, CV_8U);
    for (int y = 0; y < FIGHT_TPL_H; ++y)
        for (int x = 0; x < FIGHT_TPL_W; ++x)
            out.grey.at<uchar>(y, x) = cv::saturate_cast<uchar>(std::nearbyint(mean.at<double>(y, x)));
    return out;
}

}  // namespace

std::optional<NamePicture> name_picture(const cv::Mat& rgb, const BarBox& box, bool drop_covers) {
    const auto m = text_mask(rgb, box, drop_covers);
    if (!m || m->cols.empty()) return std::nullopt;
    const std::vector<int>& cols = m->cols;
    int c0 = cols[0], c1 = cols[0];
    for (size_t i = 1; i < cols.size(); ++i) {
        if (cols[i] - cols[i - 1] > 0.9 * m->h) break;
        c1 = cols[i];
    }
    return picture_of(*m, c0, c1);
}

namespace {

// A name picture blurred by about a stroke's width, less its mean: letters drawn by another
// rasteriser, small, lose or shift thin strokes by a pixel, which the plain likeness punishes.
cv::Mat soften(const cv::Mat& real) {
    cv::Mat out;
    cv::GaussianBlur(real, out, cv::Size(0, 0), 1.0, 0.6);
    return out - cv::mean(out)[0];
}

// Whether a template's width allows the picture's. The second look also takes a picture narrower
// than the template by up to about a stroke on either side (a third of the letters' height): the
// faint edge columns of small letters fall below the text test first. Never a wider one.
bool width_fits(const NamePicture& pic, const NameTemplate& t, bool second) {
    if (std::abs(pic.ratio - t.ratio) / t.ratio <= FIGHT_RATIO_TOL) return true;
    if (!second || pic.ratio > t.ratio || pic.width <= 0) return false;
    const double short_px = (t.ratio - pic.ratio) / pic.ratio * pic.width;
    return short_px <= pic.height / 3.0;
}

NameRead match_name(const std::optional<NamePicture>& pic, const std::vector<NameTemplate>& names,
                    bool second = false) {
    NameRead out;
    if (!pic) return out;
    out.text = true;
    const cv::Mat a = second ? soften(pic->real) : pic->real - cv::mean(pic->real)[0];
    const double n = cv::norm(a);
    const NameTemplate* best = nullptr;
    double best_score = 0.0;
    for (const NameTemplate& t : names) {
        if (!width_fits(*pic, t, second)) continue;
        const double div = n * (second ? t.soft_norm : t.norm);
        const double score = div == 0.0 ? 0.0 : a.dot(second ? t.soft : t.img) / div;
        if (score > best_score) {
            best_score = score;
            best = &t;
        }
    }
    out.score = best_score;
    if (best && best_score >= FIGHT_NAME_SIM) {
        out.boss = best->boss;
        out.font = best->font;
    }
    return out;
}

}  // namespace

namespace {

// The last look: a name joined to a cover (the pointer in the gap between words, a number against
// its last letter) or a group cut short makes a picture of no name's width. Here the name is cut
// from the letters at each blank column that gives a template's width, starting at the first
// letters or just after a blank column near them, and must match far better than the usual bar:
// a cut of one name can pass for a shorter one.
NameRead cut_look(const cv::Mat& rgb, const BarBox& box, const std::vector<NameTemplate>& names) {
    NameRead best;
    for (bool drop : {true, false}) {
        const auto m = text_mask(rgb, box, drop);
        if (!m || m->cols.empty()) continue;
        const std::vector<int>& cols = m->cols;
        std::vector<size_t> starts{0};
        for (size_t i = 1; i < cols.size() && starts.size() < 3; ++i)
            if (cols[i] - cols[i - 1] > 1 && cols[i] - cols[0] <= m->h) starts.push_back(i);
        for (size_t si : starts) {
            const int c0 = cols[si];
            for (size_t i = si; i < cols.size(); ++i) {
                const bool blank_after = i + 1 == cols.size() || cols[i + 1] - cols[i] > 1;
                if (!blank_after) continue;
                const int c1 = cols[i];
                const double ratio = static_cast<double>(c1 - c0 + 1) / m->w;
                bool fits = false;
                for (const NameTemplate& t : names)
                    fits = fits || std::abs(ratio - t.ratio) / t.ratio <= FIGHT_RATIO_TOL;
                if (!fits) continue;
                NameRead r = match_name(picture_of(*m, c0, c1), names);
                if (r.score > best.score) best = r;
            }
        }
    }
    if (best.score < FIGHT_CUT_SIM) {
        best.boss.reset();
        best.font.reset();
    }
    best.text = true;
    return best;
}

}  // namespace

NameRead name_of(const cv::Mat& rgb, const BarBox& box, const std::vector<NameTemplate>& names) {
    const auto plain = name_picture(rgb, box);
    NameRead out = match_name(plain, names);
    if (out.boss || !out.text) return out;
    // Letters that match no name: read again without what lies over the name, then look at both
    // pictures a second time, softened, and last cut to a name's width.
    const auto bare = name_picture(rgb, box, true);
    for (int look = 0; look < 3; ++look) {
        NameRead again =
            look == 0 ? match_name(bare, names) : match_name(look == 1 ? plain : bare, names, true);
        if (!again.boss) continue;
        again.text = true;
        return again;
    }
    NameRead cut = cut_look(rgb, box, names);
    if (cut.boss) return cut;
    return out;
}

double round2(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return std::strtod(buf, nullptr);
}

namespace {

// The rows a reading looks at: every row, or the single row of a thin bar.
std::vector<int> reading_rows(int rows) {
    std::vector<int> out;
    if (rows < 4) {
        out.push_back(rows >= 3 ? 2 : rows - 1);
        return out;
    }
    for (int y = 0; y < rows; ++y) out.push_back(y);
    return out;
}

// What one column of the bar shows over the trusted rows.
struct Column {
    std::array<int, 7> n{};  // pixels of each code
    int first = 0;           // the code of the first trusted row
    bool uniform = true;     // every trusted row has the same code
};

// The single-row reading on columns that all agree, step by step as the bar is drawn.
HpRead uniform_read(const std::vector<Column>& cols, int w) {
    HpRead out;
    const int n = static_cast<int>(cols.size());
    int coded = 0, grey = 0;
    for (const Column& c : cols) {
        coded += c.first != 0;
        grey += c.first == 6;
    }
    if (static_cast<double>(coded) / n < 0.8) return out;
    int counts[6] = {0, 0, 0, 0, 0, 0};
    bool any = false;
    for (int x = 0; x < std::min(6, n); ++x)
        if (cols[x].first >= 1 && cols[x].first <= 5) {
            ++counts[cols[x].first];
            any = true;
        }
    if (!any) {
        if (static_cast<double>(grey) / n > 0.8) {
            out.hp = 0.0;
            out.band = QString::fromUtf8(FIGHT_EMPTY_BAND);
        }
        return out;
    }
    int front = 1;
    for (int c = 2; c <= 5; ++c)
        if (counts[c] > counts[front]) front = c;
    int last = -1, miss = 0;
    for (int x = 0; x < n; ++x) {
        if (cols[x].first == front) {
            last = x;
            miss = 0;
        } else if (last >= 0 && ++miss >= 5) {
            break;
        }
    }
    const FightBand& band = FIGHT_BANDS[static_cast<size_t>(front - 1)];
    out.hp = round2(band.base + 20.0 * std::min(1.0, static_cast<double>(last + 1) / w));
    out.band = QString::fromUtf8(band.name);
    return out;
}

int luma(const cv::Vec3b& p) {
    return (p[0] * 3 + p[1] * 6 + p[2]) / 10;
}

using Rgbd = std::array<double, 3>;

double l1(const Rgbd& a, const Rgbd& b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// The channel-wise median of some pixels; nothing for fewer than `least`.
std::optional<Rgbd> median_rgb(std::vector<cv::Vec3b>& px, size_t least) {
    if (px.size() < least || px.empty()) return std::nullopt;
    Rgbd out{};
    std::vector<int> ch(px.size());
    for (int k = 0; k < 3; ++k) {
        for (size_t i = 0; i < px.size(); ++i) ch[i] = px[i][k];
        auto mid = ch.begin() + static_cast<long>(ch.size() / 2);
        std::nth_element(ch.begin(), mid, ch.end());
        out[static_cast<size_t>(k)] = *mid;
    }
    return out;
}

// The usual look of each layer (by colour code, 6 the empty grey): only its direction is used,
// to tell a layer's edge seen through a panel from any other change.
const Rgbd LAYER_LOOK[7] = {{0, 0, 0},      {150, 58, 212}, {40, 96, 224}, {40, 196, 60},
                            {232, 198, 44}, {214, 6, 6},    {92, 92, 96}};

// Where the front ends under a see-through panel (a tooltip) that hides it in every row. Through
// such a panel each layer is the panel's colour mixed with the layer's in the same share, so the
// front and the layer behind it stay apart by a share of their difference: the end is the one
// step in the columns' colour, from the columns [lo, hi) that show no layer and the front columns
// just before them that the panel darkens, that runs the way front minus back does. Nothing when
// no such step stands out: an opaque panel, or a step at the panel's edge.
std::optional<int> end_under_panel(const cv::Mat& bar, const std::vector<int>& rows, const cv::Mat& code,
                                   const std::vector<int>& says, int front, int lo, int hi) {
    const int nr = static_cast<int>(rows.size());
    if (nr < 4) return std::nullopt;
    // The front as it shows uncovered, per row.
    std::vector<Rgbd> fref(static_cast<size_t>(nr));
    Rgbd fmean{};
    for (int i = 0; i < nr; ++i) {
        std::vector<cv::Vec3b> px;
        const auto* p = bar.ptr<cv::Vec3b>(rows[static_cast<size_t>(i)]);
        for (int x = 0; x < lo; ++x)
            if (says[static_cast<size_t>(x)] == 1 && code.at<uchar>(i, x) == front) px.push_back(p[x]);
        const auto m = median_rgb(px, 3);
        if (!m) return std::nullopt;
        fref[static_cast<size_t>(i)] = *m;
        for (int k = 0; k < 3; ++k) fmean[static_cast<size_t>(k)] += (*m)[static_cast<size_t>(k)] / nr;
    }
    // One colour per column: the median of its rows, the bright strokes of the panel's text left out.
    auto column = [&](int x) -> std::optional<Rgbd> {
        std::vector<cv::Vec3b> px;
        for (int i = 0; i < nr; ++i) {
            const cv::Vec3b& v = bar.at<cv::Vec3b>(rows[static_cast<size_t>(i)], x);
            if (std::max({v[0], v[1], v[2]}) <= 150) px.push_back(v);
        }
        return median_rgb(px, static_cast<size_t>(std::max(3, nr / 2)));
    };
    // How far a front column strays from the uncovered front.
    auto strays = [&](int x) {
        std::vector<double> d;
        for (int i = 0; i < nr; ++i) {
            const cv::Vec3b& v = bar.at<cv::Vec3b>(rows[static_cast<size_t>(i)], x);
            d.push_back(l1({double(v[0]), double(v[1]), double(v[2])}, fref[static_cast<size_t>(i)]));
        }
        std::nth_element(d.begin(), d.begin() + static_cast<long>(d.size() / 2), d.end());
        return d[d.size() / 2];
    };
    // The darkened front before the hidden columns, as far as the panel reaches.
    int x0 = lo;
    for (int x = lo - 1; x >= 6 && lo - x <= 2 * (hi - lo) + 8; --x) {
        if (says[static_cast<size_t>(x)] == 1 && strays(x) > 15.0)
            x0 = x;
        else if (says[static_cast<size_t>(x)] != 0)
            break;
    }
    std::vector<int> xs;
    std::vector<Rgbd> cs;
    for (int x = x0; x < hi; ++x)
        if (const auto c = column(x)) {
            xs.push_back(x);
            cs.push_back(*c);
        }
    const int m = static_cast<int>(xs.size());
    if (m < 4) return std::nullopt;
    auto seg_median = [&](int a, int b) {
        std::vector<cv::Vec3b> px;
        for (int j = a; j < b; ++j)
            px.push_back(cv::Vec3b(static_cast<uchar>(cs[static_cast<size_t>(j)][0]),
                                   static_cast<uchar>(cs[static_cast<size_t>(j)][1]),
                                   static_cast<uchar>(cs[static_cast<size_t>(j)][2])));
        return *median_rgb(px, 1);
    };
    // The best single step, at least two columns on either side.
    double best_cost = 1e18;
    int best_j = -1;
    Rgbd m1{}, m2{};
    for (int j = 2; j + 2 <= m; ++j) {
        const Rgbd a = seg_median(0, j), b = seg_median(j, m);
        double cost = 0;
        for (int k = 0; k < m; ++k) cost += l1(cs[static_cast<size_t>(k)], k < j ? a : b);
        if (cost < best_cost) {
            best_cost = cost;
            best_j = j;
            m1 = a;
            m2 = b;
        }
    }
    if (best_j < 0) return std::nullopt;
    const Rgbd step{m1[0] - m2[0], m1[1] - m2[1], m1[2] - m2[2]};
    const double size = std::abs(step[0]) + std::abs(step[1]) + std::abs(step[2]);
    if (size < 10.0) return std::nullopt;
    // The step must run the way front minus back does, the back taken at the front's brightness.
    const int back = front == 5 ? 6 : front + 1;
    const Rgbd& fl = LAYER_LOOK[front];
    const Rgbd& bl = LAYER_LOOK[back];
    const double k = (fmean[0] + fmean[1] + fmean[2]) / (fl[0] + fl[1] + fl[2]);
    const Rgbd dir{fmean[0] - k * bl[0], fmean[1] - k * bl[1], fmean[2] - k * bl[2]};
    const double dot = step[0] * dir[0] + step[1] * dir[1] + step[2] * dir[2];
    const double n1 = std::sqrt(step[0] * step[0] + step[1] * step[1] + step[2] * step[2]);
    const double n2 = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    if (n2 <= 0 || dot / (n1 * n2) < 0.8) return std::nullopt;
    // Each side must be one colour: the columns lie close to their side's, but for a border or two.
    std::vector<double> res;
    for (int j = 0; j < m; ++j) res.push_back(l1(cs[static_cast<size_t>(j)], j < best_j ? m1 : m2));
    std::sort(res.begin(), res.end());
    double spread = 0;
    const int kept = std::max(1, m - 2);
    for (int j = 0; j < kept; ++j) spread += res[static_cast<size_t>(j)];
    if (spread / kept > 0.25 * size) return std::nullopt;
    // The step lies in the hidden columns or at their start, not at the panel's left edge; where
    // columns between were left out, the end is taken at the earliest it can be.
    const int at = xs[static_cast<size_t>(best_j - 1)] + 1;
    if (at < lo || at > hi) return std::nullopt;
    return at;
}

}  // namespace

HpRead hp_of(const cv::Mat& bar, int w) {
    HpRead out;
    if (bar.empty() || w <= 0) return out;
    const int n = bar.cols;
    const std::vector<int> rows = reading_rows(bar.rows);
    const int nr = static_cast<int>(rows.size());
    cv::Mat code(nr, n, CV_8U);
    std::vector<Column> cols(static_cast<size_t>(n));
    bool all_uniform = true;
    for (int i = 0; i < nr; ++i) {
        const auto* px = bar.ptr<cv::Vec3b>(rows[i]);
        auto* cd = code.ptr<uchar>(i);
        for (int x = 0; x < n; ++x) {
            const int c = colour_code(px[x][0], px[x][1], px[x][2]);
            cd[x] = static_cast<uchar>(c);
            Column& col = cols[x];
            ++col.n[c];
            if (i == 0)
                col.first = c;
            else if (c != col.first)
                col.uniform = false;
        }
    }
    for (const Column& c : cols) all_uniform = all_uniform && c.uniform;
    // A bar drawn alike in every row reads as its one row does; one with too few coded pixels is
    // no reading unless a see-through panel, alike in every row too, shows where the front ends.
    bool panel_only = false;
    if (all_uniform) {
        int coded = 0;
        for (const Column& c : cols) coded += c.first != 0;
        if (coded * 10 >= n * 8) return uniform_read(cols, w);
        panel_only = true;
    }

    // Something lies over part of the bar (the name, damage numbers, a tooltip, the pointer).
    // Each column speaks only through the rows that show a bar colour: the front colour, or the
    // layer behind it; a column showing neither tells nothing, and a front end hidden under such
    // columns is no reading rather than a low one.
    // Grey is the empty layer only when about as bright as the bright grey of the bar: a dark
    // tooltip or a letter's shadow is grey too.
    cv::Mat grey_ok(nr, n, CV_8U, cv::Scalar(0));
    {
        std::vector<int> lum;
        for (int i = 0; i < nr; ++i) {
            const auto* px = bar.ptr<cv::Vec3b>(rows[i]);
            const auto* cd = code.ptr<uchar>(i);
            for (int x = 0; x < n; ++x)
                if (cd[x] == 6) lum.push_back(luma(px[x]));
        }
        if (!lum.empty()) {
            auto at = lum.begin() + static_cast<long>(lum.size() * 9 / 10);
            std::nth_element(lum.begin(), at, lum.end());
            // Darker than this is a panel or a shadow even where nothing brighter shows.
            const int floor_lum = std::max(45, *at * 6 / 10);
            for (int i = 0; i < nr; ++i) {
                const auto* px = bar.ptr<cv::Vec3b>(rows[i]);
                const auto* cd = code.ptr<uchar>(i);
                auto* ok = grey_ok.ptr<uchar>(i);
                for (int x = 0; x < n; ++x) ok[x] = cd[x] == 6 && luma(px[x]) >= floor_lum;
            }
        }
    }
    // What each column says for a front colour: 1 the front shows, 2 the layer behind it shows,
    // 0 neither, or both alike.
    auto column_says = [&](int front, std::vector<int>& says) {
        const int back = front == 0 || front == 5 ? 6 : front + 1;
        says.assign(static_cast<size_t>(n), 0);
        for (int x = 0; x < n; ++x) {
            int f = 0, b = 0;
            for (int i = 0; i < nr; ++i) {
                const int c = code.at<uchar>(i, x);
                f += front && c == front;
                b += back == 6 ? grey_ok.at<uchar>(i, x) : c == back;
            }
            // A few pixels of the other colour are a letter's edge or a cover's: the column says
            // what its rows mostly show.
            says[x] = f > 0 && f >= 3 * b ? 1 : b > 0 && b >= 3 * f ? 2 : 0;
        }
    };
    // The frame's purple end at the right of a bar that is not full is no front: the reading
    // stops short of it, where the row's scan stops at it.
    int end = n;
    {
        int run = 0;
        while (run < n && cols[n - 1 - run].n[1] * 2 > nr) ++run;
        if (run > 0 && run < n && run <= w / 50 + 3) end = n - run;
    }
    const int head = std::min(6, end);
    const int tol = std::max(1, w / 100);  // columns worth 0.2 of health
    bool head_has[6] = {false, false, false, false, false, false};
    for (int x = 0; x < head; ++x)
        for (int c = 1; c <= 5; ++c) head_has[c] = head_has[c] || cols[x].n[c] > 0;
    struct Split {
        int front = 0, lo = 0, hi = 0, explained = -1, trusted = 0;
        std::vector<int> says;
    };
    Split best;
    std::vector<int> says;
    for (int c = 1; c <= 5; ++c) {
        if (!head_has[c]) continue;
        // The front ends where the fewest columns disagree: front columns after it, back columns
        // before it. A cover fools a few columns; a stretch of the minimum wide means the end
        // lies hidden somewhere in it.
        column_says(c, says);
        // A column or two of one kind between others is a cover's edge (a tooltip's border, a
        // stroke of a number), not where a layer begins; a run at the bar's end is kept.
        for (int x = 0; x < end;) {
            int y = x;
            while (y < end && says[y] == says[x]) ++y;
            if (says[x] != 0 && y - x < 3 && x > 0 && y < end)
                std::fill(says.begin() + x, says.begin() + y, 0);
            x = y;
        }
        int err = 0, trusted = 0;
        for (int x = 0; x < end; ++x) {
            err += says[x] == 1;
            trusted += says[x] != 0;
        }
        int least = err, lo = 0, hi = 0;
        for (int x = 0; x < end; ++x) {
            err += says[x] == 2 ? 1 : says[x] == 1 ? -1 : 0;
            if (err < least) {
                least = err;
                lo = hi = x + 1;
            } else if (err == least) {
                hi = x + 1;
            }
        }
        const int explained = trusted - least;
        if (explained > best.explained) best = {c, lo, hi, explained, trusted, says};
    }
    if (!best.front) {
        // No bar colour at the head: an empty bar when its head and nearly all it shows are grey.
        column_says(0, says);
        int trusted = 0, grey = 0;
        bool head_grey = true;
        for (int x = 0; x < n; ++x) {
            trusted += says[x] != 0;
            grey += says[x] == 2;
            if (x < head) head_grey = head_grey && says[x] == 2;
        }
        if (head_grey && trusted * 2 >= n && static_cast<double>(grey) / trusted > 0.8) {
            out.hp = 0.0;
            out.band = QString::fromUtf8(FIGHT_EMPTY_BAND);
        } else {
            out.covered = trusted * 2 >= n;
        }
        return panel_only ? HpRead{} : out;
    }
    if (best.trusted * 2 < n) return HpRead{};  // hardly any of it shows a bar: not a bar
    const FightBand& band = FIGHT_BANDS[static_cast<size_t>(best.front - 1)];
    out.band = QString::fromUtf8(band.name);
    if (best.lo > 0 && best.hi - best.lo > tol) {
        // A see-through panel over the end: the layers show through it darkened alike.
        if (const auto at = end_under_panel(bar, rows, code, best.says, best.front, best.lo, best.hi)) {
            out.hp = round2(band.base + 20.0 * std::min(1.0, static_cast<double>(*at) / w));
            return out;
        }
    }
    if (best.lo == 0 || best.hi - best.lo > tol) {
        out.covered = true;
        if (best.lo > 0)
            out.least = round2(band.base + 20.0 * std::min(1.0, static_cast<double>(best.lo) / w));
        return panel_only ? HpRead{} : out;
    }
    if (panel_only) return {};
    out.hp = round2(band.base + 20.0 * std::min(1.0, static_cast<double>(best.lo) / w));
    return out;
}

QByteArray zlib_inflate(const QByteArray& z) {
    z_stream s{};
    if (inflateInit(&s) != Z_OK) return {};
    QByteArray out;
    char buf[65536];
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(z.constData()));
    s.avail_in = static_cast<uInt>(z.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        s.next_out = reinterpret_cast<Bytef*>(buf);
        s.avail_out = sizeof buf;
        rc = inflate(&s, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.append(buf, static_cast<qsizetype>(sizeof buf - s.avail_out));
        if (out.size() > (64 << 20)) rc = Z_MEM_ERROR;
    }
    inflateEnd(&s);
    return rc == Z_STREAM_END ? out : QByteArray();
}

QByteArray zlib_deflate(const QByteArray& raw) {
    uLongf n = compressBound(static_cast<uLong>(raw.size()));
    QByteArray out(static_cast<qsizetype>(n), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(raw.constData()),
                  static_cast<uLong>(raw.size()), 9) != Z_OK)
        return {};
    out.resize(static_cast<qsizetype>(n));
    return out;
}

NameTemplate make_template(const QString& boss, const QString& font, double ratio, const cv::Mat& grey) {
    NameTemplate t;
    t.boss = boss;
    t.font = font;
    t.ratio = ratio;
    cv::Mat real;
    grey.convertTo(real, CV_64F, 1.0 / 255.0);
    t.img = real - cv::mean(real)[0];
    t.norm = cv::norm(t.img);
    t.soft = soften(real);
    t.soft_norm = cv::norm(t.soft);
    return t;
}

std::vector<NameTemplate> load_names(const QByteArray& blob) {
    const QByteArray raw = QByteArray::fromBase64(blob.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (raw.isEmpty()) throw std::runtime_error("name templates: not Base64");
    const QByteArray json = zlib_inflate(raw);
    if (json.isEmpty()) throw std::runtime_error("name templates: not zlib");
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray())
        throw std::runtime_error("name templates: not JSON");
    std::vector<NameTemplate> out;
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject o = v.toObject();
        const QByteArray img = QByteArray::fromBase64(o.value("img").toString().toLatin1());
        const double ratio = o.value("ratio").toDouble();
        if (img.size() != FIGHT_TPL_W * FIGHT_TPL_H || !(ratio > 0))
            throw std::runtime_error("name templates: a damaged template");
        cv::Mat grey(FIGHT_TPL_H, FIGHT_TPL_W, CV_8U, const_cast<char*>(img.constData()));
        out.push_back(
            make_template(o.value("boss").toString(), o.value("font").toString(), ratio, grey.clone()));
    }
    return out;
}

GameRect dark_box(const GameRect& g) {
    auto fdiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    return {g.left + fdiv(2 * g.width, 5), g.top + fdiv(2 * g.height, 5), std::max(20, fdiv(g.width, 5)),
            std::max(20, fdiv(g.height, 5))};
}

double mean_brightness(const cv::Mat& rgb) {
    if (rgb.empty()) return 255.0;
    const cv::Scalar m = cv::mean(rgb);
    return (m[0] + m[1] + m[2]) / 3.0;
}

}  // namespace dorzan
