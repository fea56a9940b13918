/*
 * Reads the game's guild chat off the screen in a process of its own and reports new lines to the
 * hub as JSON notes. start() prepares the eye, which does the recognition; then run() repeats
 * pass(), which answers commands, finds the game window, grabs its lower part and hands the frame
 * to link_pass() until the eye is calibrated and to read_pass() after that. The last frame, the
 * last list of lines and the maps of sent lines carry over between passes, so unchanged rows are
 * not read again and a line is not sent twice. System calls go through RelaySeams, which lets
 * another clock, grabber or eye take their place.
 */
#include "chatlink/relay_worker.h"

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <opencv2/imgproc.hpp>
#include <stdexcept>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "chatlink/relay_files.h"
#include "hub/worker_pipe.h"
#include "hub/workers.h"

namespace dorzan {

namespace {
// Seconds for which a sent line is remembered, by its picture identity and by its text. The text
// is forgotten sooner, so someone may say the same thing again after half a minute.
constexpr double PIC_LIFE = 120, TEXT_LIFE = 30;
const QString SEP = QStringLiteral(" : ");

// The name and the body of a text key: spaces dropped from the body, ";" read as ":".
QString text_key(const QString& text) {
    // The text must contain SEP; read_pass() filters for that first. "Kim : a b;c" becomes "Kim",
    // a 0x1f control character and "ab:c", so two readings that differ in spacing or in ; against
    // : count as one line.
    const qsizetype at = text.indexOf(SEP);
    const QString name = text.left(at).trimmed();
    QString body;
    for (const QChar c : text.mid(at + 3))
        if (!c.isSpace()) body.append(c == ';' ? QChar(':') : c);
    return name + QChar(0x1f) + body;
}

QString sorted_chars(const BankImages& glyphs) {
    QString out;
    for (const auto& [c, img] : glyphs) {
        // A character beyond the basic plane doesn't fit in one QChar, so it is converted through
        // UCS-4 and may add two units to the string.
        const char32_t cs[1] = {c};
        out += QString::fromUcs4(cs, 1);
    }
    return out;  // a std::map keeps its characters sorted
}

QJsonArray chars_list(const BankImages& glyphs) {
    QJsonArray out;
    for (const auto& [c, img] : glyphs) {
        const char32_t cs[1] = {c};
        out.append(QString::fromUcs4(cs, 1));
    }
    return out;
}

QString str_at(const QJsonArray& a, int i) {
    // An index past the end gives an undefined value and so an empty string. Numbers are written
    // with 17 digits, enough to tell any two doubles apart.
    const QJsonValue v = a.at(i);
    if (v.isString()) return v.toString();
    if (v.isDouble()) return QString::number(v.toDouble(), 'g', 17);
    return {};
}
}  // namespace

std::optional<LinkResult> GuildEye::link(const cv::Mat& frame, const QString& font, int px, const Rgb& rgb,
                                         const QString& phrase, const LinkProgress& progress) {
    return eye.link(frame, font, px, rgb, phrase, progress);
}

// Pairs each line with the picture identity the eye stored at the same index. A line without one
// gets an empty identity, which makes read_pass() fall back on its text alone.
std::vector<std::pair<QString, QString>> GuildEye::read(const cv::Mat& frame) {
    std::vector<std::pair<QString, QString>> out;
    const auto lines = eye.read(frame, true);
    for (size_t i = 0; i < lines.size(); ++i)
        out.emplace_back(lines[i].text,
                         i < eye.last_ids.size() ? QString::number(eye.last_ids[i]) : QString());
    return out;
}

// Works like read() but tells the eye which pixel rows differ from the frame before. That holds
// just when the eye has read that earlier frame, which pass() checks.
std::vector<std::pair<QString, QString>> GuildEye::read_changed(const cv::Mat& frame,
                                                                const std::vector<char>& changed) {
    std::vector<std::pair<QString, QString>> out;
    const auto lines = eye.read_changed(frame, changed, true);
    for (size_t i = 0; i < lines.size(); ++i)
        out.emplace_back(lines[i].text,
                         i < eye.last_ids.size() ? QString::number(eye.last_ids[i]) : QString());
    return out;
}

cv::Mat relay_bgra_to_rgb(const char* bgra, int width, int height) {
    // The matrix is a view of the caller's bytes, not a copy. The cast is needed by the
    // constructor; the pixels are merely read, and the result owns its memory. Values stay in 0 to
    // 255 as floats.
    const cv::Mat src(height, width, CV_8UC4, const_cast<char*>(bgra));
    cv::Mat rgb, out;
    cv::cvtColor(src, rgb, cv::COLOR_BGRA2RGB);
    rgb.convertTo(out, CV_32FC3);
    return out;
}

GameRect relay_grab_rect(const GameRect& c) {
    // Drops the upper 35 percent of the window. For top 0 and height 1080 the grab starts at 378
    // and is 702 high; the height is taken as the rest, so rounding never moves the bottom edge.
    const int top = c.top + c.height * 35 / 100;
    return {c.left, top, c.width, c.top + c.height - top};
}

// Fills in the seams that talk to the system. take and put stay empty here, since they need the
// pipe that relay_worker_main() holds.
RelaySeams relay_system_seams() {
    RelaySeams s;
    s.wall = [] { return QDateTime::currentMSecsSinceEpoch() / 1000.0; };
    // A negative time would turn into a huge unsigned one, so it is raised to zero first.
    s.sleep = [](double secs) { QThread::usleep(static_cast<unsigned long>(std::max(0.0, secs) * 1e6)); };
    s.dpi_aware = [] { enable_dpi_awareness(); };
    s.locate = [] { return game_rect(); };
    s.grab = [](const GameRect& r) -> std::optional<cv::Mat> {
        const auto c = platform().grab(r.left, r.top, r.width, r.height);
        // A buffer whose size doesn't fit its width and height is refused, because the conversion
        // would read past its end.
        if (!c || c->bgra.size() != qsizetype(c->width) * c->height * 4) return std::nullopt;
        return relay_bgra_to_rgb(c->bgra.constData(), c->width, c->height);
    };
    s.grab_bgra = [](const GameRect& r, Capture& into) {
        return platform().grab_into(r.left, r.top, r.width, r.height, into);
    };
    s.find = [](const QString& name) { return res_path(name); };
    s.make_eye = [](std::map<QString, QString> fonts) -> std::unique_ptr<RelayEye> {
        return std::make_unique<GuildEye>(std::move(fonts));
    };
    return s;
}

RelayWorker::RelayWorker(QJsonObject opt, RelaySeams seams) : opt_(std::move(opt)), s_(std::move(seams)) {}
RelayWorker::~RelayWorker() = default;

// Notes are sent on a best-effort basis: with no put, or one that throws, the note is lost and the
// reading goes on.
void RelayWorker::say(const QJsonObject& note) {
    try {
        if (s_.put) s_.put(note);
    } catch (...) {
    }
}

void RelayWorker::set_st(const QString& st, const QString& why, bool end) {
    const std::pair<QString, QString> now{st, why};
    // The same state and reason in a row are sent once, which lets read_pass() call this on every
    // pass. The end of a link is let through even when repeated, or the hub would stay on
    // "linking" after a second identical failure.
    if (last_st_ == now && !end) return;
    last_st_ = now;
    QJsonObject n{{"kind", "state"}, {"st", st}, {"why", why}};
    // The end of a link attempt that reported progress: the hub leaves "linking" on it.
    if (end) n.insert("end", true);
    say(n);
}

// Waits while staying responsive: commands are taken at least once, even for 0 seconds, and then
// about every tenth of a second. It returns false on "quit", and what followed it in the same
// batch is dropped.
bool RelayWorker::pump(double secs) {
    const double until = s_.wall() + secs;
    for (;;) {
        std::vector<QJsonObject> cmds = s_.take ? s_.take() : std::vector<QJsonObject>{};
        for (const QJsonObject& c : cmds) {
            const QJsonValue cmd = c.value("cmd");
            if (cmd.toString() == QLatin1String("quit")) {
                quit_ = true;
                return false;
            }
            try {
                handle(cmd);
            } catch (...) {
                // A command that fails is dropped.
            }
        }
        // The small margin keeps a rounding error in the clock from costing one more sleep.
        if (s_.wall() >= until - 1e-6) return true;
        s_.sleep(0.1);
    }
}

// Needs eye_, so it may run after a successful start() and not before. A command is either the
// word "bank" or an array: its name, a token handed back in the answer, then the speaker and the
// text. Arrays that are too short are ignored.
void RelayWorker::handle(const QJsonValue& cmd) {
    if (cmd.toString() == QLatin1String("bank")) {
        eye_->set_bank(relay_bank_load(key_));
        return;
    }
    if (!cmd.isArray()) return;
    const QJsonArray a = cmd.toArray();
    const QString what = str_at(a, 0);
    if (what == QLatin1String("img") && a.size() >= 4) {
        const QString line = str_at(a, 2) + SEP + str_at(a, 3);
        say({{"kind", "img"}, {"tok", a.at(1)}, {"png", eye_->png_of(line)}});
    } else if (what == QLatin1String("ai") && a.size() >= 5) {
        const QString name = str_at(a, 2), text = str_at(a, 3), ai = str_at(a, 4);
        // Name and text are joined with SEP again because the eye works on whole lines.
        const AiLearn got = eye_->learn_ai(name + SEP + text, ai);
        const QString learned = sorted_chars(got.learned);
        QString log = QStringLiteral("AI 보정 : %1 : %2 → AI %3 → %4 · 배움 %5")
                          .arg(name, text, ai, got.body.value_or(QString()),
                               learned.isEmpty() ? QStringLiteral("없음") : learned);
        if (!got.rejected.isEmpty())
            log += QStringLiteral(" · 거절 ") + got.rejected.join(QStringLiteral(" · "));
        say({{"kind", "log"}, {"text", log}});
        if (!got.learned.empty())
            say({{"kind", "learn"}, {"key", key_}, {"glyphs", relay_glyph_pack(got.learned)}});
        // The answer goes out even when nothing was learned, so the one waiting on this token
        // hears back; the "learn" note above is left out in that case.
        say({{"kind", "aires"},
             {"tok", a.at(1)},
             {"text", got.body.value_or(QString())},
             {"learned", chars_list(got.learned)},
             {"rejected", QJsonArray::fromStringList(got.rejected)}});
    } else if (what == QLatin1String("fix") && a.size() >= 5) {
        const QString name = str_at(a, 2), text = str_at(a, 3), fixed = str_at(a, 4);
        const auto [learned, reason] = eye_->learn_fix(name + SEP + text, fixed);
        // An empty reason means that the correction was accepted; otherwise the reason takes the
        // place of the learned characters in the log.
        const QString result = reason.isEmpty() ? QStringLiteral("배움 ") + sorted_chars(learned) : reason;
        say({{"kind", "log"},
             {"text", QStringLiteral("바로잡기 줄 %1 : %2 : %3 → %4 · %5 · ")
                              .arg(str_at(a, 1), name, text, fixed, result) +
                          eye_->fix_why().join(QStringLiteral(" · "))}});
        if (!learned.empty()) say({{"kind", "learn"}, {"key", key_}, {"glyphs", relay_glyph_pack(learned)}});
        say({{"kind", "fixres"}, {"id", a.at(1)}, {"learned", chars_list(learned)}, {"why", reason}});
    }
}

// Gets the eye ready and returns false when no pass could work: no font file found, no grabber or
// locator, or no eye. A missing calibration is no failure, since pass() then tries to link.
bool RelayWorker::start() {
#if defined(__GLIBC__)
    // A fixed threshold: template matrices and frames of 256 KB and more are mapped on their own
    // and go back to the system when freed, instead of raising the threshold and staying in the
    // heap after a link's candidate Readers are gone. The worker is its own process.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    std::map<QString, QString> fonts;
    for (const auto& f : RELAY_FONTS) {
        // A font that can't be found is left out; one is enough to go on.
        const QString path = s_.find ? s_.find(QString::fromUtf8(f.file)) : QString();
        if (!path.isEmpty()) fonts[QString::fromUtf8(f.name)] = path;
    }
    if (fonts.empty()) {
        set_st("nofont", {});
        return false;
    }
    try {
        if (!s_.grab || !s_.locate) throw std::runtime_error("no screen grabber");
        eye_ = s_.make_eye(fonts);
        if (!eye_) throw std::runtime_error("no eye");
    } catch (const std::exception& e) {
        set_st("error", QString::fromUtf8(e.what()));
        return false;
    }
    style_ = opt_.value("set").toObject();
    key_ = relay_key(style_);
    phrase_ = opt_.value("phrase").toString();
    eye_->set_bank(relay_bank_load(key_));
    const QJsonObject cal = opt_.value("cal").toObject();
    // A calibration belongs to one set of chat settings. If the user has changed them since, the
    // keys differ and the stored one is passed over.
    if (!cal.isEmpty() && cal.value("key").toString() == key_ && !key_.isEmpty()) {
        if (eye_->load(cal)) {
            eye_->set_key(key_);
            // A successor of a process that died mid-chat carries on where it left off.
            if (opt_.value("memo").isObject()) load_memo(opt_.value("memo").toObject());
        }
    }
    return true;
}

// Takes over the predecessor's lines and sent maps if they were made under the same settings.
// last_ is set even when the list is empty, so the first read already reports new lines instead of
// just taking stock. The times are epoch seconds and stay valid across the restart.
void RelayWorker::load_memo(const QJsonObject& memo) {
    if (memo.value("key").toString() != key_) return;
    QStringList last;
    for (const QJsonValue& v : memo.value("last").toArray()) last << v.toString();
    last_ = last;
    for (const QJsonValue& v : memo.value("pics").toArray())
        sent_pics_[str_at(v.toArray(), 0)] = v.toArray().at(1).toDouble();
    for (const QJsonValue& v : memo.value("texts").toArray())
        sent_texts_[str_at(v.toArray(), 0)] = v.toArray().at(1).toDouble();
}

// Sends the whole memory rather than the change, so the latest note is enough for a successor.
void RelayWorker::send_memo() {
    QJsonArray pics, texts;
    for (const auto& [k, t] : sent_pics_) pics.append(QJsonArray{k, t});
    for (const auto& [k, t] : sent_texts_) texts.append(QJsonArray{k, t});
    say({{"kind", "memo"},
         {"key", key_},
         {"last", QJsonArray::fromStringList(last_.value_or(QStringList{}))},
         {"pics", pics},
         {"texts", texts}});
}

// Makes one attempt to find the phrase in the frame and calibrate on it, reports the outcome and
// does its own waiting. A quit received during a wait is kept in quit_ for pass() to see.
void RelayWorker::link_pass(const cv::Mat& frame, bool* next_now) {
    // Without settings or a phrase there is nothing to look for; the hub is told so and the next
    // look comes after two seconds.
    if (key_.isEmpty() || phrase_.isEmpty()) {
        set_st("noset", {});
        *next_now = false;
        if (!pump(2)) quit_ = true;
        return;
    }
    // Drops the leading "#" and reads three pairs of hex digits: "#40ff80" gives 64, 255 and 128.
    const QString color = style_.value("color").toString().mid(1);
    const Rgb rgb = {color.mid(0, 2).toInt(nullptr, 16), color.mid(2, 2).toInt(nullptr, 16),
                     color.mid(4, 2).toInt(nullptr, 16)};
    const int px = relay_px(style_.value("size").toInt(), style_.value("scale").toInt());
    std::optional<double> t0;
    const LinkProgress prog = [&](const QString& stage, double frac) {
        // The start time is taken at the first progress call and repeated in the later ones, so
        // the elapsed time can be counted from one fixed point. It also records whether a
        // "linking" note went out at all.
        if (!t0) t0 = s_.wall();
        say({{"kind", "linking"}, {"stage", stage}, {"frac", std::round(frac * 100) / 100}, {"t0", *t0}});
    };
    const auto got =
        eye_->link(frame, relay_font_of(style_.value("font").toString()), px, rgb, phrase_, prog);
#if defined(__GLIBC__)
    malloc_trim(0);  // the link's candidate readers are gone: hand their pages back for the reading
#endif
    const bool end = t0.has_value();
    if (!got) {
        set_st("link", {}, end);
    } else if (!eye_->calibrated()) {
        // Written as "7/10", the form relay_status() splits at the slash.
        const QString hit = QString::number(got->hit) + "/" + QString::number(got->n);
        set_st(eye_->why() == QStringLiteral("작음") ? "small" : "linkbad", hit, end);
    } else {
        // The eye gets its key before its state is dumped; start() later compares the stored
        // calibration's key with the current one.
        eye_->set_key(key_);
        say({{"kind", "cal"}, {"cal", eye_->dump()}});
        if (!got->learned.empty())
            say({{"kind", "learn"}, {"key", key_}, {"glyphs", relay_glyph_pack(got->learned)}});
        say({{"kind", "linked"}, {"hit", got->hit}, {"n", got->n}, {"learned", int(got->learned.size())}});
        set_st("ok", QString::number(got->hit) + "/" + QString::number(got->n), end);
        // Forgets the previous lines, so the next read takes what is on screen as its starting
        // point and doesn't relay chat from before the link.
        last_.reset();
        *next_now = true;
        return;
    }
    *next_now = true;  // the wait below is this branch's own
    if (!pump(1.5)) quit_ = true;
}

// Reads the lines, finds those added since the last read, drops the ones sent recently and reports
// the rest in one note. Two guards work together: the overlap of the lists finds what scrolled in,
// and the sent maps catch lines that come back after a misread or a covered window.
void RelayWorker::read_pass(const cv::Mat& frame, bool after_read) {
    set_st("ok", {});
    QStringList texts;
    std::map<QString, QString> ids;  // of two equal texts the later identity counts
    for (auto [text, id] : after_read ? eye_->read_changed(frame, changed_) : eye_->read(frame)) {
        // The separator is repaired before the filter below, which would throw away a line whose "
        // : " was misread.
        if (const auto f = eye_->fix_sep(text)) text = *f;
        texts << text;
        ids[text] = id;
    }
    QStringList kept;
    for (const QString& t : texts)
        if (t.contains(SEP) && !GuildChatEye::is_link_line(t)) kept << t;
    // The first read after a link sets the starting point: nothing is sent, but the memo is, so
    // that a successor knows these lines.
    if (!last_) {
        last_ = kept;
        send_memo();
        return;
    }
    // Looks for the longest end of the old list that is the start of the new one. From A B C to B
    // C D, k = 3 fails and k = 2 matches, so D is new. With no overlap k ends at 0 and the whole
    // list goes on to the sent maps.
    int k = int(std::min(last_->size(), kept.size()));
    for (; k > 0; --k)
        if (last_->mid(last_->size() - k) == kept.mid(0, k)) break;
    const QStringList fresh = kept.mid(k);
    // The list can change without a new line, for example when A B becomes B; the memo then still
    // has to follow.
    const bool changed = *last_ != kept;
    last_ = kept;
    if (fresh.isEmpty()) {
        if (changed) send_memo();
        return;
    }
    const double now = s_.wall();
    // Old entries go before the lookups, so an expired line can be sent again and the maps don't
    // grow without end.
    std::erase_if(sent_pics_, [&](const auto& p) { return now - p.second > PIC_LIFE; });
    std::erase_if(sent_texts_, [&](const auto& p) { return now - p.second > TEXT_LIFE; });
    QJsonArray lines;
    for (const QString& t : fresh) {
        const QString id = ids.count(t) ? ids[t] : QString();
        // The picture identity is tried first, as it recognises the same line even when its text
        // is read differently this time.
        if (!id.isEmpty() && sent_pics_.count(id)) continue;
        const QString tk = text_key(t);
        if (sent_texts_.count(tk)) continue;
        // Noted before the test for an empty name or body, so such a line is passed over at the
        // text lookup next time.
        sent_texts_[tk] = now;
        if (!id.isEmpty()) sent_pics_[id] = now;
        const qsizetype at = t.indexOf(SEP);
        const QString name = t.left(at).trimmed(), body = t.mid(at + 3).trimmed();
        if (name.isEmpty() || body.isEmpty()) continue;
        const auto [sure, why] = eye_->line_sure(t);
        lines.append(QJsonObject{{"name", name},
                                 {"text", body},
                                 {"sure", sure},
                                 {"why", QJsonArray::fromStringList(why)},
                                 {"key", key_}});
    }
    // The lines go out before the memo. A worker dying in between leaves the older memo, so a line
    // may be repeated but is not taken as sent when it wasn't.
    if (!lines.isEmpty()) say({{"kind", "lines"}, {"lines", lines}});
    send_memo();
}

// Grabs the window part and brings last_rgb_ up to date, marking in changed_ the rows that differ
// and setting still when none does. The row comparison costs far less than converting and reading
// a whole frame of quiet chat.
std::optional<cv::Mat> RelayWorker::grab_frame(const GameRect& r, bool* still) {
    *still = false;
    const Use use = last_use_;
    // If this pass fails halfway, the mark stays at none and the next grab converts everything and
    // has it read in full.
    last_use_ = Use::none;  // set again once this grab has been used to the end
    if (!s_.grab_bgra) {
        const auto f = s_.grab(r);
        // Without the raw grab there is nothing to compare with, so each row counts as changed.
        if (f) changed_.assign(size_t(f->rows), 1);
        return f;
    }
    Capture& c = next_;
    if (!s_.grab_bgra(r, c) || c.width <= 0 || c.height <= 0 ||
        c.bgra.size() != qsizetype(c.width) * c.height * 4)
        return std::nullopt;
    const int w = c.width, h = c.height;
    const qsizetype row = qsizetype(w) * 4;
    // A full conversion is needed when the last frame was not used to the end, has another size or
    // doesn't exist; row by row comparison would be meaningless.
    if (use == Use::none || w != last_w_ || h != last_h_ || last_rgb_.empty()) {
        last_rgb_ = relay_bgra_to_rgb(c.bgra.constData(), w, h);
        changed_.assign(size_t(h), 1);
    } else {
        // Only the rows that differ are converted, in place: nothing else holds the last frame.
        bool any = false;
        for (int y = 0; y < h; ++y) {
            const char* a = c.bgra.constData() + y * row;
            const bool diff = std::memcmp(a, last_bgra_.constData() + y * row, size_t(row)) != 0;
            changed_[size_t(y)] = diff;
            if (!diff) continue;
            any = true;
            float* o = last_rgb_.ptr<float>(y);
            const auto* p = reinterpret_cast<const unsigned char*>(a);
            for (int x = 0; x < w; ++x, p += 4, o += 3) {
                // BGRA bytes to RGB floats, with the same order and range as relay_bgra_to_rgb(),
                // so converted and kept rows fit together.
                o[0] = p[2];
                o[1] = p[1];
                o[2] = p[0];
            }
        }
        *still = !any && use != Use::none;
    }
    // The new bytes become the ones to compare with, and the old buffer goes to the next grab for
    // reuse.
    std::swap(last_bgra_, c.bgra);
    last_w_ = w;
    last_h_ = h;
    // The returned matrix shares its pixels with last_rgb_. The next grab writes into them, so a
    // caller must be done with the frame by then.
    return last_rgb_;
}

// One round of commands, grab and link or read. It returns false to end the worker; an error
// inside the try is logged and followed by a longer wait instead.
bool RelayWorker::pass() {
    if (quit_ || !pump(0)) return false;
    double wait = 1;
    try {
        if (!located_) {
            // Must come before the first look at the window: on Windows a process that isn't DPI
            // aware gets scaled coordinates, and the grab would miss the chat. Once is enough for
            // the process.
            if (s_.dpi_aware) s_.dpi_aware();
            located_ = true;
        }
        const auto rect = s_.locate();
        if (!rect) {
            set_st("nogame", {});
            return pump(2);
        }
        // Taken before grab_frame(), which clears last_use_.
        const Use use = last_use_;
        bool still = false;
        const auto frame = grab_frame(relay_grab_rect(*rect), &still);
        if (!frame) throw std::runtime_error("화면을 찍지 못했습니다");
        if (!eye_->calibrated()) {
            if (still && use == Use::link) {
                // A link on the same lines gives the last attempt's answer: nothing new to say.
                last_use_ = Use::link;
                // The mark was set again just before, so a screen that stays the same keeps
                // skipping the costly link until a row changes.
                if (!pump(1.5)) quit_ = true;
                return !quit_;
            }
            bool next_now = false;
            link_pass(*frame, &next_now);
            // Set just when link_pass() really tried. After a pass without settings or phrase the
            // frame has not been searched, so an unchanged one must not be skipped.
            if (!key_.isEmpty() && !phrase_.isEmpty()) last_use_ = Use::link;
            // Each branch of a link waited its own time, or goes on at once after a success.
            return !quit_;
        }
        // Reading just the changed rows is allowed when the frame before was read too; after a
        // link or an error the eye reads the whole frame.
        read_pass(*frame, use == Use::read);
        last_use_ = Use::read;
    } catch (const std::exception& e) {
        say({{"kind", "log"}, {"text", QStringLiteral("이어 받기 오류 : ") + QString::fromUtf8(e.what())}});
        wait = 3;
    }
    return pump(wait);
}

// A failed start also ends with 0, as the hub has already been told the reason in a state note.
int RelayWorker::run() {
    if (!start()) return 0;
    while (pass()) {
    }
    return 0;
}

// Entry point of the worker process: connects the seams to the pipe, runs the worker and sends off
// what is left.
int relay_worker_main(WorkerStart& w) {
    WorkerPipe* pipe = &w.pipe;
    // End of file from the hub counts as "quit".
    pipe->listen([pipe] { pipe->inbox().put(QJsonObject{{"cmd", "quit"}}); });
    RelaySeams s = relay_system_seams();
    // Takes up to 64 commands at a time; the rest wait in the inbox for the next turn of pump().
    s.take = [pipe] { return pipe->inbox().take(64); };
    s.put = [pipe](const QJsonObject& n) { pipe->send(n); };
    // A restarted worker loads its rendering's templates and rare syllables instead of rendering
    // all of them again.
    set_rare_dir(QDir(base_dir()).filePath(QString::fromUtf8(RELAY_RARE_DIR)));
    RelayWorker worker(w.first, s);
    int code = 0;
    try {
        code = worker.run();
    } catch (const std::exception& e) {
        // Catches what is thrown outside the try in pass(), for example while start() loads the
        // glyph bank, so the hub's log tells why the worker ended.
        worker.say(
            {{"kind", "log"}, {"text", QStringLiteral("이어 받기 오류 : ") + QString::fromUtf8(e.what())}});
    }
    // The last notes may still be queued, and leaving without the flush could lose them.
    pipe->flush();
    return code;
}

}  // namespace dorzan
