/*
 * Decides which chat lines are held, how older ones are joined to them, and what a row shows,
 * without touching widgets or the app. The buffer functions work on JSON arrays with the newest
 * line last and share one cached reading of the "at" times. chat_fresh does the full trim, and
 * chat_append_fresh avoids it as long as a lower bound on the held times shows that nothing can
 * have expired. Ids are treated separately from times: they order arrivals, set the paging
 * position and filter repeats. The remaining functions prepare outgoing text, split tags and plan
 * a row from the item plus facts supplied by the caller.
 */
#include "community/chat_model.h"

#include <QHash>
#include <QSet>
#include <algorithm>

#include "ui/json_util.h"
#include "ui/texts.h"

namespace dorzan {

// The option makes \s cover Unicode white space such as U+3000 too. "@a@b" gives two words, while
// "@a," gives one that includes the comma.
const QRegularExpression TAG_WORD(QStringLiteral("(@[^\\s@]+)"),
                                  QRegularExpression::UseUnicodePropertiesOption);

const QMap<QString, QString> CHAT_WHY = {
    {QStringLiteral("too_fast"), QStringLiteral("조금 천천히 보내 주세요 (1.5초에 한 줄)")},
    {QStringLiteral("same"), QStringLiteral("같은 말을 연달아 보낼 수 없습니다")},
    {QStringLiteral("no_channel"), QStringLiteral("이 채널에는 쓸 수 없습니다")},
    {QStringLiteral("empty"), QStringLiteral("내용을 적어 주세요")},
    {QStringLiteral("muted"), QStringLiteral("채팅 금지 중입니다")},
};

QString chat_why_text(const QString& why) {
    return CHAT_WHY.value(why, QStringLiteral("보내지 못했습니다"));
}

namespace {

// Parsed times of `at` texts: the trim runs on every arrival over up to CHAT_KEEP items.
std::optional<qint64> at_ms(const QJsonValue& at) {
    if (!at.isString()) return std::nullopt;
    // One cache per thread, so no lock is needed.
    thread_local QHash<QString, qint64> seen;
    // Marks a text that could not be read, so that failures are cached too and not parsed again on
    // each trim.
    constexpr qint64 BAD = std::numeric_limits<qint64>::min();
    const QString s = at.toString();
    auto it = seen.constFind(s);
    if (it == seen.constEnd()) {
        // The cache is emptied as a whole once it holds more than 20000 texts. This happens before
        // the insert, so the iterator used below stays valid.
        if (seen.size() > 4 * CHAT_KEEP) seen.clear();
        const std::optional<QDateTime> t = to_local(s);
        it = seen.insert(s, t ? t->toMSecsSinceEpoch() : BAD);
    }
    if (*it == BAD) return std::nullopt;
    return *it;
}

bool is_space(QChar c) {
    return c.isSpace() || c == QChar(0x3000) || c == QChar(0x00A0);
}

}  // namespace

QJsonArray chat_fresh(const QJsonArray& items) {
    // 744 hours are 2,678,400,000 ms, more than a 32-bit int can hold, hence the qint64 before
    // multiplying.
    const qint64 edge = text_now().toMSecsSinceEpoch() - qint64(CHAT_HOURS) * 3600 * 1000;
    auto stale = [edge](const QJsonValue& v) {
        const std::optional<qint64> t = at_ms(v.toObject().value(QLatin1String("at")));
        return t && *t < edge;
    };
    bool any = false;
    for (const QJsonValue& v : items)
        if (stale(v)) {
            any = true;
            break;
        }
    // In the common case nothing has to go and the same array is returned without building a new
    // one.
    if (!any && items.size() <= CHAT_KEEP) return items;
    QJsonArray kept;
    for (const QJsonValue& v : items)
        if (!stale(v)) kept.append(v);
    if (kept.size() <= CHAT_KEEP) return kept;
    QJsonArray last;
    // Copies the tail: with 5003 lines left, it starts at index 3 and drops the three at the
    // front.
    for (qsizetype i = kept.size() - CHAT_KEEP; i < kept.size(); ++i) last.append(kept.at(i));
    return last;
}

std::optional<qint64> chat_oldest(const QJsonArray& items) {
    std::optional<qint64> low;
    // Looks at all items because the order in the buffer is not assumed to follow their times.
    for (const QJsonValue& v : items)
        if (const std::optional<qint64> t = at_ms(v.toObject().value(QLatin1String("at")));
            t && (!low || *t < *low))
            low = t;
    return low;
}

void chat_append_fresh(QJsonArray& buf, const QJsonObject& line, std::optional<qint64>& oldest) {
    buf.append(line);
    if (const std::optional<qint64> t = at_ms(line.value(QLatin1String("at")));
        t && (!oldest || *t < *oldest))
        oldest = t;
    const qint64 edge = text_now().toMSecsSinceEpoch() - qint64(CHAT_HOURS) * 3600 * 1000;
    // The full scan runs only when the bound has passed the edge. A bound older than the lines
    // really held costs one extra scan, after which it is exact again.
    if (oldest && *oldest < edge) {
        buf = chat_fresh(buf);
        oldest = chat_oldest(buf);
        return;
    }
    // Dropping the oldest lines leaves `oldest` a lower bound, which is all the test above needs.
    while (buf.size() > CHAT_KEEP) buf.removeFirst();
}

qint64 chat_id(const QJsonObject& item) {
    return inum(item, "id");
}

bool chat_takes(const QJsonArray& buf, const QJsonObject& line) {
    if (buf.isEmpty()) return true;
    // After id 41, another 41 is refused as a repeat and 42 is taken. A line without an id reads
    // 0, so it is refused once the last id is 0 or more.
    return chat_id(buf.last().toObject()) < chat_id(line);
}

QJsonObject chat_line(const QJsonObject& ev) {
    QJsonObject o;
    for (const char* k : {"id", "ch", "from", "srv", "guild", "text", "at"}) {
        const QJsonValue v = ev.value(QLatin1String(k));
        // A missing key stays missing instead of becoming null. Keys outside the list, such as
        // "tags", are dropped.
        if (!v.isUndefined()) o.insert(QLatin1String(k), v);
    }
    return o;
}

qint64 chat_before(const QJsonArray& items) {
    std::optional<qint64> low;
    for (const QJsonValue& v : items) {
        const QJsonValue id = v.toObject().value(QLatin1String("id"));
        // Items without a numeric id are skipped; read as 0 they would pull the result down. Ids
        // 57, none and 43 give 43.
        if (!id.isDouble()) continue;
        const qint64 n = sat_int(id.toDouble());
        if (!low || n < *low) low = n;
    }
    return low.value_or(0);
}

QJsonArray chat_merge_older(const QJsonArray& buf, const QJsonArray& older) {
    QSet<qint64> held;
    // Lines without an id cannot be told apart, so they count as one: if the buffer holds one, all
    // such older lines are skipped.
    bool held_none = false;
    for (const QJsonValue& v : buf) {
        const QJsonValue id = v.toObject().value(QLatin1String("id"));
        if (id.isDouble())
            held.insert(sat_int(id.toDouble()));
        else
            held_none = true;
    }
    QJsonArray out;
    for (const QJsonValue& v : older) {
        if (!v.isObject()) continue;
        const QJsonValue id = v.toObject().value(QLatin1String("id"));
        if (id.isDouble() ? held.contains(sat_int(id.toDouble())) : held_none) continue;
        out.append(v);
    }
    // The result is not trimmed here and may exceed CHAT_KEEP.
    for (const QJsonValue& v : buf) out.append(v);
    return out;
}

bool chat_more_button(int n, std::optional<bool> more) {
    // An empty buffer shows no button even if the flag is true. Without a flag, 199 lines give
    // false and 200 give true.
    if (n <= 0 || n >= CHAT_KEEP) return false;
    return more ? *more : n >= CHAT_MORE_AT;
}

bool tagged_me(const QJsonObject& item, const QString& main_nick) {
    for (const QJsonValue& t : list(item, "tags")) {
        const QString s = t.toString();
        // The test for an empty tag keeps it from matching a user whose main nickname is empty.
        if (s == QLatin1String("*") || (!s.isEmpty() && s == main_nick)) return true;
    }
    return false;
}

QString chat_cut(const QString& text) {
    // Counts code points, not UTF-16 units, so the cut cannot split a surrogate pair such as an
    // emoji.
    const QList<uint> cps = text.toUcs4();
    if (cps.size() <= CHAT_MAX_LEN) return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(cps.constData()), CHAT_MAX_LEN);
}

QString chat_trim(const QString& text) {
    qsizetype a = 0, b = text.size();
    while (a < b && is_space(text.at(a))) ++a;
    while (b > a && is_space(text.at(b - 1))) --b;
    // For a text of nothing but white space the two ends meet and the result is empty, which
    // send_chat takes as nothing to send.
    return text.mid(a, b - a);
}

// The pieces joined in order give back the whole text. Tag names go through bare() before
// comparing, so me_bare must have the same form.
QList<TagPiece> tag_pieces(const QString& text, const QJsonArray& tags, const QString& me_bare) {
    QSet<QString> names;
    bool all = false;
    for (const QJsonValue& t : tags) {
        const QString s = t.toString();
        if (s == QLatin1String("*"))
            all = true;
        else if (!s.isEmpty())
            names.insert(bare(s));
    }
    QList<TagPiece> out;
    qsizetype at = 0;
    auto it = TAG_WORD.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() > at) out << TagPiece{text.mid(at, m.capturedStart() - at)};
        const QString piece = m.captured(1);
        const QString word = piece.mid(1);
        TagPiece p{piece};
        const bool everyone = word == QStringLiteral("모두") && all;
        // The whole word has to match: with a tag "Kim", "@Kim" is painted but "@Kim," stays
        // plain.
        if (everyone || names.contains(word))
            p.look = (everyone || word == me_bare) ? TagPiece::gold : TagPiece::blue;
        out << p;
        at = m.capturedEnd();
    }
    if (at < text.size()) out << TagPiece{text.mid(at)};
    return out;
}

int tag_lines(const QString& text) {
    int n = 0;
    // A line of 120 code points counts as 120 / 56 + 1 = 3, one of exactly 56 as 2, and a blank
    // one as 1.
    for (const QString& line : text.split(QLatin1Char('\n'))) n += int(line.toUcs4().size()) / 56 + 1;
    return std::max(1, n);
}

RowPlan chat_row_plan(const QJsonObject& item, const RowFacts& f) {
    RowPlan r;
    // A notice returns with no parts and no action; the rest of the plan keeps its defaults.
    if (str(item, "sys") == QLatin1String("notice")) {
        r.notice = true;
        return r;
    }
    const bool has_tags = !list(item, "tags").isEmpty();
    r.mine = f.mine;
    // The user's own line is not highlighted even if its tags include the user, so the two
    // backgrounds below cannot compete.
    r.hit = has_tags && f.tagged_me && !f.mine;
    r.bg = r.hit ? QStringLiteral("#2a2110") : r.mine ? QStringLiteral("#161a2a") : QString();
    if (r.hit) r.parts << RowPart::bar;
    r.parts << RowPart::clock << RowPart::srv;
    if (f.has_medal) r.parts << RowPart::medal;
    if (!str(item, "ally").isEmpty()) r.parts << RowPart::ally;
    if (truthy(item, "dc")) r.parts << RowPart::dc;
    if (truthy(item, "game")) r.parts << RowPart::game;
    r.parts << RowPart::name;
    r.parts << (str(item, "guild").isEmpty() ? RowPart::gap : RowPart::guild);
    r.parts << (has_tags ? RowPart::tags : RowPart::text);
    if (truthy(item, "to_ally") && f.mine) r.parts << RowPart::to_ally;
    const bool fixed = truthy(item, "fixed");
    if (fixed) r.parts << RowPart::fixed;
    // The fixed mark takes the place of the AI mark, so a row does not carry both.
    if (!fixed && truthy(item, "ai") && f.ai_tag) r.parts << RowPart::ai;

    const bool has_id = item.value(QLatin1String("id")).isDouble();
    const bool game = truthy(item, "game");
    // Both actions need a numeric id to name the line. A game line can only be fixed, not deleted,
    // even if it is the user's own.
    if (f.has_fix && game && has_id)
        r.action = RowPlan::fix;
    else if (f.mine && f.has_del && has_id && !game)
        r.action = RowPlan::del;
    const bool discord = truthy(item, "dc");
    // A line with "dc" set opens the name menu only if it also carries a "srv".
    r.name_menu = !f.mine && (!discord || !str(item, "srv").isEmpty());
    return r;
}

QStringList chat_name_rows() {
    return {QStringLiteral("친구 추가"), QStringLiteral("메시지 보내기"), QStringLiteral("쪽지 보내기"),
            QStringLiteral("신고하기"), QStringLiteral("차단하기")};
}

}  // namespace dorzan
