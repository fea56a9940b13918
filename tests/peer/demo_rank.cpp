// The rankings' demo: a list for every boss and party size (the demo character on page 3 of the
// default one, one list past a hundred rows, one empty), last season's podium with words, the
// season crowns of the demo friends and one season notice after the greeting.
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QTimeZone>
#include <QTimer>
#include <algorithm>

#include "demo.h"

using namespace dorzan::peer;

namespace {

// Builds rank lists and crowns afresh for each request from fixed formulas and the current time,
// while last season's podium is the one thing kept between requests. prev_of fills a podium the
// first time a boss and size are asked for, rank_word changes a word in it, and rank_list sends it
// along with the rows. A timer started at the greeting sends the season notice. Special cases
// below pick bosses by their index in this array, so its order matters.
const char* const RANK_BOSSES[] = {"브리 레흐 3관", "브리 레흐 4관", "탈라 가흐", "크롬 바스 심연"};

// Shifts the clock by nine hours but leaves the value marked as UTC, so its date and month read as
// Korean time: 16:00 UTC on 30 November reads as 01:00 on 1 December. Use it for calendar fields
// only; its epoch seconds would be nine hours ahead.
QDateTime kst_now() {
    return QDateTime::currentDateTimeUtc().addSecs(9 * 3600);
}
QString month_of(const QDateTime& d) {
    return d.toString("yyyy-MM");
}

// Lives as long as the process and is shared by the connections, so a word left by one shows in
// the lists sent to others.
struct Podium {
    QHash<QString, QJsonArray> prev;  // "boss|size" -> the three places
};
Podium& podium() {
    static Podium p;
    return p;
}

QString key(const QString& boss, int size) {
    return boss + "|" + QString::number(size);
}

// Numbers run from seed * 4, and sizes stop at 4, so different seeds do not share a name: seed 1
// gives 4 to 7, seed 3 gives 12 to 15.
QJsonArray party(const QString& code, int size, int seed) {
    QJsonArray out;
    for (int k = 0; k < size; ++k) out.append(code + "용사" + QString::number(seed * 4 + k));
    return out;
}

// Creates the podium only if the key is absent, which keeps words saved earlier. The result is a
// copy: a caller that changes it must insert it back, as rank_word does.
QJsonArray prev_of(const QString& boss, int size) {
    const QString k = key(boss, size);
    if (!podium().prev.contains(k)) {
        QJsonArray places;
        // Place 2 is the demo character's party, so its word can be left from the page.
        QJsonArray mine{QString("LT하늘")};
        // For size 3 the party becomes LT하늘, LT바람, LT동료2.
        for (int i = 1; i < size; ++i)
            mine.append(i == 1 ? QString("LT바람") : "LT동료" + QString::number(i));
        // The word's author must be in the party: seed 1 starts at 1 * 4, so WF용사4 is its first
        // member at any size.
        places.append(QJsonObject{{"mates", party("WF", size, 1)},
                                  {"secs", 181.25},
                                  {"word", "다음 시즌에도 1등 합니다!"},
                                  {"word_by", "WF용사4"}});
        places.append(
            QJsonObject{{"mates", mine}, {"secs", 196.5}, {"word", "고마워요 다들"}, {"word_by", "LT하늘"}});
        places.append(
            QJsonObject{{"mates", party("MD", size, 3)}, {"secs", 210.0}, {"word", ""}, {"word_by", ""}});
        podium().prev.insert(k, places);
    }
    return podium().prev.value(k);
}

QJsonObject rank_list(const QString& boss, int size) {
    const QDateTime now = kst_now();
    // Whole days left after today: on 28 November the first of next month is 3 days away, which
    // gives 2, and the last day of a month gives 0.
    const int days_left = now.date().daysTo(QDate(now.date().year(), now.date().month(), 1).addMonths(1)) - 1;
    // 23 rows unless a case below applies. Size 2 gets 8 for any boss; the other two cases need
    // both a certain boss and a certain size.
    int n = 23;
    if (boss == RANK_BOSSES[1] && size == 4) n = 101;
    if (boss == RANK_BOSSES[2] && size == 1) n = 0;
    if (size == 2) n = 8;
    QJsonArray rows;
    const char* codes[] = {"LT", "WF", "MD", "HP"};
    for (int i = 0; i < n; ++i) {
        // Seeds from 10 up give numbers from 40 up, clear of the podium parties, which end at 15.
        QJsonArray mates = party(codes[i % 4], size, i + 10);
        // The 13th row is the demo character's party, so lists of 8 or 0 rows do not contain it.
        if (i == 12) {
            mates = {QString("LT하늘")};
            for (int k = 1; k < size; ++k)
                mates.append(k == 1 ? QString("LT바람") : "LT동료" + QString::number(k));
        }
        // Times grow with i, so the rows are already in rank order: row 12 at size 4 has 150 +
        // 40.44 + 4 = 194.44 seconds. The "at" value uses the real epoch clock, not kst_now, and
        // goes back 40000 seconds per row.
        QJsonObject r{{"mates", mates},
                      {"secs", 150.0 + i * 3.37 + size},
                      {"at", QDateTime::currentSecsSinceEpoch() - qint64(i) * 40000}};
        // Every fifth row, i = 4, 9 and so on, has no id, so the page also meets rows without one.
        if (i % 5 != 4) r["id"] = 5000 + i;
        rows.append(r);
    }
    QJsonObject out{{"ev", "rank_list"},
                    {"month", month_of(now)},
                    {"days_left", days_left},
                    {"boss", boss},
                    {"size", size},
                    {"rows", rows},
                    {"prev_month", month_of(now.addMonths(-1))}};
    // One list with two places only, one without a podium.
    QJsonArray prev = prev_of(boss, size);
    // prev is a copy, so the cuts here and below shape this answer alone and the stored podium
    // keeps its three places.
    if (size == 3) prev.removeLast();
    if (size == 1 && boss == RANK_BOSSES[3]) prev = {};
    out["prev"] = prev;
    return out;
}

QJsonObject crowns() {
    const QString last = month_of(kst_now().addMonths(-1));
    // Thirteen months back is the same month as the last season, one year earlier: in December
    // 2026, last is 2026-11 and before is 2025-11.
    const QString before = month_of(kst_now().addMonths(-13));
    // Without a style argument the key is left out, which gives the page crowns with and without a
    // style.
    auto c = [](int rank, int size, const char* boss, const QString& month, const char* style = nullptr) {
        QJsonObject o{{"rank", rank}, {"size", size}, {"boss", boss}, {"month", month}};
        if (style) o["style"] = style;
        return o;
    };
    QJsonObject map;
    // The second-place crowns of LT하늘 and LT바람 agree with place 2 of the podium that prev_of
    // builds.
    map["LT하늘"] = QJsonArray{c(2, 4, RANK_BOSSES[0], last, "flag"), c(3, 2, RANK_BOSSES[1], before, "old")};
    map["LT바람"] = QJsonArray{c(2, 4, RANK_BOSSES[0], last)};
    map["WF달빛"] = QJsonArray{c(1, 3, RANK_BOSSES[2], before, "old")};
    map["MD새벽"] = QJsonArray{c(3, 4, RANK_BOSSES[3], last, "flag")};
    // A fresh solo first place: the name glows.
    QJsonObject solo = c(1, 1, RANK_BOSSES[0], last, "flag");
    solo["fresh"] = true;
    map["WF용사4"] = QJsonArray{solo, c(1, 4, RANK_BOSSES[0], last, "flag")};
    // Together with WF용사4 above, these are the four members of the first-place party, party("WF",
    // 4, 1).
    for (int i = 5; i < 8; ++i)
        map["WF용사" + QString::number(i)] = QJsonArray{c(1, 4, RANK_BOSSES[0], last)};
    return map;
}

}  // namespace

DORZAN_DEMO_FILE(rank) {
    demo_on("rank_list", [](Conn& c, const Frame& f, DemoCtx&) {
        QString boss = f.obj.value("boss").toString();
        if (boss.isEmpty()) boss = RANK_BOSSES[0];
        // A missing or non-numeric size becomes 4; others are pulled into range, 0 to 1 and 9 to
        // 4. The parties and special cases count on sizes 1 to 4.
        const int size = std::clamp(f.obj.value("size").toInt(4), 1, 4);
        c.send(rank_list(boss, size));
    });
    demo_on("rank_word", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        const QString boss = f.obj.value("boss").toString();
        const int size = f.obj.value("size").toInt(), place = f.obj.value("place").toInt();
        QJsonArray prev = prev_of(boss, size);
        // The range is tested first so that prev[place - 1] is not read outside the array. The
        // author must be in that place's party under ctx.main, not ctx.nick: LT하늘 may write for
        // place 2 and is refused for 1 and 3.
        if (place < 1 || place > prev.size() ||
            !prev[place - 1].toObject().value("mates").toArray().contains(QJsonValue(ctx.main)))
            return c.send({{"ev", "done"}, {"what", "rank_word"}, {"ok", false}, {"why", "not_member"}});
        QJsonObject p = prev[place - 1].toObject();
        // Trimmed before cutting, so leading spaces do not use up the 40 UTF-16 units. An empty
        // word is accepted: it removes the old one and its author's name.
        const QString word = f.obj.value("word").toString().trimmed().left(40);
        p["word"] = word;
        p["word_by"] = word.isEmpty() ? QString() : ctx.main;
        prev.replace(place - 1, p);
        // Without this insert the new word would be lost with the local copy, and the list sent
        // below would still show the old one.
        podium().prev.insert(key(boss, size), prev);
        c.send({{"ev", "done"}, {"what", "rank_word"}, {"ok", true}});
        c.send(rank_list(boss, size));
    });
    demo_on("crowns", [](Conn& c, const Frame&, DemoCtx&) { c.send({{"ev", "crowns"}, {"map", crowns()}}); });
    demo_on_hello([](Conn& c, const Frame&, DemoCtx&) {
        // Without a socket there is no context object to bind the timer to, so no notice is
        // planned.
        if (!c.socket()) return;
        // The socket is the timer's context: a connection closed meanwhile gets nothing.
        QTimer::singleShot(4000, c.socket(), [&c] {
            // The socket object can outlive its connection, so being open is checked again when
            // the four seconds are up. The lambda holds c by reference and relies on it living as
            // long as the socket.
            if (!c.open()) return;
            c.send({{"ev", "season_notice"},
                    {"title", "시즌 마감 사흘 전"},
                    {"body", "이번 달 기록은 말일 자정까지 올려 주세요"}});
        });
    });
}
