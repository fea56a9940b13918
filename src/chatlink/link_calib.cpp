// Calibration of the guild-chat eye from a link phrase typed in the game, and its stored record.
#include <QFile>
#include <QJsonArray>
#include <algorithm>
#include <cmath>
#include <future>
#include <list>
#include <string_view>
#include <unordered_map>

#include "chatlink/guild_chat_eye.h"
#include "chatlink/ks_syllables.h"
#include "chatlink/render_fit.h"
#include "chatlink/seq_diff.h"

namespace dorzan {

namespace {

// The link's tries are compared by their readings without the glyph steps' gap ink: the sizes and
// hintings it weighs often read the phrase within a letter of each other, and that price shifts
// such near ties to a neighbouring size (a monochrome screen at 16 px linked at 17).
constexpr bool LINK_GAPS = false;

// Template memory of a Reader: its groups, the renderer's copies of them and the rare groups.
double reader_bytes(Reader& r) {
    double b = 0;
    for (const WidthGroup& g : r.GC)
        b += (2.0 * double(g.mat.total()) + double(g.ink.empty() ? 0 : g.pmat.total())) * sizeof(float);
    if (r.has_full())
        for (const WidthGroup& g : r.full()) b += double(g.mat.total()) * sizeof(float);
    return b;
}

std::u32string no_spaces(const QString& s) {
    std::u32string out;
    for (char32_t c : q_to_u32(s))
        if (c != U' ') out.push_back(c);
    return out;
}

// The part after the first " : ", or the whole text when there is none or it is empty.
QString body_of(const QString& text) {
    const qsizetype at = text.indexOf(QStringLiteral(" : "));
    if (at < 0) return text;
    const QString b = text.mid(at + 3);
    return b.isEmpty() ? text : b;
}

bool in_hcom(char32_t c) {
    if (is_jamo(c)) return true;
    const std::u32string& ks = ks_syllables();
    return std::binary_search(ks.begin(), ks.end(), c);
}

bool basic_consonant(char32_t c) {
    static const std::u32string basic = U"ㄱㄴㄷㄹㅁㅂㅅㅇㅈㅊㅋㅌㅍㅎ";
    return basic.find(c) != std::u32string::npos;
}

// The lowest lines first; lines of one row keep their left-to-right order.
std::vector<LineBox> lowest_four(std::vector<LineBox> boxes) {
    std::stable_sort(boxes.begin(), boxes.end(),
                     [](const LineBox& a, const LineBox& b) { return a.y0 > b.y0; });
    if (boxes.size() > 4) boxes.resize(4);
    return boxes;
}

double median_of(std::vector<float> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (double(v[n / 2 - 1]) + double(v[n / 2])) / 2.0;
}

template <class T>
void put(std::string& k, const T& v) {
    k.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void put_str(std::string& k, const QString& s) {
    const QByteArray b = s.toUtf8();
    put(k, int(b.size()));
    k.append(b.constData(), size_t(b.size()));
}

void put_box(std::string& k, const LineBox& l) {
    put(k, l.y0);
    put(k, l.y1);
    put(k, l.x0);
    put(k, l.x1);
    put(k, l.level);
}

// A hash of rows [y0, y1) of a continuous matrix.
size_t rows_hash(const cv::Mat& m, int y0, int y1) {
    y0 = std::clamp(y0, 0, m.rows);
    y1 = std::clamp(y1, y0, m.rows);
    if (y1 == y0) return 0;
    const char* p = reinterpret_cast<const char*>(m.ptr(y0));
    return std::hash<std::string_view>{}(std::string_view(p, size_t(m.step) * size_t(y1 - y0)));
}

// What locate and a reading of line l see of the colour map for a Reader of line height H: the
// box, its level and the rows the prefix search covers (the band lies inside them).
// A line that scrolled up unchanged is seen the same, so the box counts from the first row searched.
std::string line_seen(const cv::Mat& cmap, const LineBox& l, int H) {
    const int ya = std::max(0, l.y1 + 1 - H - 3);
    const int yb = std::min(cmap.rows, std::max(l.y0 + 3 + H, ya + H));
    std::string k;
    put(k, l.y0 - ya);
    put(k, l.y1 - ya);
    put(k, yb - ya);
    put(k, l.x0);
    put(k, l.x1);
    put(k, l.level);
    put(k, H);
    put(k, rows_hash(cmap, ya, yb));
    return k;
}

std::string reader_key(const QString& path, int size, double sy, const QString& hint) {
    std::string k;
    put_str(k, path);
    put(k, size);
    put(k, sy);
    put_str(k, hint);
    return k;
}

struct TryOut {
    bool located = false;
    int xs = 0;
    QString text;
    double score = 0;
};

// A memo that starts over once full: a chat that scrolls while the phrase is awaited brings new
// lines for ever, and an answer forgotten is only worked out again.
template <class Map, class K, class V>
typename Map::iterator memo_put(Map& m, size_t most, const K& k, V&& v) {
    if (m.size() >= most && !m.count(k)) m.clear();
    return m.emplace(k, std::forward<V>(v)).first;
}

}  // namespace

// What a link keeps between the worker's attempts: Readers, answered tries and the last attempt.
struct LinkMemory {
    QString font_path;
    int px = 0;
    std::list<std::pair<std::string, ReaderPtr>> readers;  // oldest first
    std::map<int, std::pair<cv::Mat, int>> tags;           // size → ("[길드]" cut, H)
    std::unordered_map<std::string, TryOut> tries;
    std::unordered_map<std::string, std::optional<double>> scores;  // score-only readings
    ReaderPtr quick;
    QString quick_path;
    int quick_px = 0;
    std::unordered_map<std::string, TryOut> quick_texts;  // by line_seen: the unhinted try at px, offset 0
    std::string last_key;
    std::optional<LinkResult> last_result;
    QString last_why;
    Rgb last_rgb{};

    void reset_for(const QString& path, int p) {
        if (path == font_path && p == px) return;
        font_path = path;
        px = p;
        readers.clear();
        tags.clear();
        tries.clear();
        scores.clear();
        last_key.clear();
    }
    ReaderPtr find(const std::string& k) {
        for (auto it = readers.begin(); it != readers.end(); ++it)
            if (it->first == k) {
                readers.splice(readers.end(), readers, it);
                return it->second;
            }
        return nullptr;
    }
    double bytes() const {
        double total = 0;
        for (auto& [key, rd] : readers) total += reader_bytes(*rd);
        return total;
    }
    void keep(const std::string& k, ReaderPtr r, double most) {
        if (find(k)) return;
        readers.emplace_back(k, std::move(r));
        double total = bytes();
        while (readers.size() > 1 && total > most) {
            total -= reader_bytes(*readers.front().second);
            readers.pop_front();
        }
    }
};

GuildChatEye::~GuildChatEye() = default;

LinkMemoSize GuildChatEye::link_memo_size() const {
    if (!link_mem_) return {};
    const LinkMemory& m = *link_mem_;
    return {m.tries.size(), m.scores.size(), m.quick_texts.size(), m.readers.size(), m.bytes()};
}

LinkMemory& GuildChatEye::link_mem() {
    if (!link_mem_) link_mem_ = std::make_shared<LinkMemory>();
    return *link_mem_;
}

std::pair<int, int> GuildChatEye::link_hit(const QString& phrase, const QString& text) {
    const std::u32string p = no_spaces(phrase), b = no_spaces(body_of(text));
    SeqDiff sd(p, b);
    int hit = 0;
    for (const MatchBlock& m : sd.matching_blocks()) hit += m.size;
    return {hit, int(p.size())};
}

bool GuildChatEye::is_link_line(const QString& text) {
    const std::u32string head = no_spaces(LINK_HEAD), b = no_spaces(body_of(text));
    const size_t k = head.size();
    size_t same = 0;
    for (size_t i = 0; i < k && i < b.size(); ++i) same += b[i] == head[i];
    return same + 2 >= k;
}

Aligned GuildChatEye::align_known(Reader& r, const cv::Mat& band, int x, const std::u32string& text) const {
    return align_glyphs(*r.g, band, x, text);
}

// The colour map on the rows around the given lines: all that prefix searches and readings look at.
static cv::Mat map_near(const cv::Mat& frame, const Rgb& rgb, const std::vector<LineBox>& lines, int h_most) {
    std::vector<char> rows(size_t(frame.rows), 0);
    for (const LineBox& l : lines)
        for (int y = std::max(0, l.y0 - h_most - 4); y < std::min(frame.rows, l.y1 + h_most + 4); ++y)
            rows[size_t(y)] = 1;
    return color_map(frame, rgb, rows);
}

bool GuildChatEye::quick_found(const cv::Mat& frame, const QString& font_path, int px,
                               const QString& phrase) {
    const auto lines = lowest_four(find_lines(frame));
    if (lines.empty()) return false;
    return quick_in(map_near(frame, rgb, lines, round_even(1.3 * px)), lines, font_path, px, phrase);
}

bool GuildChatEye::quick_in(const cv::Mat& m, const std::vector<LineBox>& lines, const QString& font_path,
                            int px, const QString& phrase) {
    LinkMemory& mem = link_mem();
    if (!mem.quick || mem.quick_path != font_path || mem.quick_px != px) {
        mem.quick = make_reader(font_path, px, 0.0, QStringLiteral("none"));
        mem.quick_path = font_path;
        mem.quick_px = px;
        mem.quick_texts.clear();
    }
    Reader& r = *mem.quick;
    const int n = int(no_spaces(phrase).size());
    for (const LineBox& l : lines) {
        const std::string k = line_seen(m, l, r.H);
        auto it = mem.quick_texts.find(k);
        if (it == mem.quick_texts.end()) {
            TryOut o;
            if (auto loc = locate(r, m, l)) {
                const DpResult d = dorzan::dp_read(r, loc->band, loc->xs, l.level, true, LINK_GAPS);
                o = {true, loc->xs, u32_to_q(d.text), d.score};
            }
            it = memo_put(mem.quick_texts, link_memo_most.quick_texts, k, o);
        }
        const QString& text = it->second.text;
        if (text.isEmpty()) continue;
        if (is_link_line(text) || link_hit(phrase, text).first >= std::max(4.0, 0.35 * n)) return true;
    }
    return false;
}

std::optional<LinkResult> GuildChatEye::link(const cv::Mat& frame, const QString& font, int px,
                                             const Rgb& given, const QString& phrase,
                                             const LinkProgress& progress) {
    // 1. The font.
    auto fp = fonts.find(font);
    if (fp == fonts.end() || !QFile::exists(fp->second)) {
        why = QStringLiteral("글꼴");
        return std::nullopt;
    }
    const QString path = fp->second;
    LinkMemory& mem = link_mem();
    mem.reset_for(path, px);

    // 2. The colour, measured on the lowest lines found through the wider radius.
    rgb = given;
    rad = 130;
    const auto wide = lowest_four(find_lines(frame));
    rad = 90;
    if (wide.empty()) {
        why = QStringLiteral("없음");
        return std::nullopt;
    }
    {
        const double cr = given[0], cg = given[1], cb = given[2];
        const double cn = std::sqrt(cr * cr + cg * cg + cb * cb);
        std::vector<const float*> close;
        for (const LineBox& l : wide)
            for (int y = l.y0; y <= l.y1; ++y) {
                const float* p = frame.ptr<float>(y) + 3 * l.x0;
                for (int x = l.x0; x <= l.x1; ++x, p += 3) {
                    const double pn =
                        std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]);
                    if (pn <= 0 || cn <= 0) continue;
                    if ((p[0] * cr + p[1] * cg + p[2] * cb) / (pn * cn) >= 0.95) close.push_back(p);
                }
            }
        if (close.size() >= 20) {
            std::vector<float> bright;
            bright.reserve(close.size());
            for (const float* p : close) bright.push_back(p[0] + p[1] + p[2]);
            const double p80 = percentile(bright, 80);
            std::vector<float> ch[3];
            for (size_t i = 0; i < close.size(); ++i)
                if (bright[i] >= p80)
                    for (int k = 0; k < 3; ++k) ch[k].push_back(close[i][k]);
            for (int k = 0; k < 3; ++k) rgb[size_t(k)] = int(median_of(ch[k]));
        }
    }

    // 4 (before the quick look, which finds the same lines). The candidate lines.
    const auto lines = lowest_four(find_lines(frame));
    std::vector<int> sizes;
    for (int s = px - 3; s <= px + 3; ++s)
        if (s >= 8) sizes.push_back(s);
    const int h_most = round_even(1.3 * (px + 3));

    // An attempt on exactly the last attempt's lines has the last attempt's answer.
    std::string attempt;
    put_str(attempt, phrase);
    put(attempt, given);
    put(attempt, rgb);
    put(attempt, bool(progress));
    put(attempt, int(wide.size()));
    put(attempt, int(lines.size()));
    for (const auto* set : {&wide, &lines})
        for (const LineBox& l : *set) {
            put_box(attempt, l);
            put(attempt, rows_hash(frame, l.y0 - h_most - 4, l.y1 + h_most + 4));
        }
    if (!mem.last_key.empty() && attempt == mem.last_key) {
        why = mem.last_why;
        rgb = mem.last_rgb;
        return mem.last_result;
    }
    auto answer = [&](std::optional<LinkResult> res) {
        mem.last_key = attempt;
        mem.last_result = res;
        mem.last_why = why;
        mem.last_rgb = rgb;
        return res;
    };

    if (lines.empty()) {
        why = QStringLiteral("없음");
        return answer(std::nullopt);
    }
    const cv::Mat m = map_near(frame, rgb, lines, h_most);

    // 3. The quick look (on the lines and map of step 4, which it would find and make the same).
    bool found = false;
    if (progress) {
        try {
            found = quick_in(m, lines, path, px, phrase);
        } catch (const std::exception&) {
            found = false;
        }
        if (found) progress(QStringLiteral("found"), 0);
    }

    const int n = int(no_spaces(phrase).size());
    const bool classic = font == FONT_CLASSIC;
    const QStringList hints = classic ? QStringList{QStringLiteral("none")}
                                      : QStringList{QStringLiteral("none"), QStringLiteral("light")};

    using Try = LinkTry;
    const LinkMemoSize bound = link_memo_most;
    // Readers of this attempt's tries that may still be chosen: those of the size that reads the
    // phrase best so far, within a letter of its best reading.
    struct Held {
        int hit, size;
        std::string key;
        ReaderPtr r;
    };
    std::vector<Held> held;
    std::optional<LinkTry> lead;  // the good try with the most letters, the lowest score among equals
    link_tries.clear();
    link_pick = -1;
    std::vector<Try>& tries = link_tries;
    auto reader_of = [&](const std::string& rk, int size, double sy, const QString& hint) {
        if (ReaderPtr r = mem.find(rk)) return r;
        for (const Held& h : held)
            if (h.key == rk) return h.r;
        if (mem.quick && mem.quick_path == path && mem.quick_px == size && sy == 0.0 && hint == "none")
            return mem.quick;
        return ReaderPtr();
    };
    auto tag_of = [&](int size) -> const std::pair<cv::Mat, int>& {
        auto it = mem.tags.find(size);
        if (it == mem.tags.end()) {
            auto g = glyphs(path, size, 0.0, QStringLiteral("none"));
            it = mem.tags.emplace(size, std::make_pair(cut_after_ink(g->draw(READER_PREFIX)), g->H)).first;
        }
        return it->second;
    };

    // 5. Each candidate line, the lowest first.
    for (int li = 0; li < int(lines.size()); ++li) {
        const LineBox& l = lines[size_t(li)];
        const int h = l.y1 - l.y0 + 1;
        std::vector<std::pair<double, int>> rough;  // (prefix score, size)
        for (int s : sizes) {
            if (s < 0.6 * h || s > 1.6 * h + 2) continue;
            const auto& [tag, H] = tag_of(s);
            const int ya = std::max(0, l.y0 - H), yb = std::min(m.rows, l.y1 + H);
            // The columns reach one prefix width past x0 + 59, as in locate: cut at x0 + 59, the
            // prefix of 24 px and more could not lie where the line begins.
            const int xa = std::max(0, l.x0 - 8), xb = std::min(m.cols, l.x0 + 60 + tag.cols);
            if (yb <= ya || xb <= xa) continue;
            const auto hit = match(m(cv::Range(ya, yb), cv::Range(xa, xb)), tag, true);
            if (hit && hit->score >= 0.6) rough.emplace_back(hit->score, s);
        }
        std::stable_sort(rough.begin(), rough.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second > b.second;
        });
        struct Job {
            QString hint;
            double sy;
            std::string rkey, tkey;
            ReaderPtr r;
            std::future<std::pair<ReaderPtr, TryOut>> run;
            TryOut out;
            bool known = false;
        };
        auto job_of = [&](int s, const std::string& seen, const QString& hint, double sy) {
            Job j{hint, sy, reader_key(path, s, sy, hint), {}, {}, {}, {}, false};
            j.tkey = j.rkey + seen + phrase.toStdString();
            j.r = reader_of(j.rkey, s, sy, hint);
            auto known = mem.tries.find(j.tkey);
            if (known != mem.tries.end()) {
                j.out = known->second;
                j.known = true;
            } else if (j.r && j.r == mem.quick) {
                // The quick look read this line with this very Reader in the same way.
                auto q = mem.quick_texts.find(seen);
                if (q != mem.quick_texts.end()) {
                    j.out = q->second;
                    j.known = true;
                }
            }
            return j;
        };
        auto launch = [&](Job& j, int s) {
            if (j.known) return;
            j.run = std::async(std::launch::async, [&path, s, &m, l, sy = j.sy, hint = j.hint, r = j.r] {
                ReaderPtr rd = r ? r : make_reader(path, s, sy, hint);
                TryOut o;
                if (auto loc = locate(*rd, m, l)) {
                    o.located = true;
                    o.xs = loc->xs;
                    const DpResult d = dorzan::dp_read(*rd, loc->band, loc->xs, l.level, true, LINK_GAPS);
                    o.text = u32_to_q(d.text);
                    o.score = d.score;
                }
                return std::make_pair(rd, o);
            });
        };
        // An unhinted Reader at offset 0 is kept across attempts (within the budget): every new line
        // is tried with it. The others stay for this attempt only, and only while their try could
        // still be chosen; the choice makes any Reader that it lacks again.
        auto settle = [&](Job& j, int s, bool probe) {
            if (!j.known) {
                auto [rd, o] = j.run.get();
                j.out = o;
                j.known = true;
                memo_put(mem.tries, bound.tries, j.tkey, o);
                if (probe) {
                    mem.keep(j.rkey, rd, bound.reader_bytes);
                } else {
                    // The choice reads scores only: no cached template nor rare set is needed, and
                    // the renderings shared with the kept Readers would hold them otherwise.
                    rd->slim();
                    if (o.located && !mem.find(j.rkey) &&
                        std::none_of(held.begin(), held.end(),
                                     [&](const Held& h) { return h.key == j.rkey; }))
                        held.push_back({link_hit(phrase, o.text).first, s, j.rkey, rd});
                }
            }
            j.r.reset();
        };
        const int sizes_tried = std::min(int(rough.size()), 3);
        // First the unhinted try at offset 0 of each size, side by side: a size whose reading there
        // has too little of the phrase to be its line (the quick look's bar) gets no other tries.
        // Most of a wait is spent on lines that are not the phrase, and their other tries would
        // only read the same wrong line seven more times.
        std::vector<Job> probes;
        std::vector<std::string> seens;
        for (int ri = 0; ri < sizes_tried; ++ri) {
            const int s = rough[size_t(ri)].second;
            seens.push_back(line_seen(m, l, tag_of(s).second));
            probes.push_back(job_of(s, seens.back(), hints.front(), SY_TRY[0]));
            launch(probes.back(), s);
        }
        std::vector<char> worth(size_t(sizes_tried), 1);
        for (int ri = 0; ri < sizes_tried; ++ri) {
            Job& p = probes[size_t(ri)];
            settle(p, rough[size_t(ri)].second, true);
            if (p.out.located)
                worth[size_t(ri)] =
                    is_link_line(p.out.text) || link_hit(phrase, p.out.text).first >= std::max(4.0, 0.35 * n);
        }
        // Every size's tries in one queue: at most TRIES_IN_FLIGHT run side by side, each with its
        // own Reader, and they are taken in order, so a slow try holds no core idle while the
        // choice sees the tries as if one ran after the other. A try's Reader lives until its try
        // is taken, so no more than that many full Readers stand beside the kept ones.
        std::vector<std::vector<Job>> jobs(static_cast<size_t>(sizes_tried));
        std::vector<std::pair<int, int>> order;  // (size index, job index)
        for (int ri = 0; ri < sizes_tried; ++ri) {
            std::vector<Job>& js = jobs[size_t(ri)];
            js.push_back(std::move(probes[size_t(ri)]));
            if (worth[size_t(ri)])
                for (const QString& hint : hints)
                    for (double sy : SY_TRY)
                        if (hint != js.front().hint || sy != js.front().sy)
                            js.push_back(job_of(rough[size_t(ri)].second, seens[size_t(ri)], hint, sy));
            for (int ji = 0; ji < int(js.size()); ++ji) order.emplace_back(ri, ji);
        }
        const size_t per_mode = std::size(SY_TRY);
        size_t launched = 0, running = 0;
        for (size_t k = 0; k < order.size(); ++k) {
            for (; launched < order.size() && (launched <= k || running < TRIES_IN_FLIGHT); ++launched) {
                const auto [lr, lj] = order[launched];
                Job& next = jobs[size_t(lr)][size_t(lj)];
                launch(next, rough[size_t(lr)].second);
                running += next.run.valid();
            }
            const auto [ri, ji] = order[k];
            const auto [prefix, s] = rough[size_t(ri)];
            if (ji == 0 && found && progress)
                progress(QStringLiteral("fit"), li == 0 ? ri / 3.0 : (li + ri / 3.0) / double(lines.size()));
            std::vector<Job>& js = jobs[size_t(ri)];
            Job& j = js[size_t(ji)];
            running -= j.run.valid();
            settle(j, s, ji == 0);
            if (j.out.located) {
                const auto [hit, nn] = link_hit(phrase, j.out.text);
                tries.push_back(
                    {hit, nn, s, j.sy, j.hint, li, j.rkey, j.out.xs, j.out.text, j.out.score, prefix});
                const Try& t = tries.back();
                if (t.hit >= LINK_OK * n &&
                    (!lead || t.hit > lead->hit || (t.hit == lead->hit && t.score < lead->score)))
                    lead = t;
            }
            // After each hinting mode, the Readers that can no longer be chosen go.
            if ((size_t(ji) + 1) % per_mode == 0 || size_t(ji) + 1 == js.size()) {
                std::erase_if(held, [&](const Held& h) {
                    return !lead || h.size != lead->size || h.hit < lead->hit - 1;
                });
            }
        }
        const bool good =
            std::any_of(tries.begin(), tries.end(), [&](const Try& t) { return t.hit >= LINK_OK * n; });
        if (good) {
            if (!found && progress) progress(QStringLiteral("found"), 0);
            found = true;
            break;
        }
    }

    // 6, 7. No tries, or none good.
    if (tries.empty()) {
        why = QStringLiteral("없음");
        return answer(std::nullopt);
    }
    std::vector<size_t> good;
    for (size_t i = 0; i < tries.size(); ++i)
        if (tries[i].hit >= LINK_OK * n) good.push_back(i);
    if (good.empty()) {
        size_t bi = 0;
        for (size_t i = 1; i < tries.size(); ++i)
            if (tries[i].hit > tries[bi].hit) bi = i;
        why = QStringLiteral("다름");
        return answer(LinkResult{tries[bi].hit, tries[bi].n, {}});
    }

    // 8. The choice among the good tries. The size is the one whose reading matched the phrase
    // best (the lowest reading score among equals), so a neighbouring size that only places the
    // "[길드]" tag better cannot take it; its tries that read the separator come first, and only
    // those within one letter of its best reading stay.
    int most = 0;
    for (size_t i : good) most = std::max(most, tries[i].hit);
    std::optional<size_t> by_hit;
    for (size_t i : good)
        if (tries[i].hit == most && (!by_hit || tries[i].score < tries[*by_hit].score)) by_hit = i;
    const int size_pick = tries[*by_hit].size;
    std::vector<size_t> pick;
    for (size_t i : good)
        if (tries[i].size == size_pick) pick.push_back(i);
    std::vector<size_t> with_sep;
    for (size_t i : pick)
        if (tries[i].text.contains(QChar(':')) && tries[i].hit >= most - 1) with_sep.push_back(i);
    if (!with_sep.empty()) pick = with_sep;
    std::vector<size_t> near;
    for (size_t i : pick)
        if (tries[i].hit >= most - 1) near.push_back(i);
    auto reader_for = [&](const Try& t) {
        ReaderPtr r = reader_of(t.rkey, t.size, t.sy, t.hint);
        if (!r) {
            r = make_reader(path, t.size, t.sy, t.hint);
            held.push_back({t.hit, t.size, t.rkey, r});
        }
        return r;
    };
    size_t chosen = near.front();
    if (classic) {
        for (size_t i : near)
            if (tries[i].score < tries[chosen].score) chosen = i;
    } else {
        // all_cost: the score-only readings of every candidate line with each finalist's Reader; those
        // not answered before run side by side, one Reader each.
        // Per finalist and line: its score, nothing where the prefix cannot be placed.
        using Scores = std::vector<std::optional<double>>;
        std::vector<Scores> per(near.size(), Scores(lines.size()));
        std::vector<std::vector<std::string>> keys(near.size());
        std::vector<std::future<Scores>> runs(near.size());
        std::vector<ReaderPtr> trs(near.size());
        for (size_t k = 0; k < near.size(); ++k) {
            const Try& t = tries[near[k]];
            const ReaderPtr tr = trs[k] = reader_for(t);
            std::vector<size_t> todo;
            for (size_t li = 0; li < lines.size(); ++li) {
                keys[k].push_back(t.rkey + line_seen(m, lines[li], tr->H));
                auto it = mem.scores.find(keys[k].back());
                if (it == mem.scores.end())
                    todo.push_back(li);
                else
                    per[k][li] = it->second;
            }
            if (todo.empty()) continue;
            runs[k] = std::async(std::launch::async, [&m, &lines, r = tr, todo, got = per[k]]() mutable {
                for (size_t li : todo) {
                    const LineBox& l = lines[li];
                    if (auto loc = locate(*r, m, l))
                        got[li] = dorzan::dp_read(*r, loc->band, loc->xs, l.level, false, LINK_GAPS).score;
                }
                return got;
            });
        }
        std::vector<double> total(near.size(), 0.0);
        for (size_t k = 0; k < near.size(); ++k) {
            if (runs[k].valid()) {
                per[k] = runs[k].get();
                trs[k]->slim();
                for (size_t li = 0; li < lines.size(); ++li)
                    memo_put(mem.scores, bound.scores, keys[k][li], per[k][li]);
            }
            for (const auto& sc : per[k])
                if (sc) total[k] += *sc;
        }
        double best = total[0];
        for (size_t k = 1; k < near.size(); ++k)
            if (total[k] < best) {
                best = total[k];
                chosen = near[k];
            }
    }
    link_pick = int(chosen);
    const Try c = tries[chosen];
    const ReaderPtr cr = reader_for(c);
    // The rest of the link reads with the chosen Reader and those it makes.
    held.clear();
    mem.readers.clear();

    // 9, 10.
    if (progress) progress(QStringLiteral("learn"), 1);
    if (c.size < MIN_SIZE) {
        why = QStringLiteral("작음");
        return answer(LinkResult{c.hit, c.n, {}});
    }

    // 11. Anchor the phrase after the name.
    Reader& r = *cr;
    const LineBox& cl = lines[size_t(c.line)];
    const auto loc = locate(r, m, cl);
    if (!loc) {
        why = QStringLiteral("다름");
        return answer(LinkResult{c.hit, c.n, {}});
    }
    const cv::Mat& band = loc->band;
    const std::u32string bare = no_spaces(phrase);
    const std::u32string head = U" : " + bare.substr(0, 3);
    size_t head_chars = 0;
    for (char32_t ch : head) head_chars += ch != U' ';
    const int x0 = loc->xs + r.skip;
    const int x_end = std::min(band.cols - 1, x0 + 16 * r.g->adv(U'가'));
    std::optional<int> anchor;
    double anchor_err = 0;
    for (int x = x0; x < x_end; ++x) {
        const Aligned a = align_known(r, band, x, head);
        if (a.placed.size() != head_chars) continue;
        if (!anchor || a.err < anchor_err) {
            anchor = x;
            anchor_err = a.err;
        }
    }
    if (!anchor) {
        why = QStringLiteral("다름");
        return answer(LinkResult{c.hit, c.n, {}});
    }

    // The rendering's fit, from the phrase's glyphs: the hinting, pen phase, blur and coverage
    // curve that make the templates look like this screen; every template of the fitted Reader
    // takes it. It stands only when the fitted Reader reads the phrase line at least as well.
    QStringList fit_hints{c.hint};
    for (const char* h : {"none", "light", "normal", "mono"})
        if (!fit_hints.contains(h)) fit_hints << h;
    const std::u32string said = U" : " + q_to_u32(phrase);
    FitChoice fc = fit_rendering(path, c.size, c.sy, fit_hints, band, *anchor, said);
    // A rasteriser may hint its shapes but lay them out by the outline's own advances: each hinted
    // candidate is also tried with those. The fitted Reader must read the phrase at least as well,
    // and its glyphs must price the line lower (advances that differ from the screen's drift and
    // price higher); the lowest price wins, the plain choice first on ties.
    std::vector<std::pair<QString, RenderFit>> options{{fc.hint, fc.fit}};
    if (fc.hint != "none") {
        RenderFit p = fc.fit;
        p.plain_adv = true;
        options.emplace_back(fc.hint, p);
    }
    if (c.hint != "none" && c.hint != fc.hint) {
        RenderFit p;
        p.plain_adv = true;
        options.emplace_back(c.hint, p);
    }
    RenderFit new_fit;
    QString new_hint = c.hint;
    ReaderPtr fr = cr;
    double best_score = c.score;
    bool fitted = false;
    for (auto& [h, f] : options) {
        const RenderFit as_stored = fit_from_json(fit_to_json(f)).value_or(RenderFit{});
        if (as_stored.neutral() && h == c.hint) continue;
        ReaderPtr r2 = make_reader(path, c.size, c.sy, h, nullptr, as_stored);
        const auto floc = locate(*r2, m, cl);
        if (!floc) continue;
        const DpResult d = dorzan::dp_read(*r2, floc->band, floc->xs, cl.level, true, LINK_GAPS);
        if (link_hit(phrase, u32_to_q(d.text)).first < c.hit || d.score > best_score) continue;
        if (fitted && d.score == best_score) continue;
        best_score = d.score;
        fr = r2;
        new_fit = as_stored;
        new_hint = h;
        fitted = true;
    }
    if (!fitted || new_hint != fc.hint) fc.sums = {};
    // 12. Learn the phrase's syllables, its colon and its non-basic jamo, cut from the band as the
    // line reader sees it (a faded line brought to full strength), keeping the template's faint
    // edge where the screen's colour map lost it.
    cv::Mat seen = band;
    if (cl.level < 0.95) {
        seen = band / std::max(cl.level, 0.2);
        cv::min(seen, 1.0, seen);
        cv::max(seen, 0.0, seen);
    }
    const Aligned all = align_known(*fr, seen, *anchor, said);
    std::map<char32_t, std::pair<cv::Mat, int>> sums;
    for (const auto& [ch, x] : all.placed) {
        if (ch != U':' && (!in_hcom(ch) || basic_consonant(ch))) continue;
        const int w = fr->g->adv(ch);
        if (x < 0 || x + w > seen.cols) continue;
        auto& [sum, count] = sums[ch];
        cv::Mat cut = seen.colRange(x, x + w).clone();
        keep_edge(cut, fr->g->img(ch));
        cut.convertTo(cut, CV_64F);
        if (sum.empty())
            sum = cut;
        else
            sum += cut;
        ++count;
    }
    LinkResult res{c.hit, c.n, {}};
    for (auto& [ch, sc] : sums) {
        cv::Mat mean;
        sc.first.convertTo(mean, CV_32F, 1.0 / double(sc.second));
        res.learned[ch] = mean;
    }

    // 13. Commit.
    for (const auto& [ch, im] : res.learned) bank[ch] = im;
    font_name = font;
    size = c.size;
    sy = c.sy;
    hint = new_hint;
    fit = new_fit;
    fit_sums = fc.sums;
    chat_x = cl.x0;
    set_reader(make_reader(path, c.size, c.sy, hint, &bank, fit, true));
    known.clear();
    add_known(band, c.sy, cl.level, loc->xs, *anchor, said, q_to_u32(phrase));
    why.clear();
    link_mem_.reset();
    return res;
}

QJsonObject GuildChatEye::dump() const {
    QJsonObject o;
    o.insert("font", font_name.value_or(QString()));
    o.insert("size", size ? QJsonValue(*size) : QJsonValue());
    o.insert("sy", sy ? QJsonValue(*sy) : QJsonValue());
    o.insert("x", chat_x ? QJsonValue(*chat_x) : QJsonValue());
    o.insert("hint", hint.isEmpty() ? QStringLiteral("none") : hint);
    o.insert("rgb", QJsonArray{rgb[0], rgb[1], rgb[2]});
    o.insert("key", key);
    if (!fit.neutral()) o.insert("fit", fit_to_json(fit));
    return o;
}

bool GuildChatEye::load(const QJsonObject& cal) {
    auto whole = [](const QJsonValue& v, double lo, double hi) -> std::optional<int> {
        if (!v.isDouble()) return std::nullopt;
        const double d = v.toDouble();
        if (d != std::floor(d) || d < lo || d > hi) return std::nullopt;
        return int(d);
    };
    auto fail = [&] {
        reader.reset();
        return false;
    };
    const QString font = cal.value("font").toString();
    auto fp = fonts.find(font);
    if (!cal.value("font").isString() || fp == fonts.end()) return fail();
    const auto sz = whole(cal.value("size"), 8, 64);
    const auto x = whole(cal.value("x"), 0, 1e9);
    if (!sz || !x || !cal.value("sy").isDouble()) return fail();
    const double s = cal.value("sy").toDouble();
    if (std::find(std::begin(SY_TRY), std::end(SY_TRY), s) == std::end(SY_TRY)) return fail();
    QString h = QStringLiteral("none");
    if (cal.contains("hint")) {
        if (!cal.value("hint").isString()) return fail();
        h = cal.value("hint").toString();
    }
    std::optional<Rgb> col;
    if (cal.contains("rgb")) {
        const QJsonArray a = cal.value("rgb").toArray();
        if (!cal.value("rgb").isArray() || a.size() != 3) return fail();
        Rgb c{};
        for (int k = 0; k < 3; ++k) {
            const auto v = whole(a[k], 0, 255);
            if (!v) return fail();
            c[size_t(k)] = *v;
        }
        if (c == Rgb{0, 0, 0}) return fail();
        col = c;
    }
    QString k;
    if (cal.contains("key")) {
        if (!cal.value("key").isString()) return fail();
        k = cal.value("key").toString();
    }
    RenderFit f;  // a record from before fits were kept: the neutral fit
    if (cal.contains("fit")) {
        const auto got = fit_from_json(cal.value("fit"));
        if (!got) return fail();
        f = *got;
    }
    ReaderPtr r;
    try {
        r = make_reader(fp->second, *sz, s, h, &bank, f, true);
    } catch (const std::exception&) {
        return fail();
    }
    font_name = font;
    size = *sz;
    sy = s;
    hint = h;
    chat_x = *x;
    if (col) rgb = *col;
    key = k;
    fit = f;
    fit_sums = {};
    known.clear();
    set_reader(std::move(r));
    return true;
}

}  // namespace dorzan
