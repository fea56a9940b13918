/*
 * Shows the fight records that wait for a decision and sends back the acceptance or refusal. An
 * arriving list is stored in the app's rank state, and the page is built wholly from that state:
 * cards on the left, the picked claim in detail on the right. Clicking a card only stores its id
 * and shows the page again, so the pick lives in the state and not in widgets. Pictures take a
 * longer path: HTTP fetch, decoding on a pool thread, then a queued call back to the application's
 * thread, which alone touches labels and pixmaps.
 */
#include "fights/claims.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QJsonArray>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

#include "fights/rank_state.h"
#include "hub/app.h"
#include "hub/hooks.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "shell/update.h"
#include "ui/btn.h"
#include "ui/child_window.h"
#include "ui/click.h"
#include "ui/image_ops.h"
#include "ui/json_util.h"
#include "ui/layout.h"
#include "ui/pill.h"
#include "ui/platform_services.h"
#include "ui/round_box.h"
#include "ui/scroller.h"
#include "ui/texts.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {

// These are the keys of a claim's "shots" object, in the left-to-right order of the detail view.
// shot_cell also builds object names from them and picks the caption by them.
const char* const KINDS[] = {"start", "near", "end"};

// Two threads of the hub decode every page's pictures; a thread per picture would pile up on quick
// rebuilds. The pool goes with the hub, after its running decodes.
QThreadPool& thumb_pool(App& app) {
    // The pool is looked up by its object name among the app's direct children, so the first call
    // makes it and later calls find the same one.
    auto* pool = app.findChild<QThreadPool*>(QStringLiteral("claim_thumbs"), Qt::FindDirectChildrenOnly);
    if (!pool) {
        pool = new QThreadPool(&app);
        pool->setObjectName(QStringLiteral("claim_thumbs"));
        pool->setMaxThreadCount(2);
        pool->setExpiryTimeout(5000);
    }
    return *pool;
}

// Both outcomes end here, a null image meaning failure. It must run on the GUI thread, because it
// makes a QPixmap and changes a label. A failure is logged even when the label is already gone.
void thumb_apply(const QPointer<App>& ap, const QPointer<QLabel>& lp, const QString& name, const QImage& img,
                 const QString& error) {
    if (img.isNull()) diag("확인 그림을 받지 못했습니다 : " + error);
    if (!ap || !lp) return;
    if (img.isNull()) {
        lp->setText("받지 못함");
        return;
    }
    const QPixmap pm = QPixmap::fromImage(img);
    ap->rank_state().fight_thumbs.insert(name, pm);
    lp->setText({});
    lp->setPixmap(pm);
    // The label was sized for its placeholder text, so it has to take the picture's own size now.
    lp->setFixedSize(pm.size());
}

QWidget* claim_card(App& app, QWidget* parent, const QJsonObject& c, bool picked) {
    auto* box =
        new RoundBox(parent, picked ? T("#1a2033") : T("#12151f"), picked ? T("#3c4a70") : LINE, 10, 4, true);
    box->setObjectName(picked ? "claim_picked" : "claim");
    box->box()->setSpacing(1);
    box->box()->addWidget(left_label(box->inner(), show_nick(str(c, "nick")), SILVER, 9));
    box->box()->addWidget(
        left_label(box->inner(), str(c, "boss") + " · " + fmt_secs(c.value("secs")), DIM, 8));
    // The handler holds the id and not the card's position, so it still names the same claim if
    // the stored list changes before the click.
    on_click(box, [ap = QPointer<App>(&app), id = claim_id(c)] {
        if (ap) rank_wait_select(*ap, id);
    });
    return box;
}

QWidget* shot_cell(App& app, QWidget* parent, const QJsonObject& claim, const char* kind) {
    auto* cell = new QWidget(parent);
    QVBoxLayout* l = vcol(cell, 0, 0, 0, 0, 4);
    QLabel* pic = label(cell, "불러오는 중…", FAINT, 9, false, T("#1a1d2a"));
    pic->setObjectName(QStringLiteral("shot_") + kind);
    pic->setAlignment(Qt::AlignCenter);
    const QFontMetrics fm(pic->font());
    // Until the picture arrives the label keeps room for 30 digits across and 9 lines down.
    pic->setFixedSize(fm.horizontalAdvance(QLatin1Char('0')) * 30 + 4, fm.lineSpacing() * 9);
    pic->setCursor(Qt::PointingHandCursor);
    l->addWidget(pic, 0, Qt::AlignHCenter);
    const QString name = str(claim.value("shots").toObject(), kind);
    if (name.isEmpty()) {
        pic->setText("그림 없음");
    } else {
        fight_thumb(app, pic, name);
        // The click opens the shot by name and does not depend on the thumbnail, so it works while
        // that is still loading or after it failed.
        on_click(pic, [ap = QPointer<App>(&app), name] {
            if (ap) guild_shot_open(*ap, QJsonObject{{"shot", name}});
        });
    }
    QString caption = QStringLiteral("시작 · 100%");
    if (qstrcmp(kind, "near") == 0) caption = QStringLiteral("5% 아래");
    if (qstrcmp(kind, "end") == 0) caption = "끝 · " + fmt_secs(claim.value("secs"));
    QLabel* cap = label(cell, caption, FAINT, 8);
    cap->setAlignment(Qt::AlignHCenter);
    l->addWidget(cap);
    l->addStretch(1);
    return cell;
}

QString facts_of(const QJsonObject& c) {
    QString t = "시간 " + fmt_secs(c.value("secs"));
    // "near" is taken off the whole time to give the length of the last stretch: secs 95.5 and
    // near 90.25 show 5.25. A value that is not a JSON number leaves its part out.
    if (c.value("near").isDouble())
        t += " · 5%→0% " + QString::number(num(c, "secs") - num(c, "near"), 'f', 2) + "초";
    if (c.value("prev").isDouble()) t += " · 이 사람의 이전 인정 최고 " + fmt_secs(c.value("prev"));
    return t + " · 그림을 누르면 크게 봅니다";
}

QWidget* claim_detail(App& app, QWidget* parent, const QJsonObject& c) {
    auto* f = new QWidget(parent);
    QVBoxLayout* col = vcol(f, 0, 0, 0, 0, 8);
    col->addWidget(left_label(f,
                              show_nick(str(c, "nick")) + " · " + str(c, "boss") + " · " + str(c, "font") +
                                  " · " + when_text(c.value("at")) + " 시작",
                              DIM, 9));
    auto* shots = new QWidget(f);
    QHBoxLayout* sl = hrow(shots, 0, 0, 0, 0, 8);
    for (const char* kind : KINDS) sl->addWidget(shot_cell(app, shots, c, kind), 1);
    col->addWidget(shots);
    QLabel* facts = left_label(f, facts_of(c), SILVER, 9);
    facts->setObjectName("claim_facts");
    col->addWidget(facts);
    col->addSpacing(4);
    col->addWidget(left_label(f, "파티원 (고칠 수 있습니다 · 쉼표로 나눔)", DIM, 8));
    HintEntry* party = hint_entry(f, "닉네임, 닉네임", {}, 48);
    party->setObjectName("claim_party");
    QStringList names;
    for (const QJsonValue& v : list(c, "mates")) names << bare(v.toString());
    party->set_value(names.join(", "));
    col->addWidget(party, 0, Qt::AlignLeft);
    auto* foot = new QWidget(f);
    QHBoxLayout* fl = hrow(foot, 0, 4, 0, 0, 6);
    fl->addWidget(left_label(foot, "인원은 파티원 수로 정해집니다", FAINT, 8));
    fl->addWidget(srv_tag(foot, str(c, "nick")));
    fl->addStretch(1);
    QPointer<App> ap(&app);
    QPointer<HintEntry> pe(party);
    // Makes the handler for either button. The claim is held by value, so the decision concerns
    // the one shown here, while the party text is read at the click and so includes edits. If the
    // entry is gone the text is empty, which rank_decide turns down when accepting.
    auto decide = [ap, pe, c](bool ok) {
        return [ap, pe, c, ok] {
            if (ap) rank_decide(*ap, c, ok, pe ? pe->value() : QString());
        };
    };
    Btn* no = new Btn(foot, "거절", decide(false), false, 9, 0, 28, {}, RED);
    no->setObjectName("claim_refuse");
    fl->addWidget(no);
    Btn* yes = new Btn(foot, "인정", decide(true), true);
    yes->setObjectName("claim_accept");
    fl->addWidget(yes);
    col->addWidget(foot);
    col->addStretch(1);
    return f;
}

}  // namespace

// Gives an id as text for comparing picks, whether it came as a number or a string. 42.0 becomes
// "42" and 2.5 becomes "2.5"; a missing or null id gives an empty string.
QString claim_id(const QJsonObject& claim) {
    const QJsonValue v = claim.value("id");
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Below 9e15 a double still holds every whole number exactly, so the cast to qint64 loses
        // nothing.
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 9e15) return QString::number(qint64(d));
        // Seventeen significant digits keep two different doubles from giving the same text.
        return QString::number(d, 'g', 17);
    }
    return v.toString();
}

void build_rank_wait(App& app, QWidget* page) {
    QVBoxLayout* col = vcol(page, 24, 16, 24, 12, 10);
    auto* head = new QWidget(page);
    QHBoxLayout* hl = hrow(head, 0, 0, 0, 0, 10);
    hl->addWidget(label(head, "기록 검증", SILVER, 13, true));
    col->addWidget(head);
    // No stored list means it has not arrived yet, which is shown differently from a list that
    // arrived empty.
    if (!app.rank_state().rank_wait_data) {
        hl->addStretch(1);
        col->addWidget(left_label(page, "불러오는 중…", FAINT, 9));
        col->addStretch(1);
        return;
    }
    QList<QJsonObject> claims;
    // Entries that are not objects are dropped before counting, so the number in the tag matches
    // the cards.
    for (const QJsonValue& v : list(*app.rank_state().rank_wait_data, "list"))
        if (v.isObject()) claims << v.toObject();
    const QString n = "대기 " + QString::number(claims.size());
    Pill* tag =
        claims.isEmpty() ? tag_label(head, n, DIM, T("#1c2030")) : tag_label(head, n, RED, T("#3a2028"));
    tag->setObjectName("claim_count");
    hl->addWidget(tag);
    hl->addStretch(1);
    if (claims.isEmpty()) {
        col->addWidget(left_label(page, "기다리는 순위 등록이 없습니다", FAINT, 9));
        col->addStretch(1);
        return;
    }
    // The first claim is the fallback when nothing was picked or the remembered id has left the
    // list.
    qsizetype picked = 0;
    if (app.rank_state().rank_wait_pick)
        for (qsizetype i = 0; i < claims.size(); ++i)
            if (claim_id(claims[i]) == *app.rank_state().rank_wait_pick) picked = i;
    // Writing the id back makes the pick follow its claim, not its row, when the next list has
    // another order.
    app.rank_state().rank_wait_pick = claim_id(claims[picked]);

    auto* body = new QWidget(page);
    QHBoxLayout* bl = hrow(body, 0, 0, 0, 0, 14);
    auto* sc = new Scroller(body);
    sc->setFixedWidth(190);
    sc->box()->setSpacing(3);
    for (qsizetype i = 0; i < claims.size(); ++i)
        sc->box()->addWidget(claim_card(app, sc->inner(), claims[i], i == picked));
    sc->box()->addStretch(1);
    bl->addWidget(sc);
    bl->addWidget(claim_detail(app, body, claims[picked]), 1);
    col->addWidget(body, 1);
}

void rank_wait_select(App& app, const QString& id) {
    app.rank_state().rank_wait_pick = id;
    app.show_page("rank_wait", true);
}

// Splits at commas and middle dots, trims each part and drops blank ones: "a, ,b·c" gives a, b, c.
// Spaces inside a name stay.
QStringList party_parts(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("·"), QStringLiteral(","));
    QStringList out;
    for (const QString& part : t.split(',')) {
        const QString p = part.trimmed();
        if (!p.isEmpty()) out << p;
    }
    return out;
}

// Each typed name goes through full_nick together with the submitter's, keeping the typed order.
// The results are what rank_decide checks and sends.
QStringList claim_party(const QString& text, const QString& submitter) {
    QStringList out;
    for (const QString& p : party_parts(text)) out << full_nick(p, submitter);
    return out;
}

// Accepting sends at once if the party passes the checks; refusing first asks for a reason. The id
// goes out as the JSON value it came as, not as claim_id's text, so its type is kept.
void rank_decide(App& app, const QJsonObject& claim, bool ok, const QString& party) {
    const QJsonValue id = claim.value("id");
    if (ok) {
        const QString by = str(claim, "nick");
        const QStringList names = claim_party(party, by);
        if (names.isEmpty() || names.size() > 4) return app.notice("파티원은 1~4명이어야 합니다.", false);
        // One name whose world differs from the submitter's stops the whole acceptance, and
        // nothing is sent.
        for (const QString& n : names)
            if (world_of(n) != world_of(by))
                return app.notice("파티원은 올린 사람과 같은 서버여야 합니다.", false);
        app.send(
            {{"do", "rank_decide"}, {"id", id}, {"ok", true}, {"mates", QJsonArray::fromStringList(names)}});
        return;
    }
    auto* ask = new AskName(
        &app.kit(), "순위 인정 거절", "거절하는 까닭 (올린 사람에게 보입니다)",
        [ap = QPointer<App>(&app), id](const QString& why) {
            // A reason of spaces only counts as none, and then no refusal is sent.
            const QString reason = why.trimmed();
            if (!ap || reason.isEmpty()) return;
            ap->send({{"do", "rank_decide"}, {"id", id}, {"ok", false}, {"reason", reason}});
        },
        {}, 60, "거절");
    ask->setObjectName("claim_reason");
}

// Runs on a pool thread, so it works with QImage and leaves QPixmap to thumb_apply. On failure it
// returns a null image and puts the cause in error, if given.
QImage thumb_decode(const QByteArray& bytes, QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return QImage();
    };
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf);
    const QSize size = reader.size();
    // The size is asked for before the pixels are read, so a picture over the limit is turned down
    // without being decoded. Widening to qint64 first matters: 40000 × 40000 × 4 is 6.4 billion,
    // more than an int holds.
    if (size.isValid() && qint64(size.width()) * size.height() * 4 > CLAIM_THUMB_PIXEL_BYTES)
        return fail(QStringLiteral("picture too large (%1 x %2)").arg(size.width()).arg(size.height()));
    QImage img = reader.read();
    if (img.isNull()) return fail(reader.errorString());
    img = img.convertToFormat(QImage::Format_RGB888);
    const QSize fit = fit_within(img.size(), QSize(CLAIM_THUMB_W, CLAIM_THUMB_H));
    // An empty fit is skipped, and the picture then keeps its own size.
    if (fit != img.size() && !fit.isEmpty()) img = resize_aa(img, fit);
    return img;
}

// Returns before the picture is there; the label is filled in later, or told of the failure, by
// thumb_apply. Both pointers are guarded because the page may be rebuilt meanwhile.
void fight_thumb(App& app, QLabel* lb, const QString& name) {
    const QString url = guild_shot_url(app.options().link.url.toString(), name);
    if (url.isEmpty()) {
        diag("확인 그림 이름이 올바르지 않습니다 : " + name.left(80));
        lb->setText("그림 없음");
        return;
    }
    QPointer<App> ap(&app);
    QPointer<QLabel> lp(lb);
    http_get(&app, QUrl(url), CLAIM_THUMB_TIMEOUT_MS, CLAIM_THUMB_MAX_BYTES,
             [ap, lp, name](const QByteArray& body, const QString& error) {
                 if (!error.isEmpty()) return thumb_apply(ap, lp, name, {}, error);
                 // A label gone before the decode starts needs no decode.
                 if (!lp || !ap) return;
                 thumb_pool(*ap).start([ap, lp, name, body] {
                     QString why;
                     QImage img = thumb_decode(body, &why);
                     // Posting to the application object brings the result back to its thread. The
                     // pool thread itself only carries the guarded pointers along.
                     QMetaObject::invokeMethod(
                         QCoreApplication::instance(),
                         [ap, lp, name, img = std::move(img), why] { thumb_apply(ap, lp, name, img, why); },
                         Qt::QueuedConnection);
                 });
             });
}

void got_rank_wait(App& app, const QJsonObject& ev) {
    // The list is stored even when another page is showing, so the next build of this page has it.
    app.rank_state().rank_wait_data = ev;
    if (shown_page(app) == "rank_wait") app.show_page("rank_wait", true);
}

// The count goes to the menu if the main view exists. Otherwise it waits in rank_wait_n, which is
// cleared once a count reaches the menu directly, so no older number is left behind.
void got_rank_wait_count(App& app, const QJsonObject& ev) {
    const int n = inum<int>(ev, "n");
    if (MainView* mv = main_view(app)) {
        mv->set_menu(QStringLiteral("rank_wait"), std::nullopt, std::nullopt, n);
        app.rank_state().rank_wait_n.reset();
    } else {
        app.rank_state().rank_wait_n = n;
    }
}

}  // namespace dorzan
