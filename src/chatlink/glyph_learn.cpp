// Glyph learning from a member's correction of a read line and from the service's reading of it.
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>

#include "chatlink/guild_chat_eye.h"
#include "chatlink/ks_syllables.h"
#include "chatlink/render_fit.h"
#include "chatlink/seq_diff.h"

namespace dorzan {

namespace {

QString body_after_sep(const QString& text) {
    // The first separator counts, so "A : b : c" gives "b : c"; a line without one gives a null
    // string.
    const qsizetype at = text.indexOf(QStringLiteral(" : "));
    return at < 0 ? QString() : text.mid(at + 3);
}

std::u32string without_spaces(const std::u32string& s) {
    std::u32string out;
    for (char32_t c : s)
        if (c != U' ') out.push_back(c);
    return out;
}

bool is_ks(char32_t c) {
    // The binary search needs the syllables in ascending order.
    const std::u32string& ks = ks_syllables();
    return std::binary_search(ks.begin(), ks.end(), c);
}

// The remembered line ready for learning: the band as the line reader sees it and the body spans.
struct Memo {
    // Borrowed from the caller; null when there is no line to learn from.
    const LineMemo* m = nullptr;
    cv::Mat band;
    std::vector<GlyphSpan> body;
    bool has_sep = false;
};

// Undoes the line's dimming and splits its glyphs at the first colon; later colons stay in the
// body. Without a colon has_sep stays false and the body empty, so callers must test it before
// using the spans.
Memo prepare(const LineMemo* m) {
    Memo out;
    out.m = m;
    if (!m) return out;
    out.band = m->band;
    if (m->level < 0.95) {
        // At level 0.5 a pixel of 0.4 becomes 0.8, and one of 0.6 becomes 1.2 and is cut to 1. The
        // floor of 0.2 limits the gain to five.
        out.band = m->band / std::max(m->level, 0.2);
        cv::min(out.band, 1.0, out.band);
        cv::max(out.band, 0.0, out.band);
    }
    for (size_t i = 0; i < m->segs.size(); ++i)
        if (m->segs[i].ch == U':') {
            out.has_sep = true;
            out.body.assign(m->segs.begin() + std::ptrdiff_t(i) + 1, m->segs.end());
            break;
        }
    return out;
}

// The 2,350 syllables' templates at a Reader's default offsets, W columns each.
struct SyllableSet {
    int W = 0, H = 0;
    std::u32string chars;
    std::vector<float> px;  // chars × H × W
    // Each template's sum of squares, in the order of chars, so that errors_at need not compute it
    // for every window.
    std::vector<double> energy;
    std::unordered_map<char32_t, int> at;
};

const SyllableSet& syllables_of(Reader& r) {
    // One set per Reader, dropped with it.
    static std::mutex lock;
    // The weak pointer lets the cache notice that a reader's glyphs are gone without keeping them
    // alive.
    static std::map<const Reader*, std::pair<std::weak_ptr<G>, std::unique_ptr<SyllableSet>>> sets;
    std::lock_guard lk(lock);
    for (auto it = sets.begin(); it != sets.end();)
        it = it->second.first.expired() ? sets.erase(it) : std::next(it);
    auto& slot = sets[&r];
    // The key is only an address, which a later Reader may reuse, so the set counts as a match
    // only while it belongs to the same glyph object.
    if (slot.second && slot.first.lock() == r.g) return *slot.second;
    auto s = std::make_unique<SyllableSet>();
    G& g = *r.g;
    s->W = g.adv(U'가');
    s->H = r.H;
    s->chars = ks_syllables();
    const size_t cell = size_t(s->H) * s->W;
    // Starts at zero, so a template smaller than the cell is padded with empty pixels; a larger
    // one is cut by the loops below.
    s->px.assign(s->chars.size() * cell, 0.f);
    for (size_t i = 0; i < s->chars.size(); ++i) {
        const cv::Mat& t = g.img(s->chars[i]);
        float* dst = s->px.data() + i * cell;
        double e = 0;
        for (int y = 0; y < s->H && y < t.rows; ++y)
            for (int x = 0; x < s->W && x < t.cols; ++x) {
                const float v = t.at<float>(y, x);
                dst[y * s->W + x] = v;
                e += double(v) * v;
            }
        s->energy.push_back(e);
        s->at[s->chars[i]] = int(i);
    }
    slot = {r.g, std::move(s)};
    return *slot.second;
}

// Every syllable's sum of squared differences against band columns [x, x + W).
std::vector<double> errors_at(const SyllableSet& s, const cv::Mat& band, int x) {
    // Rows the band lacks stay zero. Columns are not checked here: the caller must make sure that
    // x to x + W lies inside the band.
    std::vector<float> win(size_t(s.H) * s.W, 0.f);
    double ww = 0;
    for (int y = 0; y < s.H && y < band.rows; ++y)
        for (int i = 0; i < s.W; ++i) {
            const float v = band.at<float>(y, x + i);
            win[size_t(y) * s.W + i] = v;
            ww += double(v) * v;
        }
    std::vector<double> out(s.chars.size());
    const size_t cell = win.size();
    for (size_t t = 0; t < s.chars.size(); ++t) {
        const float* tp = s.px.data() + t * cell;
        double d = 0;
        for (size_t k = 0; k < cell; ++k) d += double(win[k]) * tp[k];
        // The squared difference expanded as w² - 2wt + t², so only the product depends on both
        // sides. For one pixel with w = 0.5 and t = 1 it is 0.25 - 1 + 1 = 0.25.
        out[t] = ww - 2 * d + s.energy[t];
    }
    return out;
}

// The result of placing one syllable: window is false when no tried column fits in the band, and
// then rank and img mean nothing. Rank 1 is the best match.
struct Ranked {
    bool window = false;
    int rank = 0;
    cv::Mat img;
};

// c placed at x: the best of x - 1, x, x + 1 by c's own error, and c's rank there.
Ranked rank_at(const SyllableSet& s, const cv::Mat& band, int x, char32_t c) {
    Ranked out;
    // Throws for a character outside the set, so callers test is_ks first.
    const int ci = s.at.at(c);
    std::vector<double> best_errs;
    int best_x = 0;
    for (int d = -1; d <= 1; ++d) {
        const int a = x + d;
        if (a < 0 || a + s.W > band.cols) continue;
        std::vector<double> e = errors_at(s, band, a);
        // The window test comes first because best_errs is still empty then. The strict comparison
        // keeps the leftmost column among equals.
        if (!out.window || e[size_t(ci)] < best_errs[size_t(ci)]) {
            best_errs = std::move(e);
            best_x = a;
            out.window = true;
        }
    }
    if (!out.window) return out;
    const double own = best_errs[size_t(ci)];
    // Only strictly smaller errors count, so equal ones share a rank: with errors 3, 5, 5, 9 an
    // own error of 5 ranks second.
    out.rank = 1 + int(std::count_if(best_errs.begin(), best_errs.end(), [&](double v) { return v < own; }));
    // Cloned so that the image does not share pixels with the band, which it may outlive in the
    // bank.
    out.img = band(cv::Range(0, band.rows), cv::Range(best_x, best_x + s.W)).clone();
    return out;
}

// Letters inserted, deleted or replaced to turn a into b.
int edits(const std::u32string& a, const std::u32string& b) {
    // One row of the edit-distance table is enough: before row[j] is overwritten it holds the
    // value from above, and diag keeps the one from above left.
    std::vector<int> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = int(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        int diag = row[0];
        row[0] = int(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            const int up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] != b[j - 1])});
            diag = up;
        }
    }
    return row[b.size()];
}

std::u32string body_of(const std::u32string& read) {
    // A reading without the separator is compared whole, so its sender part then counts as errors.
    const size_t at = read.find(U" : ");
    return at == std::u32string::npos ? read : read.substr(at + 3);
}

cv::Mat at_full(const KnownLine& k) {
    // Returns the stored pixels themselves, not a copy, so the result is for reading only.
    if (k.level >= 0.95) return k.band;
    cv::Mat b = k.band / std::max(k.level, 0.2);
    cv::min(b, 1.0, b);
    cv::max(b, 0.0, b);
    return b;
}

// The text laid along the band from column x, each placed glyph's template and the pixels under it
// added to the curve's evidence; how many glyphs found their place.
size_t add_line(G& g, const cv::Mat& band, int x, const std::u32string& text, CurveSums& sums) {
    const Aligned a = align_glyphs(g, band, x, text);
    for (const auto& [c, at] : a.placed) {
        const cv::Mat& t = g.img(c);
        sums.add(t, band(cv::Rect(at, 0, t.cols, std::min(t.rows, band.rows))));
    }
    // Compared with the number of letters in the text, this tells whether the whole line was
    // placed.
    return a.placed.size();
}

// A shape of the rendering (hinting, phase, blur, scale) laid along the known lines, each glyph at
// the best of three columns, with the curve fitted to all of them and its squared error.
struct ShapeFit {
    RenderFit fit;
    CurveSums sums;
    double err = 0;
    bool whole = true;  // every letter of every line found its place
};

ShapeFit fit_shape(const QString& path, int size, const QString& hint, RenderFit shape,
                   const std::vector<KnownLine>& lines, const std::vector<cv::Mat>& bands) {
    ShapeFit out;
    // Evidence is gathered from templates with the default curve, so it does not depend on a curve
    // fitted earlier.
    shape.curve = RenderFit{}.curve;
    // Lines of the same vertical scale share one set of glyphs.
    std::map<double, std::unique_ptr<G>> gs;
    for (size_t i = 0; i < lines.size(); ++i) {
        const KnownLine& k = lines[i];
        auto& g = gs[k.sy];
        if (!g) g = std::make_unique<G>(path, size, k.sy, hint, shape);
        // The &= does not short-circuit: a line after a failed one still adds its evidence.
        out.whole &=
            add_line(*g, bands[i], k.x, k.text, out.sums) ==
            size_t(std::count_if(k.text.begin(), k.text.end(), [](char32_t c) { return c != U' '; }));
    }
    shape.curve = out.sums.solve(&out.err);
    // Passed through its stored form, so the fit tried here is the one a later load would give.
    out.fit = fit_from_json(fit_to_json(shape)).value_or(shape);
    return out;
}

}  // namespace

// Learns glyph images from a user's correction, all or nothing: one replaced stretch that fails
// its checks refuses the whole correction. Returns the new images with an empty string, or no
// images with a short reason; fix_why collects the details. Even a refused correction may improve
// the fit through learn_line.
std::pair<BankImages, QString> GuildChatEye::learn_fix(const QString& line, const QString& fixed) {
    fix_why.clear();
    const LineMemo* lm = recent.find(line);
    if (!lm || now() - lm->at > FIX_LIFE || lm->segs.empty()) {
        QString w = QStringLiteral("기억한 줄 %1개").arg(recent.size());
        const QString body = body_after_sep(line);
        // Only for the explanation: names a remembered line with the same body, when the line
        // itself is missing, too old or has no glyphs.
        for (const auto& [text, memo] : recent)
            if (body_after_sep(text) == body) {
                w += QStringLiteral(" · 글이 같은 줄 : ") + text;
                break;
            }
        fix_why << w;
        return {{}, QStringLiteral("없음")};
    }
    const Memo mm = prepare(lm);
    if (!mm.has_sep) return {{}, QStringLiteral("없음")};
    std::u32string a;
    for (const GlyphSpan& sp : mm.body) a.push_back(sp.ch);
    // The glyph spans are compared letter by letter, so spaces are left out on this side.
    const std::u32string b = without_spaces(q_to_u32(fixed));
    if (a == b || b.empty() || std::abs(int(a.size()) - int(b.size())) > FIX_MAXDIFF) {
        // Letters all read right: the spaces were not, and the line's text is known.
        if (a == b && !b.empty() && learn_line(*lm, mm.body.front().x0, mm.body.back().x1, fixed, true)) {
            // The images are unchanged, but learn_line has reported a new fit or hint, so the bank
            // is set again under it.
            const BankImages same = bank;
            set_bank(&same);
        }
        return {{}, QStringLiteral("글자수")};
    }

    Reader& r = *lm->r;
    G& g = *r.g;
    const SyllableSet& set = syllables_of(r);
    const int W = set.W;
    BankImages learned;
    std::vector<std::pair<char32_t, int>> kept;  // glyphs the correction confirms, at their columns
    // A correction no glyph is learned from still tells the line's text: the fit may learn from it.
    auto refused = [&]() -> std::pair<BankImages, QString> {
        if (!mm.body.empty() && learn_line(*lm, mm.body.front().x0, mm.body.back().x1, fixed, true)) {
            const BankImages same = bank;
            set_bank(&same);
        }
        return {{}, QStringLiteral("모양")};
    };
    SeqDiff sd(a, b);
    for (const EditOp& op : sd.opcodes()) {
        if (op.tag == EditTag::Equal) {
            for (int i = op.a0; i < op.a1; ++i) kept.emplace_back(a[size_t(i)], mm.body[size_t(i)].x0);
            continue;
        }
        // An inserted letter has no span of its own in the reading, and a deleted one leaves ink
        // without a letter, so neither can be cut out.
        if (op.tag != EditTag::Replace) return refused();
        const int x0 = mm.body[size_t(op.a0)].x0, x1 = mm.body[size_t(op.a1 - 1)].x1;
        int want = 0;
        for (int j = op.b0; j < op.b1; ++j) want += g.adv(b[size_t(j)]);
        // The corrected letters must fill about the room of the misread ones. With W = 12 the
        // limit is 7.2 columns: a span of 24 accepts two syllables of 12 but refuses one.
        if (std::abs(x1 - x0 - want) > 0.6 * W) {
            fix_why << QStringLiteral("폭 %1 · 고친 글자 %2").arg(x1 - x0).arg(want);
            return refused();
        }
        // Splits the spare room evenly on both sides: for x0 = 40, x1 = 65 and want = 24 it gives
        // 40.5, rounded down to 40. rank_at then tries one column either way.
        int x = int(std::floor(x0 + (x1 - x0 - want) / 2.0));
        const bool one = op.a1 - op.a0 == 1 && op.b1 - op.b0 == 1;
        for (int j = op.b0; j < op.b1; ++j) {
            const char32_t c = b[size_t(j)];
            // No template exists to rank it against, but its width still moves the following
            // letters to their place.
            if (!is_ks(c)) {
                x += g.adv(c);
                continue;
            }
            const Ranked rk = rank_at(set, mm.band, x, c);
            if (!rk.window) return refused();
            const int js = one ? jamo_same(a[size_t(op.a0)], c) : 0;
            QString w = QStringLiteral("%1 %2위").arg(u32_to_q(std::u32string(1, c))).arg(rk.rank);
            if (one) w += QStringLiteral(" · 자모 %1").arg(js);
            fix_why << w;
            // Besides the general limit there are two others: one for a single letter swapped for
            // one that shares jamo with it, and one for several letters, whose places are only
            // estimated from their widths.
            const bool ok = rk.rank <= FIX_RANK || (one && js >= 2 && rk.rank <= FIX_RANK_JAMO) ||
                            (!one && rk.rank <= FIX_RANK_SPLIT);
            if (!ok) return refused();
            learned[c] = rk.img;
            keep_edge(learned[c], g.img(c));
            x += g.adv(c);
        }
    }
    // Reached when nothing but characters outside the syllable set was replaced.
    if (learned.empty()) return refused();
    // Order matters: the curve takes this line's evidence first, so learn_line is told not to add
    // it again, and the bank is set last, under the final fit. That is why learn_line's result is
    // not needed here.
    refine_fit(r, mm.band, kept, learned);
    learn_line(*lm, mm.body.front().x0, mm.body.back().x1, fixed, false);
    // Images of other characters are kept; a character learned again takes the new one.
    BankImages merged = bank;
    for (const auto& [c, im] : learned) merged[c] = im;
    set_bank(&merged);
    return {learned, QString()};
}

void GuildChatEye::refine_fit(Reader& r, const cv::Mat& band,
                              const std::vector<std::pair<char32_t, int>>& kept, const BankImages& learned) {
    // The whole corrected line is known now: its glyphs add to the evidence of the coverage
    // curve, which every template takes, so letters never corrected gain too.
    RenderFit shape = fit;
    shape.curve = RenderFit{}.curve;
    // A fresh set of glyphs is needed because the reader's own were drawn with the curve in use,
    // not the default one.
    G g(r.g->path, r.g->size, r.g->sy, hint, shape);
    if (fit_sums.n == 0) fit_sums.add_prior(fit, 400);  // after a load: the stored curve as a start
    for (const auto& [c, x] : kept) add_line(g, band, x, std::u32string(1, c), fit_sums);
    for (const auto& [c, im] : learned) {
        const cv::Mat& t = g.img(c);
        // The image has the band's height and the syllable cell's width; a template of another
        // size cannot be compared pixel by pixel.
        if (t.size() == im.size()) fit_sums.add(t, im);
    }
    RenderFit next = fit;
    next.curve = fit_sums.solve();
    // If the new fit does not survive its stored form, the old one stays, though the evidence is
    // kept.
    fit = fit_from_json(fit_to_json(next)).value_or(fit);
}

// Remembers a line whose text is known, for refit to judge fits by. xs is where reading starts and
// x where text starts; both are columns of the given band.
void GuildChatEye::add_known(const cv::Mat& band, double sy, double level, int xs, int x,
                             const std::u32string& text, const std::u32string& body) {
    // The line's columns only, with the room past its end that a remembered line keeps.
    int w = 0;
    // Without a reader the width stays 0 and the margin falls back on the band's height.
    if (reader)
        for (char32_t c : text) w += reader->g->adv(c);
    const int margin = 2 * (reader ? reader->g->adv(U'가') : band.rows) + 8;
    // With xs = 30, x = 80, w = 240 and a syllable width of 12 the margin is 32, so columns 22 to
    // 352 are kept, and xs and x become 8 and 58. The clamps keep the range inside the band and
    // never reversed.
    const int c0 = std::clamp(std::min(xs, x) - 8, 0, band.cols),
              c1 = std::clamp(x + w + margin, c0, band.cols);
    KnownLine k;
    k.band = band.colRange(c0, c1).clone();
    k.sy = sy;
    k.level = level;
    k.xs = xs - c0;
    k.x = x - c0;
    k.text = text;
    k.body = body;
    // The oldest line is at the front and the newest at the back, an order refit relies on.
    if (known.size() >= KNOWN_MAX) known.erase(known.begin());
    known.push_back(std::move(k));
}

// Returns true only when refit changed the fit or hint; the caller must then set the bank again.
// The line stays among the known ones even when nothing changed.
bool GuildChatEye::learn_line(const LineMemo& m, int x0, int x1, const QString& fixed, bool curve_too) {
    if (!m.r || !m.r->g) return false;
    G& g = *m.r->g;
    // Trims the ends and joins runs of spaces, since each space adds to the expected width.
    const std::u32string text = q_to_u32(fixed.simplified());
    int want = 0;
    for (char32_t c : text) want += g.adv(c);
    if (text.empty() || std::abs(x1 - x0 - want) > 0.6 * g.adv(U'가')) return false;  // not this line's text
    add_known(m.band, g.sy, m.level, m.xs, x0, text, text);
    return refit(curve_too);
}

bool GuildChatEye::refit(bool curve_too) {
    // The link chose the shape from one phrase line; the known lines hold many more letters. Every
    // hinting, pen phase and blur at the link's display scale is laid along all of them, and with
    // curve_too the newest line's glyphs join the curve's evidence; a fit that fits them better
    // stands only when the templates read the known lines at least as well.
    if (known.empty() || !font_name || !size || !fonts.count(*font_name)) return false;
    const QString path = fonts.at(*font_name);
    std::vector<cv::Mat> bands;
    // Kept in step with known, index by index. These copies serve the alignment only; dp_read
    // below gets the stored band and its level instead.
    for (const KnownLine& k : known) bands.push_back(at_full(k));
    struct Cand {
        QString hint;
        RenderFit fit;
        CurveSums sums;
    };
    std::vector<Cand> cands;
    try {
        if (curve_too) {
            const KnownLine& k = known.back();
            RenderFit shape = fit;
            shape.curve = RenderFit{}.curve;
            G g(path, *size, k.sy, hint, shape);
            // A copy, so the member's evidence stays as it is unless this candidate is picked.
            CurveSums sums = fit_sums;
            if (sums.n == 0) sums.add_prior(fit, 400);
            add_line(g, bands.back(), k.x, k.text, sums);
            shape.curve = sums.solve();
            shape = fit_from_json(fit_to_json(shape)).value_or(fit);
            if (!(shape == fit)) cands.push_back({hint, shape, sums});
        }
        // One line alone is not enough evidence to change the shape.
        if (known.size() >= 2) {
            // The present shape gets a newly solved curve as well, so the others are measured
            // against it on equal terms.
            ShapeFit best = fit_shape(path, *size, hint, fit, known, bands);
            const double now_err = best.err;
            QString best_hint = hint;
            for (const char* h : {"none", "light", "normal", "mono"})
                for (float sx : {0.f, 0.25f, 0.5f, 0.75f})
                    for (float blur : {0.f, 0.45f, 0.7f}) {
                        RenderFit shape = fit;
                        shape.sx = sx;
                        shape.blur = blur;
                        // Never turned on here: it stays set only if the current fit has it and
                        // the hinting is not "none".
                        shape.plain_adv = fit.plain_adv && QString(h) != "none";
                        if (h == hint && shape.sx == fit.sx && shape.blur == fit.blur &&
                            shape.plain_adv == fit.plain_adv)
                            continue;
                        ShapeFit f = fit_shape(path, *size, h, shape, known, bands);
                        // Each step must gain more than two percent: against an error of 100, 97
                        // replaces the best and 98.5 does not. A shape that failed to place a
                        // letter is out, as its error covers fewer pixels.
                        if (f.whole && f.err < 0.98 * best.err) {
                            best = std::move(f);
                            best_hint = h;
                        }
                    }
            // Holds only once another shape has replaced the starting one, which cannot beat its
            // own error.
            if (best.whole && best.err < 0.98 * now_err) cands.push_back({best_hint, best.fit, best.sums});
        }
        // The templates alone, without the learned images cut from these very lines.
        auto misread = [&](const QString& h, const RenderFit& f, double& score) {
            std::map<double, ReaderPtr> rs;
            int errs = 0;
            score = 0;
            for (const KnownLine& k : known) {
                auto& r = rs[k.sy];
                if (!r) r = make_reader(path, *size, k.sy, h, nullptr, f);
                const DpResult d = dorzan::dp_read(*r, k.band, k.xs, k.level);
                // Spaces in the known body count too, so a wrong space is one error.
                errs += edits(body_of(d.text), k.body);
                score += d.score;
            }
            return errs;
        };
        double best_score = 0;
        int best_errs = misread(hint, fit, best_score);
        Cand pick{hint, fit, fit_sums};
        bool changed = false;
        for (const Cand& c : cands) {
            double sc = 0;
            const int e = misread(c.hint, c.fit, sc);
            // Errors decide first and the score only breaks ties: against 2 errors at score 410, a
            // candidate with 1 error at 600 wins, as does one with 2 at 405, but 3 errors lose at
            // any score.
            if (e < best_errs || (e == best_errs && sc <= best_score)) {
                best_errs = e;
                best_score = sc;
                pick = c;
                changed = true;
            }
        }
        // The glyph's price: scores of different prices do not compare, so a lower one must read
        // the known lines with fewer errors.
        for (float pen : {RenderFit{}.pen, 1.5f, 1.f}) {
            // No price can beat a reading without errors.
            if (best_errs == 0) break;
            if (pen == pick.fit.pen) continue;
            RenderFit f = pick.fit;
            f.pen = pen;
            double sc = 0;
            const int e = misread(pick.hint, f, sc);
            if (e < best_errs) {
                best_errs = e;
                pick.fit = f;
                changed = true;
            }
        }
        if (!changed) return false;
        // The members change only here, after everything that may throw, so an exception or an
        // early return leaves hint, fit and evidence as they were.
        hint = pick.hint;
        fit = pick.fit;
        fit_sums = pick.sums;
        return true;
    } catch (const std::exception&) {
        return false;  // a font that no longer opens keeps the fit it has
    }
}

// Takes over what the pixels support of the service's reading. Unlike learn_fix it judges each
// edit by itself: accepted ones go into the returned body, refused ones are listed with a reason,
// and the fit is not touched.
AiLearn GuildChatEye::learn_ai(const QString& line, const QString& ai_body) {
    AiLearn out;
    const LineMemo* lm = recent.find(line);
    // A missing, outdated or glyphless memo is passed on as null, so one test below covers all of
    // these.
    const Memo mm = prepare(lm && now() - lm->at <= FIX_LIFE && !lm->segs.empty() ? lm : nullptr);
    if (!mm.m || !mm.has_sep) {
        out.rejected << QStringLiteral("없음");
        return out;
    }
    const std::u32string body = q_to_u32(body_after_sep(line));
    std::u32string a;
    for (const GlyphSpan& sp : mm.body) a.push_back(sp.ch);
    // The edits are later carried over to the body by letter position, which works only if spans
    // and body hold the same letters.
    if (a != without_spaces(body)) {
        out.rejected << QStringLiteral("다름");
        return out;
    }
    const std::u32string b = without_spaces(q_to_u32(ai_body));
    // Nothing to take over, so the body goes back as it was read.
    if (a == b || b.empty()) {
        out.body = u32_to_q(body);
        return out;
    }
    Reader& r = *lm->r;
    G& g = *r.g;
    const SyllableSet& set = syllables_of(r);
    const int W = set.W;
    // Syllables and single compatibility jamo, such as those of a typed laugh.
    auto hangul = [](char32_t c) { return is_syllable(c) || (c >= 0x3131 && c <= 0x318E); };
    SeqDiff sd(a, b);
    std::vector<EditOp> accepted;
    for (const EditOp& op : sd.opcodes()) {
        if (op.tag == EditTag::Equal) continue;
        const QString olds = u32_to_q(a.substr(size_t(op.a0), size_t(op.a1 - op.a0)));
        const QString news = u32_to_q(b.substr(size_t(op.b0), size_t(op.b1 - op.b0)));
        const QString what = olds + QStringLiteral("→") + news;
        if (op.tag == EditTag::Delete) {
            // A stray mark may be dropped on the service's word, but a run with any Hangul in it
            // may not.
            if (std::any_of(a.begin() + op.a0, a.begin() + op.a1, hangul))
                out.rejected << what + QStringLiteral(" 넣기·빼기");
            else
                accepted.push_back(op);
            continue;
        }
        if (op.tag == EditTag::Insert) {
            out.rejected << what + QStringLiteral(" 넣기·빼기");
            continue;
        }
        const int x0 = mm.body[size_t(op.a0)].x0, x1 = mm.body[size_t(op.a1 - 1)].x1;
        int want = 0;
        for (int j = op.b0; j < op.b1; ++j) want += g.adv(b[size_t(j)]);
        if (std::abs(x1 - x0 - want) > 0.6 * W) {
            out.rejected << what + QStringLiteral(" 폭");
            continue;
        }
        int x = int(std::floor(x0 + (x1 - x0 - want) / 2.0));
        const bool one = op.a1 - op.a0 == 1 && op.b1 - op.b0 == 1;
        // Held apart from the result, so an edit refused at its second letter leaves no image of
        // its first.
        BankImages got;
        bool ok = true;
        for (int j = op.b0; j < op.b1 && ok; ++j) {
            const char32_t c = b[size_t(j)];
            // Such characters are not checked against the pixels: a replacement made only of them
            // passes on its width and teaches no image.
            if (!is_ks(c)) {
                x += g.adv(c);
                continue;
            }
            const Ranked rk = rank_at(set, mm.band, x, c);
            if (!rk.window) {
                ok = false;
                break;
            }
            const int js = one ? jamo_same(a[size_t(op.a0)], c) : 0;
            // Several letters replaced at once get no looser limit here, unlike in learn_fix.
            if (rk.rank > FIX_RANK_AI && !(one && js >= 2 && rk.rank <= FIX_RANK_JAMO)) {
                out.rejected
                    << what + QStringLiteral(" %1 %2위").arg(u32_to_q(std::u32string(1, c))).arg(rk.rank);
                ok = false;
                break;
            }
            got[c] = rk.img;
            keep_edge(got[c], g.img(c));
            x += g.adv(c);
        }
        if (!ok) continue;
        for (auto& [c, im] : got) out.learned[c] = im;
        accepted.push_back(op);
    }
    // The body with its spaces: the k-th letter of the reading is the k-th non-space character.
    std::u32string res = body;
    // Maps a letter's number to its index in the spaced body: "가 나다" gives 0, 2, 3.
    std::vector<size_t> pos;
    for (size_t i = 0; i < body.size(); ++i)
        if (body[i] != U' ') pos.push_back(i);
    // Applied from the end, so a change of length does not shift the positions of edits still to
    // come.
    for (auto it = accepted.rbegin(); it != accepted.rend(); ++it) {
        const EditOp& op = *it;
        const std::u32string nw = b.substr(size_t(op.b0), size_t(op.b1 - op.b0));
        // With equal counts each letter is swapped in place and the spaces between them survive.
        if (op.tag == EditTag::Replace && op.a1 - op.a0 == op.b1 - op.b0) {
            for (int k = 0; k < op.a1 - op.a0; ++k) res[pos[size_t(op.a0 + k)]] = nw[size_t(k)];
        } else {
            // With unequal counts the whole stretch goes, inner spaces included: in "가 나 다" an
            // edit of the last two letters replaces indexes 2 to 4.
            const size_t from = pos[size_t(op.a0)], to = pos[size_t(op.a1 - 1)];
            res.replace(from, to - from + 1, op.tag == EditTag::Delete ? std::u32string() : nw);
        }
    }
    // A deletion can leave two spaces side by side or one at either end.
    std::u32string tidy;
    for (char32_t c : res) {
        if (c == U' ' && (tidy.empty() || tidy.back() == U' ')) continue;
        tidy.push_back(c);
    }
    while (!tidy.empty() && tidy.back() == U' ') tidy.pop_back();
    out.body = u32_to_q(tidy);
    // Without new images the bank is left alone, even if the text was changed.
    if (!out.learned.empty()) {
        BankImages merged = bank;
        for (const auto& [c, im] : out.learned) merged[c] = im;
        set_bank(&merged);
    }
    return out;
}

}  // namespace dorzan
