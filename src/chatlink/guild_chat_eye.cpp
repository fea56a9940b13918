/*
 * Turns a chat frame into text lines and remembers enough about each to judge, show or correct it
 * later. A read tints the frame, finds line boxes, anchors each with the current reader, drops
 * those whose prefix looks like another channel's, and looks the rest up in a text cache keyed by
 * pixels. A cache miss is read at several vertical offsets, partly on a small thread pool, and
 * stored in both cache and recent. A memo of the last complete read lets unchanged rows skip that
 * work. Reading needs reader and chat_x set first; line_sure, png_of and fix_sep then work from
 * the text alone.
 */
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

// Also used inside rejection keys, so scores that round to the same two decimals share one cache
// entry.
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
    // The returned future delivers the cut, or rethrows in get() whatever the job threw, so an
    // exception does not end a worker thread.
    std::future<DpCut> submit(std::function<DpCut()> job) {
        // std::function needs a copyable callable and packaged_task can only be moved, so the task
        // is held through a shared_ptr.
        auto task = std::make_shared<std::packaged_task<DpCut()>>(std::move(job));
        std::future<DpCut> got = task->get_future();
        {
            std::lock_guard lock(mu_);
            jobs_.emplace_back([task] { (*task)(); });
        }
        wake_.notify_one();
        return got;
    }
    // Jobs still queued are finished before the join, because a worker leaves its loop only when
    // the queue is empty.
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
    // Threads start in the constructor body, after every member, stop_ included, has been
    // initialised.
    explicit CutPool(int n) {
        for (int i = 0; i < n; ++i) threads_.emplace_back([this] { loop(); });
    }
    void loop() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mu_);
                wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
                // The wait ends with an empty queue only when stop_ is set, so this is the one way
                // out of the loop.
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // Runs after the lock's scope has closed, so other workers can take jobs and callers
            // can submit during a long cut.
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

// Goes through UCS-4 so that a character outside the basic plane becomes one element, not two
// surrogates.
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
    // FreeType is started and closed at once only to find out here, by an exception, that it
    // cannot run; the handle is not kept.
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

// last_segs is replaced only when the result carries segments; otherwise it still holds those of
// an earlier reading.
std::pair<QString, double> GuildChatEye::dp_read(Reader& r, const cv::Mat& band, int xs, double level,
                                                 bool full_read) {
    DpResult res = dorzan::dp_read(r, band, xs, level, full_read);
    if (res.has_segs) last_segs = std::move(res.segs);
    return {u32_to_q(res.text), res.score};
}

// Cache keys do not name the reader, so texts read by the previous one have to go. The offset
// readers need no reset here, as sy_readers notices the new pointer itself.
void GuildChatEye::set_reader(ReaderPtr r) {
    reader = std::move(r);
    cache.clear();
}

// The size is tested before the insertion, so the map can reach CACHE_MAX + 1 entries, and the
// next put empties it completely. Iterators into cache must not be kept across this call.
void GuildChatEye::cache_put(const std::string& k, const QString& text) {
    // The bound holds for every insertion, rejection keys included.
    if (int(cache.size()) > CACHE_MAX) cache.clear();
    cache[k] = text;
}

// Gives one reader per offset in SY_TRY, rebuilt only when reader has become another object.
// font_name and size must be set by then, since both are dereferenced. readers_of is assigned
// last, so if make_reader throws, the next call builds the set again.
const std::map<double, ReaderPtr>& GuildChatEye::sy_readers() {
    if (readers_of != reader) {
        readers.clear();
        for (double off : SY_TRY) {
            // The calibrated offset, or 0 when sy is unset, reuses reader itself, and best_read
            // relies on that pointer equality to find it.
            if (std::abs(off - sy.value_or(0.0)) < 1e-6)
                readers[off] = reader;
            else
                readers[off] = make_reader(fonts.at(*font_name), *size, off, hint, &bank, fit, true);
        }
        readers_of = reader;
    }
    return readers;
}

// Reads the line at each offset where it can be anchored and returns the reading with the lowest
// score, or nothing when no offset anchors it. last_segs is set to the winner's segments.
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
    // reading is refined. The calibrated offset usually reads best: it is cut first, and the
    // others stop once they cannot come out at or below its score (on equal scores the earlier
    // offset still wins).
    auto job = [level = l.level](const Try& t, double bound) {
        // The job holds its own reader pointer and Mat header, so it stays valid on a worker
        // thread independently of tries.
        return [r = t.r, band = t.loc.band, xs = t.loc.xs, level, bound] {
            return dorzan::dp_cut(*r, band, xs, level, true, bound);
        };
    };
    // Stays 0 when the calibrated offset could not be anchored, so the lowest anchored offset is
    // then cut first.
    size_t first = 0;
    for (size_t i = 0; i < tries.size(); ++i)
        if (tries[i].r == reader) first = i;
    std::vector<DpCut> cuts(tries.size());
    cuts[first] = job(tries[first], std::numeric_limits<double>::infinity())();
    std::vector<size_t> rest;
    for (size_t i = 0; i < tries.size(); ++i)
        if (i != first) rest.push_back(i);
    // The last of the rest is left for this thread. With five offsets, one is cut above, three go
    // to the pool and one is cut here while they run.
    for (size_t k = 0; k + 1 < rest.size(); ++k)
        tries[rest[k]].res = CutPool::shared().submit(job(tries[rest[k]], cuts[first].score));
    if (!rest.empty()) cuts[rest.back()] = job(tries[rest.back()], cuts[first].score)();
    for (size_t k = 0; k + 1 < rest.size(); ++k) cuts[rest[k]] = tries[rest[k]].res.get();
    // Strict comparison in ascending offset order: scores 5, 3, 3 choose index 1.
    size_t bi = 0;
    for (size_t i = 0; i < tries.size(); ++i)
        if (cuts[i].score < cuts[bi].score) bi = i;
    DpResult d = dorzan::dp_finish(*tries[bi].r, cuts[bi]);
    std::optional<BestRead> best = BestRead{u32_to_q(d.text), tries[bi].r,       tries[bi].loc.band,
                                            tries[bi].loc.xs, std::move(d.segs), d.score};
    last_segs = best->segs;
    return best;
}

// Scores the reader's own tag and the other tags around the line's start and returns the own score
// with the best rival score. A rival score of 0 means that no other tag matched. Both values are
// empty when the clipped region is empty or the own tag gives no match, so a caller needs to test
// only the first.
std::pair<std::optional<double>, std::optional<double>> GuildChatEye::tag_rival(const Reader& r,
                                                                                const cv::Mat& cmap,
                                                                                const LineBox& l) const {
    const int ya = std::max(0, l.y1 + 1 - r.H - 3);
    const int yb = std::min(cmap.rows, std::max(l.y0 + 3 + r.H, ya + r.tag.rows));
    // The region spans the tag's width plus 8 columns to the left and 20 to the right: x0 = 20
    // with a 40-column tag gives columns 12 to 79.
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

// Without row flags the memo is not reused, so every line is anchored again, though the text cache
// still applies.
std::vector<ReadLine> GuildChatEye::read(const cv::Mat& frame, bool only_new) {
    return read_rows(frame, nullptr, only_new);
}

// changed holds one flag per frame row, nonzero where the row differs from the previous read. A
// vector of another length disables reuse.
std::vector<ReadLine> GuildChatEye::read_changed(const cv::Mat& frame, const std::vector<char>& changed,
                                                 bool only_new) {
    return read_rows(frame, &changed, only_new);
}

std::vector<ReadLine> GuildChatEye::read_rows(const cv::Mat& frame, const std::vector<char>* changed,
                                              bool only_new) {
    std::vector<ReadLine> out;
    last_ids.clear();
    // The memo stands only for a read that ran to its end.
    ReadMemo was = std::move(memo_);
    memo_ = ReadMemo{};
    if (!reader || !chat_x) return out;
    // Every setting that shapes the outcome must match the memo. Its reader is a weak pointer, so
    // an expired one locks to null and cannot equal the current reader.
    const bool same_state = changed && was.valid && was.reader.lock() == reader && was.chat_x == chat_x &&
                            was.rgb == rgb && was.rad == rad && was.font_name == font_name &&
                            was.only_new == only_new && was.rows == frame.rows && was.cols == frame.cols &&
                            int(changed->size()) == frame.rows;
    const bool still = same_state && std::none_of(changed->begin(), changed->end(), [](char c) { return c; });

    // An unchanged frame has the last read's tint and lines; any other is looked at again.
    std::optional<Tinted> t;
    // Tinting waits for the first use, so an unchanged frame whose texts are all cached is never
    // tinted.
    auto tinted = [&]() -> const Tinted& {
        if (!t) t = tint(frame);
        return *t;
    };
    std::vector<std::pair<int, int>> spans;
    std::vector<SeenLine> lines;
    const int H = reader->H, span = std::max(reader->tag.rows, H) + 4;
    if (still) {
        spans = was.spans;
        // Copied, not moved, because from points into was.lines until the loop below is done.
        lines = was.lines;
    } else {
        spans = tinted().spans;
        for (const LineBox& l : find_lines(tinted().frame)) {
            // A guild line starts within 8 columns of the calibrated chat_x; boxes further off are
            // not considered.
            if (std::abs(l.x0 - *chat_x) > 8) continue;
            if (only_new && l.level < NEW_LINE) continue;
            SeenLine s;
            s.l = l;
            // The rows that anchoring, the prefix tests and the reading look at.
            s.ra = std::max(0, l.y1 + 1 - H - 3);
            s.rb = std::min(frame.rows, std::max(l.y0 + 3 + H, s.ra + span));
            for (auto [ca, cb] : spans) s.in_span |= ca <= l.y0 && l.y0 <= cb;
            lines.push_back(s);
        }
    }
    // A line keeps the last read's outcome when its box is the same and none of its rows changed;
    // recoloured rows are read anew unless the whole frame stayed.
    const bool partial = same_state && (still || (spans.empty() && was.spans.empty()));
    auto kept = [&](const SeenLine& s) -> const SeenLine* {
        if (!partial) return nullptr;
        for (const SeenLine& o : was.lines) {
            const LineBox &a = o.l, &b = s.l;
            if (a.y0 != b.y0 || a.y1 != b.y1 || a.x0 != b.x0 || a.x1 != b.x1 || a.level != b.level) continue;
            if (o.ra != s.ra || o.rb != s.rb || o.in_span != s.in_span) continue;
            // A single changed row within ra to rb - 1 is enough for the line to be anchored and
            // read again.
            for (int y = s.ra; y < s.rb; ++y)
                if ((*changed)[size_t(y)]) return nullptr;
            return &o;
        }
        return nullptr;
    };
    std::vector<const SeenLine*> from(lines.size(), nullptr);
    for (size_t i = 0; i < lines.size(); ++i) from[i] = still ? &was.lines[i] : kept(lines[i]);

    // The colour map is looked at only around the lines that are anchored anew.
    cv::Mat m;
    std::vector<char> rows(size_t(frame.rows), 0);
    // Adds the still unmapped rows of the given lines to m. rows remembers what m already holds,
    // so a row shared by two neighbouring lines is computed once, and a later call copies in only
    // its new rows.
    auto map_rows = [&](const std::vector<const SeenLine*>& need) {
        std::vector<char> add(size_t(frame.rows), 0);
        bool any = false;
        for (const SeenLine* s : need)
            for (int y = s->ra; y < s->rb; ++y)
                if (!rows[size_t(y)]) {
                    add[size_t(y)] = rows[size_t(y)] = 1;
                    any = true;
                }
        if (!any) return;
        const cv::Mat part = dorzan::color_map(tinted().frame, rgb, add);
        if (m.empty()) {
            m = part;
            return;
        }
        for (int y = 0; y < frame.rows; ++y)
            if (add[size_t(y)]) part.row(y).copyTo(m.row(y));
    };
    {
        std::vector<const SeenLine*> need;
        for (size_t i = 0; i < lines.size(); ++i)
            if (!from[i]) need.push_back(&lines[i]);
        map_rows(need);
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        SeenLine& s = lines[i];
        const LineBox& l = s.l;
        std::optional<Located> loc;
        // Only the outcome is carried over, not the anchored band, so loc stays empty on this
        // path.
        if (const SeenLine* o = from[i]) {
            s.located = o->located;
            s.rejected = o->rejected;
            s.g = o->g;
            s.rival = o->rival;
            s.key = o->key;
        } else {
            loc = locate(*reader, m, l, -8, 12);
            s.located = bool(loc);
            // Lines inside a tinted span skip the prefix test. Elsewhere the own tag must beat the
            // best rival by at least TINT_MARGIN; when the own tag gives no score, the line is
            // kept.
            if (loc && !s.in_span) {
                const auto [g, rival] = tag_rival(*reader, m, l);
                if (g && *g - *rival < TINT_MARGIN) {
                    s.rejected = true;
                    s.g = *g;
                    s.rival = *rival;
                    // Rows are grouped by four, so y0 from 100 to 103 all give 25, and a line that
                    // shifts slightly within that group can keep its key.
                    s.key = QStringLiteral("x|%1|%2|%3")
                                .arg(l.y0 / 4)
                                .arg(two_places(*g), two_places(*rival))
                                .toStdString();
                }
            }
            if (loc && !s.rejected) s.key = line_key(loc->band, loc->xs, l.x1);
        }
        if (!s.located) continue;
        if (s.rejected) {
            // The line carries the guild colour with another channel's prefix.
            if (!cache.count(s.key)) {
                cache_put(s.key, QString());
                diag(QStringLiteral("게임 채팅 : 길드 색이지만 머리말이 [길드] 가 아닌 줄을 뺌 · [길드] ") +
                     two_places(s.g) + QStringLiteral(" · 다른 머리말 ") + two_places(s.rival));
            }
            continue;
        }
        const std::string& k = s.key;
        auto hit = cache.find(k);
        if (hit == cache.end()) {
            // A line taken from the memo can still miss here if the cache was emptied since, for
            // instance by cache_put on an earlier line of this very read. It then needs its rows
            // mapped and its band located again.
            if (!loc) {
                map_rows({&s});
                loc = locate(*reader, m, l, -8, 12);
            }
            std::optional<BestRead> got;
            if (font_name != FONT_CLASSIC) got = best_read(m, l);
            // Covers the classic font, which does not try several offsets, and lines that
            // best_read could not anchor at any.
            if (!got) {
                auto [text, score] = dp_read(*reader, loc->band, loc->xs, l.level);
                got = BestRead{text, reader, loc->band, loc->xs, last_segs, score};
            }
            cache_put(k, got->text);
            // r1 and c1 are inclusive, hence the + 1 in the crop's size: y0 = 100 and y1 = 115
            // give rows 97 to 118, 22 in all. The pixels come from the original frame, not the
            // tinted one.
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
            // cache_put may have emptied the map but has then inserted k, so this lookup finds it.
            hit = cache.find(k);
        }
        const QString text = hit->second;
        out.push_back({l.y0, text, l.level >= NEW_LINE});
        // last_ids grows in step with out, so equal indices belong to the same line.
        last_ids.push_back(std::hash<std::string>{}(k));
        if (s.in_span) {
            tab_texts.set(text, now());
            if (tab_texts.size() > TAB_TEXTS_MAX) tab_texts.pop_oldest();
        }
    }
    // Filled in only here, so a read that returned early or threw leaves an invalid memo and the
    // next one starts afresh. Lines that were not located or were rejected are stored as well,
    // which spares them another anchoring.
    memo_.valid = true;
    memo_.reader = reader;
    memo_.chat_x = chat_x;
    memo_.rgb = rgb;
    memo_.rad = rad;
    memo_.font_name = font_name;
    memo_.only_new = only_new;
    memo_.rows = frame.rows;
    memo_.cols = frame.cols;
    memo_.spans = std::move(spans);
    memo_.lines = std::move(lines);
    return out;
}

// A null bank means an empty one. The reader is rebuilt because it was made from the old images;
// its new pointer also makes sy_readers rebuild and the memo no longer match.
void GuildChatEye::set_bank(const BankImages* new_bank) {
    bank = new_bank ? *new_bank : BankImages{};
    if (reader && font_name && fonts.count(*font_name)) {
        reader =
            make_reader(fonts.at(*font_name), size.value_or(0), sy.value_or(0.0), hint, &bank, fit, true);
        cache.clear();
    }
}

// Stores what a later correction or picture of this text needs. Before a text is added, an
// overfull store drops expired entries first and then the oldest ones.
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
    // A text already stored keeps its first memo, with that memo's time and picture.
    if (recent.contains(text)) return;
    // Only the line's columns are kept, with room past its end for a correction that places a
    // wider letter there: a band of the frame's width would make each memo 160 KB at 1920 px.
    int lo = xs, hi = xs;
    if (spans)
        for (const GlyphSpan& sp : *spans) {
            lo = std::min(lo, sp.x0);
            hi = std::max(hi, sp.x1);
        }
    const int margin = 2 * (r && r->g ? r->g->adv(U'가') : band.rows) + 8;
    const int c0 = std::clamp(lo - 8, 0, band.cols), c1 = std::clamp(hi + margin, c0, band.cols);
    LineMemo m;
    m.r = r;
    if (!band.empty()) m.band = band.colRange(c0, c1).clone();
    // Positions move with the cut band: with lo = xs = 30 the cut starts at c0 = 22, so xs becomes
    // 8, and the segments shift by the same 22.
    m.xs = xs - c0;
    m.level = level;
    m.at = t;
    if (spans) {
        m.segs = *spans;
        for (GlyphSpan& sp : m.segs) {
            sp.x0 -= c0;
            sp.x1 -= c0;
        }
    }
    if (crop && !crop->empty()) m.img = crop->clone();
    recent.set(text, std::move(m));
}

// Returns whether nothing speaks against the reading, with the reasons if something does. Only the
// part after the first " : " is examined, so a text without that separator can fail only on "tab".
std::pair<bool, QStringList> GuildChatEye::line_sure(const QString& text) const {
    const qsizetype at = text.indexOf(QStringLiteral(" : "));
    const QString msg = at < 0 ? QString() : text.mid(at + 3);
    QStringList why;
    for (char32_t c : q_to_u32(msg))
        if (is_syllable(c) && !bank.count(c)) {
            why << QStringLiteral("unlearned");
            break;
        }
    // "가ok" counts as mixed, while "가 ok" does not because of the space, nor does "가ABCD", whose
    // Latin run is longer than three.
    if (MIXED.match(msg).hasMatch()) why << QStringLiteral("mixed");
    if (tab_texts.contains(text)) why << QStringLiteral("tab");
    return {why.isEmpty(), why};
}

// Gives the line's picture as base64 PNG, or an empty string when the text is not stored, has no
// picture, is older than FIX_LIFE or cannot be encoded.
QString GuildChatEye::png_of(const QString& text) const {
    const LineMemo* m = recent.find(text);
    if (!m || m->img.empty() || now() - m->at > FIX_LIFE) return {};
    const cv::Mat& c = m->img;
    // The QImage borrows the crop's pixels without copying, so the memo must outlive it. The row
    // step is passed because the crop's rows need not be padded to the 4 bytes Qt otherwise
    // assumes.
    QImage im(c.data, c.cols, c.rows, int(c.step), QImage::Format_RGB888);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, "png");
    w.setQuality(0);  // strongest compression
    if (!w.write(im)) return {};
    return QString::fromLatin1(bytes.toBase64());
}

// Restores a misread separator, but only for texts seen in a tinted span: "Bob; hi there" becomes
// "Bob : hi there". Returns nothing when " : " is already present or the pattern does not fit.
std::optional<QString> GuildChatEye::fix_sep(const QString& text) {
    if (text.contains(QStringLiteral(" : ")) || !tab_texts.contains(text)) return std::nullopt;
    const auto mt = SEP_RE.match(text);
    if (!mt.hasMatch()) return std::nullopt;
    const QString name = mt.captured(1), sep = mt.captured(2), msg = mt.captured(3);
    const QString fixed = name + QStringLiteral(" : ") + msg;
    const LineMemo* old = recent.find(text);
    if (old && !recent.contains(fixed)) {
        LineMemo copy = *old;
        // The name's length in code points is the index of the separator's segment, 3 for "Bob". A
        // two-character separator fills two segments, which are joined into one wide colon.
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
    // The corrected text counts as a tab text too, so line_sure still gives "tab" for it.
    tab_texts.set(fixed, now());
    return fixed;
}

// Counts how many of initial, vowel and final two syllables share, from 0 to 3, or 0 if either is
// not a syllable. An offset is initial * 588 + vowel * 28 + final, so 각 (1) and 간 (4) agree in the
// first two and give 2.
int GuildChatEye::jamo_same(char32_t a, char32_t b) {
    if (!is_syllable(a) || !is_syllable(b)) return 0;
    const int x = int(a - SYL_FIRST), y = int(b - SYL_FIRST);
    return (x / 588 == y / 588) + ((x % 588) / 28 == (y % 588) / 28) + (x % 28 == y % 28);
}

}  // namespace dorzan
