#include "chatlink/guild_chat_eye.h"

#include <ft2build.h>

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QImageWriter>
#include <QRegularExpression>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include FT_FREETYPE_H

#include "ui/platform_services.h"

namespace dorzan {

namespace {

// A Latin letter or one of : ; | \ / touching a Hangul syllable.
const QRegularExpression MIXED(
    QStringLiteral("[A-Za-z:;|\\\\/][가-힣]|[가-힣][A-Za-z:;|\\\\/]{1,3}(?![A-Za-z])"));
// A name, a misread separator, at least one space and the message.
const QRegularExpression SEP_RE(QStringLiteral("^(\\S{1,16}?) *([:;sJ\"'|!`,.]{1,2}) +(\\S.*)$"),
                                QRegularExpression::UseUnicodePropertiesOption |
                                    QRegularExpression::DotMatchesEverythingOption);

QString two_places(double v) {
    return QString::number(v, 'f', 2);
}

// Threads kept for the whole run, so a line's offsets are cut side by side without starting a
// thread per line; the caller cuts one offset itself.
class CutPool {
  public:
    static CutPool& shared() {
        static CutPool pool(int(std::size(SY_TRY)) - 1);
        return pool;
    }
    std::future<DpCut> submit(std::function<DpCut()> job) {
        auto task = std::make_shared<std::packaged_task<DpCut()>>(std::move(job));
        std::future<DpCut> got = task->get_future();
        {
            std::lock_guard lock(mu_);
            jobs_.emplace_back([task] { (*task)(); });
        }
        wake_.notify_one();
        return got;
    }
    ~CutPool() {
        {
            std::lock_guard lock(mu_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    CutPool(const CutPool&) = delete;
    CutPool& operator=(const CutPool&) = delete;

  private:
    explicit CutPool(int n) {
        for (int i = 0; i < n; ++i) threads_.emplace_back([this] { loop(); });
    }
    void loop() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mu_);
                wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }
    std::mutex mu_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    bool stop_ = false;
};

}  // namespace

QString u32_to_q(const std::u32string& s) {
    return QString::fromUcs4(s.data(), qsizetype(s.size()));
}

std::u32string q_to_u32(const QString& s) {
    const QList<uint> v = s.toUcs4();
    return std::u32string(v.begin(), v.end());
}

std::string line_key(const cv::Mat& band, int xs, int x1) {
    const int c0 = std::clamp(xs, 0, band.cols), c1 = std::clamp(x1 + 4, c0, band.cols);
    std::string k;
    k.reserve(5 + size_t(band.rows) * (c1 - c0));
    k.push_back('p');
    k.append(reinterpret_cast<const char*>(&xs), sizeof xs);
    for (int y = 0; y < band.rows; ++y) {
        const float* p = band.ptr<float>(y);
        for (int x = c0; x < c1; ++x) k.push_back(char(static_cast<unsigned char>(int(p[x] * 8.f))));
    }
    return k;
}

GuildChatEye::GuildChatEye(std::map<QString, QString> fonts_)
    : fonts(std::move(fonts_)), ascii(ascii_alphabet()), hcom(hcom_alphabet()) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib)) throw std::runtime_error("FreeType cannot start");
    FT_Done_FreeType(lib);
    clock = [] { return QDateTime::currentMSecsSinceEpoch() / 1000.0; };
}

cv::Mat GuildChatEye::color_map(const cv::Mat& frame) const {
    return dorzan::color_map(frame, rgb);
}

std::vector<LineBox> GuildChatEye::find_lines(const cv::Mat& frame, int min_h, int max_h) const {
    return dorzan::find_lines(frame, rgb, rad, min_h, max_h);
}

Tinted GuildChatEye::tint(const cv::Mat& frame) const {
    return dorzan::tint(frame, reader.get(), chat_x, rgb);
}

Tinted GuildChatEye::tint_old(const cv::Mat& frame) const {
    return dorzan::tint_old(frame, reader.get(), chat_x, rgb);
}

std::pair<QString, double> GuildChatEye::dp_read(Reader& r, const cv::Mat& band, int xs, double level,
                                                 bool full_read) {
    DpResult res = dorzan::dp_read(r, band, xs, level, full_read);
    if (res.has_segs) last_segs = std::move(res.segs);
    return {u32_to_q(res.text), res.score};
}

void GuildChatEye::set_reader(ReaderPtr r) {
    reader = std::move(r);
    cache.clear();
}

void GuildChatEye::cache_put(const std::string& k, const QString& text) {
    // The bound holds for every insertion, rejection keys included.
    if (int(cache.size()) > CACHE_MAX) cache.clear();
    cache[k] = text;
}

const std::map<double, ReaderPtr>& GuildChatEye::sy_readers() {
    if (readers_of != reader) {
        readers.clear();
        for (double off : SY_TRY) {
            if (std::abs(off - sy.value_or(0.0)) < 1e-6)
                readers[off] = reader;
            else
                readers[off] = make_reader(fonts.at(*font_name), *size, off, hint, &bank, fit);
        }
        readers_of = reader;
    }
    return readers;
}

std::optional<BestRead> GuildChatEye::best_read(const cv::Mat& cmap, const LineBox& l) {
    struct Try {
        ReaderPtr r;
        Located loc;
        std::future<DpCut> res;
    };
    std::vector<Try> tries;
    for (const auto& [off, r] : sy_readers()) {
        auto loc = locate(*r, cmap, l, -8, 12);
        if (!loc) continue;
        tries.push_back({r, std::move(*loc), {}});
    }
    if (tries.empty()) return std::nullopt;
    // Each offset cuts with its own Reader; the score comes before refinement, so only the kept
    // reading is refined.
    auto job = [level = l.level](const Try& t) {
        return [r = t.r, band = t.loc.band, xs = t.loc.xs, level] {
            return dorzan::dp_cut(*r, band, xs, level, true);
        };
    };
    for (size_t i = 0; i + 1 < tries.size(); ++i) tries[i].res = CutPool::shared().submit(job(tries[i]));
    std::vector<DpCut> cuts(tries.size());
    cuts.back() = job(tries.back())();
    size_t bi = 0;
    for (size_t i = 0; i < tries.size(); ++i) {
        if (i + 1 < tries.size()) cuts[i] = tries[i].res.get();
        if (cuts[i].score < cuts[bi].score) bi = i;
    }
    DpResult d = dorzan::dp_finish(*tries[bi].r, cuts[bi]);
    std::optional<BestRead> best = BestRead{u32_to_q(d.text), tries[bi].r,       tries[bi].loc.band,
                                            tries[bi].loc.xs, std::move(d.segs), d.score};
    last_segs = best->segs;
    return best;
}

std::pair<std::optional<double>, std::optional<double>> GuildChatEye::tag_rival(const Reader& r,
                                                                                const cv::Mat& cmap,
                                                                                const LineBox& l) const {
    const int ya = std::max(0, l.y1 + 1 - r.H - 3);
    const int yb = std::min(cmap.rows, std::max(l.y0 + 3 + r.H, ya + r.tag.rows));
    const int xa = std::max(0, l.x0 - 8);
    const int xb = std::min(cmap.cols, l.x0 + 12 + r.tag.cols + 8);
    if (yb <= ya || xb <= xa) return {std::nullopt, std::nullopt};
    const cv::Mat region = cmap(cv::Range(ya, yb), cv::Range(xa, xb));
    std::vector<const cv::Mat*> tmpls{&r.tag};
    for (const auto& o : r.others) tmpls.push_back(&o);
    const auto got = match_all(region, tmpls, true);
    if (!got[0]) return {std::nullopt, std::nullopt};
    double rival = 0;
    for (size_t i = 1; i < got.size(); ++i)
        if (got[i]) rival = std::max(rival, got[i]->score);
    return {got[0]->score, rival};
}

std::vector<ReadLine> GuildChatEye::read(const cv::Mat& frame, bool only_new) {
    std::vector<ReadLine> out;
    last_ids.clear();
    if (!reader || !chat_x) return out;
    const Tinted t = tint(frame);
    std::vector<LineBox> lines;
    for (const LineBox& l : find_lines(t.frame)) {
        if (std::abs(l.x0 - *chat_x) > 8) continue;
        if (only_new && l.level < NEW_LINE) continue;
        lines.push_back(l);
    }
    // The colour map is looked at only around the lines: the rows that anchoring and the prefix
    // tests search.
    std::vector<char> rows(size_t(t.frame.rows), 0);
    const int H = reader->H, span = std::max(reader->tag.rows, H) + 4;
    for (const LineBox& l : lines) {
        const int ya = std::max(0, l.y1 + 1 - H - 3);
        const int yb = std::min(t.frame.rows, std::max(l.y0 + 3 + H, ya + span));
        for (int y = ya; y < yb; ++y) rows[size_t(y)] = 1;
    }
    const cv::Mat m = dorzan::color_map(t.frame, rgb, rows);
    for (const LineBox& l : lines) {
        const bool is_new = l.level >= NEW_LINE;
        const auto loc = locate(*reader, m, l, -8, 12);
        if (!loc) continue;
        bool in_span = false;
        for (auto [ca, cb] : t.spans) in_span |= ca <= l.y0 && l.y0 <= cb;
        if (!in_span) {
            const auto [g, rival] = tag_rival(*reader, m, l);
            if (g && *g - *rival < TINT_MARGIN) {
                const QString rk =
                    QStringLiteral("x|%1|%2|%3").arg(l.y0 / 4).arg(two_places(*g), two_places(*rival));
                const std::string k = rk.toStdString();
                if (!cache.count(k)) {
                    cache_put(k, QString());
                    diag(QStringLiteral(
                             "게임 채팅 : 길드 색이지만 머리말이 [길드] 가 아닌 줄을 뺌 · [길드] ") +
                         two_places(*g) + QStringLiteral(" · 다른 머리말 ") + two_places(*rival));
                }
                continue;
            }
        }
        const std::string k = line_key(loc->band, loc->xs, l.x1);
        auto hit = cache.find(k);
        if (hit == cache.end()) {
            std::optional<BestRead> got;
            if (font_name != FONT_CLASSIC) got = best_read(m, l);
            if (!got) {
                auto [text, score] = dp_read(*reader, loc->band, loc->xs, l.level);
                got = BestRead{text, reader, loc->band, loc->xs, last_segs, score};
            }
            cache_put(k, got->text);
            const int r0 = std::max(0, l.y0 - 3), r1 = std::min(frame.rows - 1, l.y1 + 3);
            const int c0 = std::max(0, l.x0 - 8), c1 = std::min(frame.cols - 1, l.x1 + 9);
            cv::Mat crop(r1 - r0 + 1, c1 - c0 + 1, CV_8UC3);
            for (int y = r0; y <= r1; ++y) {
                const float* p = frame.ptr<float>(y) + 3 * c0;
                unsigned char* o = crop.ptr<unsigned char>(y - r0);
                for (int i = 0; i < 3 * crop.cols; ++i)
                    o[i] = static_cast<unsigned char>(std::clamp(p[i], 0.f, 255.f));
            }
            remember(got->text, got->r, got->band, got->xs, l.level, &got->segs, &crop);
            hit = cache.find(k);
        }
        const QString text = hit->second;
        out.push_back({l.y0, text, is_new});
        last_ids.push_back(std::hash<std::string>{}(k));
        if (in_span) {
            tab_texts.set(text, now());
            if (tab_texts.size() > TAB_TEXTS_MAX) tab_texts.pop_oldest();
        }
    }
    return out;
}

void GuildChatEye::set_bank(const BankImages* new_bank) {
    bank = new_bank ? *new_bank : BankImages{};
    if (reader && font_name && fonts.count(*font_name)) {
        reader = make_reader(fonts.at(*font_name), size.value_or(0), sy.value_or(0.0), hint, &bank, fit);
        cache.clear();
    }
}

void GuildChatEye::remember(const QString& text, const ReaderPtr& r, const cv::Mat& band, int xs,
                            double level, const std::vector<GlyphSpan>* spans, const cv::Mat* crop) {
    const double t = now();
    if (recent.size() > RECENT_MAX) {
        int removed = 0;
        for (auto it = recent.begin(); it != recent.end() && removed < RECENT_MAX;) {
            if (t - it->second.at > FIX_LIFE) {
                it = recent.erase(it);
                ++removed;
            } else {
                ++it;
            }
        }
        while (recent.size() > RECENT_MAX) recent.pop_oldest();
    }
    if (recent.contains(text)) return;
    LineMemo m;
    m.r = r;
    m.band = band.clone();
    m.xs = xs;
    m.level = level;
    m.at = t;
    if (spans) m.segs = *spans;
    if (crop && !crop->empty()) m.img = crop->clone();
    recent.set(text, std::move(m));
}

std::pair<bool, QStringList> GuildChatEye::line_sure(const QString& text) const {
    const qsizetype at = text.indexOf(QStringLiteral(" : "));
    const QString msg = at < 0 ? QString() : text.mid(at + 3);
    QStringList why;
    for (char32_t c : q_to_u32(msg))
        if (is_syllable(c) && !bank.count(c)) {
            why << QStringLiteral("unlearned");
            break;
        }
    if (MIXED.match(msg).hasMatch()) why << QStringLiteral("mixed");
    if (tab_texts.contains(text)) why << QStringLiteral("tab");
    return {why.isEmpty(), why};
}

QString GuildChatEye::png_of(const QString& text) const {
    const LineMemo* m = recent.find(text);
    if (!m || m->img.empty() || now() - m->at > FIX_LIFE) return {};
    const cv::Mat& c = m->img;
    QImage im(c.data, c.cols, c.rows, int(c.step), QImage::Format_RGB888);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, "png");
    w.setQuality(0);  // strongest compression
    if (!w.write(im)) return {};
    return QString::fromLatin1(bytes.toBase64());
}

std::optional<QString> GuildChatEye::fix_sep(const QString& text) {
    if (text.contains(QStringLiteral(" : ")) || !tab_texts.contains(text)) return std::nullopt;
    const auto mt = SEP_RE.match(text);
    if (!mt.hasMatch()) return std::nullopt;
    const QString name = mt.captured(1), sep = mt.captured(2), msg = mt.captured(3);
    const QString fixed = name + QStringLiteral(" : ") + msg;
    const LineMemo* old = recent.find(text);
    if (old && !recent.contains(fixed)) {
        LineMemo copy = *old;
        const size_t k = size_t(name.toUcs4().size());
        if (k < copy.segs.size()) {
            copy.segs[k].ch = U':';
            if (sep.size() == 2 && k + 1 < copy.segs.size()) {
                copy.segs[k].x1 = copy.segs[k + 1].x1;
                copy.segs.erase(copy.segs.begin() + std::ptrdiff_t(k) + 1);
            }
        }
        recent.set(fixed, std::move(copy));
    }
    tab_texts.set(fixed, now());
    return fixed;
}

int GuildChatEye::jamo_same(char32_t a, char32_t b) {
    if (!is_syllable(a) || !is_syllable(b)) return 0;
    const int x = int(a - SYL_FIRST), y = int(b - SYL_FIRST);
    return (x / 588 == y / 588) + ((x % 588) / 28 == (y % 588) / 28) + (x % 28 == y % 28);
}

}  // namespace dorzan
