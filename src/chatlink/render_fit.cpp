/*
 * Finds the rendering settings and the coverage curve that make drawn glyphs match a band of
 * screen pixels. For each candidate, align_glyphs places the glyphs, CurveSums::add gathers
 * least-squares sums over the pixels under them, and solve turns the sums into a curve and its
 * error, by which fit_rendering compares candidates. The sums are additive, so further glyphs or a
 * prior can be added before solving again. The JSON pair stores a finished fit and refuses
 * out-of-range values when reading one.
 */
#include "chatlink/render_fit.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>

namespace dorzan {

namespace {

// The two knots around coverage v and their weights (knot 0 is left out: it stays 0).
void hat(float v, int& k, double& wl, double& wr) {
    // The whole part of u picks the interval and its fraction weighs the right knot: u = 2.25
    // gives k = 2, wr = 0.25 and wl = 0.75.
    const double u = std::clamp(double(v), 0.0, 1.0) * CurveSums::K;
    // Full coverage gives u = K, one past the last interval; the cap puts it in the last one with
    // wr = 1.
    k = std::min(int(u), CurveSums::K - 1);
    wr = u - k;
    wl = 1 - wr;
}

}  // namespace

// Each pixel's prediction is a weighted sum of two neighbouring knots, so its squared error is
// quadratic in the knots and can be accumulated here without keeping the pixels.
void CurveSums::add(const cv::Mat& tmpl, const cv::Mat& screen) {
    for (int y = 0; y < tmpl.rows; ++y) {
        const float* t = tmpl.ptr<float>(y);
        const float* b = screen.ptr<float>(y);
        for (int x = 0; x < tmpl.cols; ++x) {
            // Counted even where the template is blank: no curve can explain light there, yet
            // solve's error has to include it.
            bb += double(b[x]) * b[x];
            ++n;
            if (t[x] <= 0) continue;  // knot 0 only: nothing to fit
            int k;
            double wl, wr;
            hat(t[x], k, wl, wr);
            // Knot j of the sums is curve knot j + 1; the left knot of the first interval is knot 0.
            const int l = k - 1, r = k;
            if (l >= 0) {
                ata[size_t(l * K + l)] += wl * wl;
                // Both mirrored cells are filled, because solve's error sum walks the whole
                // matrix.
                ata[size_t(l * K + r)] += wl * wr;
                ata[size_t(r * K + l)] += wl * wr;
                atb[size_t(l)] += wl * b[x];
            }
            ata[size_t(r * K + r)] += wr * wr;
            atb[size_t(r)] += wr * b[x];
        }
    }
}

// Adds weight * (knot - c)² for each knot, which pulls the next solve towards the given curve.
// With weight 50, a knot acts as if 50 more pixels had asked for exactly its old value. The pixel
// count n is left alone.
void CurveSums::add_prior(const RenderFit& fit, double weight) {
    for (int j = 0; j < K; ++j) {
        const double c = fit.curve[size_t(j) + 1];
        ata[size_t(j * K + j)] += weight;
        atb[size_t(j)] += weight * c;
        bb += weight * c * c;
    }
}

std::array<float, RenderFit::KNOTS> CurveSums::solve(double* err) const {
    cv::Mat A(K, K, CV_64F), B(K, 1, CV_64F), X;
    for (int i = 0; i < K; ++i) {
        B.at<double>(i) = atb[size_t(i)];
        for (int j = 0; j < K; ++j) A.at<double>(i, j) = ata[size_t(i * K + j)];
        A.at<double>(i, i) += 1e-3;  // knots no pixel reaches stay defined
    }
    // Cholesky needs a positive definite matrix, which the small diagonal term provides. A knot
    // that got no pixels and no prior solves to 0 here.
    cv::solve(A, B, X, cv::DECOMP_CHOLESKY);
    std::array<float, RenderFit::KNOTS> c{};
    float lo = 0;
    for (int j = 0; j < K; ++j) {
        // The running maximum keeps the curve from falling and lifts unreached knots to their left
        // neighbour: solutions 0.2, 0.5, 0 become 0.2, 0.5, 0.5.
        lo = std::max(lo, float(std::clamp(X.at<double>(j), 0.0, 1.0)));
        c[size_t(j) + 1] = lo;
    }
    // Measured with the bounded, rising curve that is returned, not the raw solution, and from the
    // sums without the added diagonal. Rounding can push a near-perfect fit slightly below zero,
    // hence the floor.
    if (err) {
        // |A c - b|² expanded: c'Ac - 2 c'b + b'b.
        double e = bb;
        for (int i = 0; i < K; ++i) {
            e -= 2 * c[size_t(i) + 1] * atb[size_t(i)];
            for (int j = 0; j < K; ++j) e += c[size_t(i) + 1] * ata[size_t(i * K + j)] * c[size_t(j) + 1];
        }
        *err = std::max(0.0, e);
    }
    return c;
}

// After a glyph the column moves on by its template's width, after a space by the advance alone. A
// glyph 7 wide expected at 10 but best at 11 is placed at 11, and the next one is tried at 17, 18
// and 19.
Aligned align_glyphs(G& g, const cv::Mat& band, int x, const std::u32string& text) {
    Aligned out;
    for (char32_t c : text) {
        if (c == U' ') {
            x += g.adv(U' ');
            continue;
        }
        const cv::Mat& t = g.img(c);
        const int w = t.cols;
        std::optional<int> best_d;
        double best = 0;
        for (int d = -1; d <= 1; ++d) {
            const int a = x + d;
            if (a < 0 || a + w > band.cols) continue;
            double e = 0;
            for (int y = 0; y < t.rows && y < band.rows; ++y) {
                const float* bp = band.ptr<float>(y) + a;
                const float* tp = t.ptr<float>(y);
                for (int i = 0; i < w; ++i) {
                    const double v = double(bp[i]) - tp[i];
                    e += v * v;
                }
            }
            // Strictly less, so on equal error the leftmost offset stays.
            if (!best_d || e < best) {
                best = e;
                best_d = d;
            }
        }
        // No offset keeps the glyph inside the band, so the rest of the text is dropped; placed
        // can be shorter than the text, and err covers just the placed glyphs.
        if (!best_d) break;
        x += *best_d;
        out.err += best;
        out.placed.emplace_back(c, x);
        x += w;
    }
    return out;
}

// Tries 36 renderings per hint (3 scales, 4 phases, 3 blurs), each with its own templates. With no
// hints, the result is a default FitChoice.
FitChoice fit_rendering(const QString& path, int size, double sy, const QStringList& hints,
                        const cv::Mat& band, int x, const std::u32string& text) {
    static const float PHASES[] = {0.f, 0.25f, 0.5f, 0.75f};
    static const float BLURS[] = {0.f, 0.45f, 0.7f};
    // The display scales a game's frame is commonly stretched by; the unscaled rendering first.
    static const float SCALES[] = {1.f, 1.25f, 1.5f};
    FitChoice best;
    bool have = false;
    for (float scale : SCALES)
        for (const QString& hint : hints)
            for (float sx : PHASES)
                for (float blur : BLURS) {
                    RenderFit shape;
                    shape.sx = sx;
                    shape.blur = blur;
                    shape.scale = scale;
                    G g(path, size, sy, hint, shape);
                    // Placed by the curve-less templates; the curve is fitted on the glyphs so placed.
                    const Aligned a = align_glyphs(g, band, x, text);
                    CurveSums sums;
                    for (const auto& [c, at] : a.placed) {
                        const cv::Mat& t = g.img(c);
                        // align_glyphs accepted only columns that lie wholly inside the band, so
                        // this cut cannot run over its sides.
                        sums.add(t, band(cv::Rect(at, 0, t.cols, std::min(t.rows, band.rows))));
                    }
                    double err = 0;
                    shape.curve = sums.solve(&err);
                    const bool plain = !have;
                    // Taken from the first candidate before any curve is applied, as the baseline
                    // to judge the fit against.
                    if (plain) best.neutral = a.err;
                    // A richer fit must earn its place: 2 % less error than the one before it.
                    if (!have || err < 0.98 * best.err) {
                        best.hint = hint;
                        best.fit = shape;
                        best.err = err;
                        best.sums = sums;
                        have = true;
                    }
                }
    return best;
}

// Works in place on cut. A size or type mismatch leaves it untouched. With the template at 0.3, a
// cut of 0.1 becomes 0.3; with the template at 0.6, the 0.1 stays.
void keep_edge(cv::Mat& cut, const cv::Mat& tmpl) {
    if (cut.size() != tmpl.size() || cut.type() != CV_32F || tmpl.type() != CV_32F) return;
    for (int y = 0; y < cut.rows; ++y) {
        float* c = cut.ptr<float>(y);
        const float* t = tmpl.ptr<float>(y);
        for (int x = 0; x < cut.cols; ++x)
            if (t[x] < 0.5f && c[x] < t[x]) c[x] = t[x];
    }
}

QJsonObject fit_to_json(const RenderFit& fit) {
    QJsonArray curve;
    for (float v : fit.curve) curve.append(std::round(double(v) * 1e4) / 1e4);
    QJsonObject o{{"curve", curve}, {"blur", double(fit.blur)}, {"sx", double(fit.sx)}};
    // The optional keys are written only when they differ from the default, which is what
    // fit_from_json assumes when one is absent.
    if (fit.plain_adv) o.insert("adv", QStringLiteral("plain"));
    if (fit.scale != 1.f) o.insert("scale", std::round(double(fit.scale) * 1e4) / 1e4);
    if (fit.pen != RenderFit{}.pen) o.insert("pen", std::round(double(fit.pen) * 1e4) / 1e4);
    return o;
}

// A single bad field rejects the whole record, so a caller gets a complete fit or nothing, not a
// mix of stored and default values.
std::optional<RenderFit> fit_from_json(const QJsonValue& v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    const QJsonArray c = o.value("curve").toArray();
    if (!o.value("curve").isArray() || c.size() != RenderFit::KNOTS) return std::nullopt;
    if (!o.value("blur").isDouble() || !o.value("sx").isDouble()) return std::nullopt;
    RenderFit f;
    float lo = 0;
    for (int k = 0; k < RenderFit::KNOTS; ++k) {
        if (!c[k].isDouble()) return std::nullopt;
        const double d = c[k].toDouble();
        if (!(d >= lo && d <= 1) || (k == 0 && d != 0)) return std::nullopt;  // rising, 0 at coverage 0
        f.curve[size_t(k)] = float(d);
        lo = float(d);
    }
    const double blur = o.value("blur").toDouble(), sx = o.value("sx").toDouble();
    // Phrased as negated ranges so that a NaN would be refused as well. The phase stays below 1, a
    // full pixel.
    if (!(blur >= 0 && blur <= 2) || !(sx >= 0 && sx < 1)) return std::nullopt;
    f.blur = float(blur);
    f.sx = float(sx);
    // Written only when the advances are the outline's; a record from before holds none.
    if (o.contains("adv")) {
        if (o.value("adv") != QStringLiteral("plain")) return std::nullopt;
        f.plain_adv = true;
    }
    // Likewise the display scale: none in a record means the game's frame is not stretched.
    if (o.contains("scale")) {
        const double sc = o.value("scale").toDouble();
        if (!o.value("scale").isDouble() || !(sc >= 1 && sc <= 2)) return std::nullopt;
        f.scale = float(sc);
    }
    // The glyph price of corrections; a record without one reads at the default.
    if (o.contains("pen")) {
        const double pen = o.value("pen").toDouble();
        if (!o.value("pen").isDouble() || !(pen >= 0.25 && pen <= 4)) return std::nullopt;
        f.pen = float(pen);
    }
    return f;
}

}  // namespace dorzan
