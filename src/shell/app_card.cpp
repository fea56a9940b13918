/*
 * Draws the phone-app card from the hub's AppLinkState and keeps that state current. The handlers
 * got_app_info and got_app_code store what the service sends and redraw the home page if it is
 * showing. app_card then builds the widgets, stores the countdown label and calls app_tick, which
 * rewrites that label once a second until the code runs out. The buttons change nothing
 * themselves: the pairing buttons send a request, and the card changes when the answering event
 * arrives. The first record is requested by the greet step set up in register_app_link, and no
 * card is drawn before it arrives.
 */
#include "shell/app_card.h"

#include <QBoxLayout>
#include <QBuffer>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "hub/app.h"
#include "hub/features.h"
#include "shell/app_link_state.h"
#include "shell/presence.h"
#include "shell/shell_state.h"
#include "shell/update.h"
#include "ui/btn.h"
#include "ui/json_util.h"
#include "ui/layout.h"
#include "ui/platform_services.h"
#include "ui/texts.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace dorzan {

AppCardKind app_card_kind(const AppLinkState& s, double now) {
    if (!s.app_link) return AppCardKind::none;
    if (truthy(*s.app_link, "linked")) return AppCardKind::linked;
    if (s.app_code && s.app_code->until > now) return AppCardKind::code;
    return AppCardKind::invite;
}

// Only the seconds are padded: 65 gives 1:05. Minutes do not roll over into hours, so 3600 gives
// 60:00.
QString app_left_text(qint64 left) {
    return QStringLiteral("%1:%2 남음").arg(left / 60).arg(left % 60, 2, 10, QLatin1Char('0'));
}

namespace {

// `left` of the event app_code: 300 s when missing or 0.
double num_left(const QJsonObject& ev) {
    const double left = num(ev, "left");
    return left == 0 ? APP_CODE_LIFE_S : left;
}

// The 36 x 36 mark at the card's left.
class AppMark : public QWidget {
  public:
    AppMark(QWidget* parent, bool linked) : QWidget(parent), linked_(linked) {
        setFixedSize(36, 36);
        set_bg(this, bg_of(parent));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        round_rect(p, 1, 1, 35, 35, 8, T(linked_ ? "#15303a" : "#1c2a3a"));
        const QColor ink(linked_ ? MOBILE : T("#96beff"));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink, 1.8));
        p.drawPath(round_rect_path(12, 7, 24, 29, 3));
        p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(16, 25), QPointF(20, 25));
        // The tick's points lie inside the phone outline drawn above, which spans 12 to 24 across
        // and 7 to 29 down.
        if (linked_) {
            p.setPen(QPen(QColor(GREEN), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF tick[] = {{14.5, 17}, {17.5, 20}, {22, 14}};
            p.drawPolyline(tick, 3);
        }
    }

  private:
    bool linked_;
};

// One character of the pairing code on a 30 x 40 tile.
class CodeTile : public QWidget {
  public:
    CodeTile(QWidget* parent, const QString& ch) : QWidget(parent), ch_(ch) {
        setFixedSize(30, 40);
        set_bg(this, bg_of(parent));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        round_rect(p, 1, 1, 29, 39, 7, T("#16192a"), T("#3c4260"));
        p.setFont(FONT(15, true));
        p.setPen(QColor(theme_light() ? SILVER : QStringLiteral("#ffffff")));
        const QFontMetricsF fm(p.font());
        const double w = fm.horizontalAdvance(ch_);
        // drawText takes the baseline, not the top, so half the difference of ascent and descent
        // is added to the tile's middle. With ascent 16 and descent 4 the baseline is 26, and the
        // text spans 10 to 30 around the centre, 20.
        p.drawText(QPointF(15 - w / 2, 20 + (fm.ascent() - fm.descent()) / 2), ch_);
    }

  private:
    QString ch_;
};

QLabel* text_line(QWidget* parent, const QString& text, const QString& fg, int size, bool bold,
                  const QString& bg) {
    QLabel* l = label(parent, text, fg, size, bold, bg);
    l->setWordWrap(true);
    return l;
}

}  // namespace

// Adds a new card on each call and removes none, so the caller must start from an emptied parent.
// The returned label belongs to the card; its text is still empty, and the caller has to fill it
// and keep it counting.
QLabel* app_card_draw(QWidget* parent, const QString& bg, const AppLinkState& s, double now,
                      AppCardActions act) {
    const AppCardKind kind = app_card_kind(s, now);
    if (kind == AppCardKind::none) return nullptr;
    auto* box = qobject_cast<QBoxLayout*>(parent->layout());
    if (!box) {
        box = new QVBoxLayout(parent);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
    }
    // The card sits 4 px from the left, 12 px from the right, with 8 px below it; a parent layout
    // that already keeps its cards off the sides (the home page's) counts towards that.
    const QMargins outer = box->contentsMargins();
    auto* wrap = new QWidget(parent);
    auto* wrap_box = new QVBoxLayout(wrap);
    // The parent's own margins are subtracted: with 0 and 0 the wrap adds 4 and 12, with 10 and 8
    // it adds 0 and 4. The max keeps a wide parent margin from giving a negative one here.
    wrap_box->setContentsMargins(std::max(0, 4 - outer.left()), 0, std::max(0, 12 - outer.right()), 8);
    auto* card = new QFrame(wrap);
    card->setObjectName(QStringLiteral("app_card"));
    // The rule is tied to the object name because QLabel is itself a QFrame: a bare QFrame rule
    // would also draw a border around the labels inside the card.
    card->setStyleSheet(
        QStringLiteral("QFrame#app_card { background: %1; border: 1px solid %2; }").arg(bg, LINE));
    wrap_box->addWidget(card);
    box->addWidget(wrap);

    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(0);
    auto* mark = new AppMark(card, kind == AppCardKind::linked);
    set_bg(mark, bg);
    row->addWidget(mark, 0, Qt::AlignTop);
    row->addSpacing(10);
    auto* col = new QVBoxLayout;
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    row->addLayout(col, 1);

    QLabel* left_lbl = nullptr;
    QWidget* right = nullptr;
    // app_link holds a record here, since an empty one gives the kind none and has returned above.
    const QJsonObject rec = *s.app_link;
    if (kind == AppCardKind::linked) {
        col->addWidget(label(card, QStringLiteral("앱 연동됨"), {}, 10, true, bg));
        QString device = str(rec, "device");
        if (device.isEmpty()) device = QStringLiteral("휴대폰");
        col->addWidget(
            text_line(card, device + QStringLiteral(" · 마지막 접속 ") + ago_text(rec.value("last"), now),
                      DIM, 8, false, bg));
        col->addSpacing(4);
        col->addWidget(text_line(card,
                                 QStringLiteral("휴대폰을 바꾸려면 연동을 끊고 새 인증번호로 연동하세요"),
                                 FAINT, 8, false, bg));
        right = new Btn(card, QStringLiteral("연동 끊기"), act.unlink, false, 9, 0, 24, bg, RED);
    } else if (kind == AppCardKind::code) {
        col->addWidget(label(card, QStringLiteral("앱 연동 · 인증번호"), {}, 10, true, bg));
        col->addSpacing(8);
        QHBoxLayout* tiles = inner_row(col);
        // Splitting by code point rather than by QChar keeps a character made of a surrogate pair
        // whole on one tile.
        const QList<uint> points = s.app_code->code.toUcs4();
        for (int i = 0; i < points.size(); ++i) {
            if (i) tiles->addSpacing(5);
            const char32_t cp = points[i];
            tiles->addWidget(new CodeTile(card, QString::fromUcs4(&cp, 1)));
        }
        tiles->addStretch(1);
        col->addSpacing(6);
        QHBoxLayout* line = inner_row(col);
        line->addWidget(label(card, QStringLiteral("휴대폰 앱에 이 번호를 넣으세요 · "), DIM, 8, false, bg));
        // Left empty here: app_tick writes the time as soon as app_card has stored the label.
        left_lbl = label(card, {}, GOLD, 8, false, bg);
        line->addWidget(left_lbl);
        line->addStretch(1);
        right = new Btn(card, QStringLiteral("새 번호"), act.code_get, false, 9, 0, 24, bg);
    } else {
        const QJsonObject rel = obj(rec, "rel");
        const bool store = truthy(rel, "store_live");
        col->addSpacing(0);
        QHBoxLayout* head = inner_row(col);
        head->addWidget(label(card, QStringLiteral("휴대폰 앱 연동"), {}, 10, true, bg));
        head->addSpacing(8);
        head->addWidget(
            store ? label(card, QStringLiteral(" 정식 출시 "), GREEN, 8, false, T("#16302a"))
                  : label(card, QStringLiteral(" 안드로이드 테스트 버전 "), GOLD, 8, false, T("#2e2818")),
            0, Qt::AlignVCenter);
        head->addStretch(1);
        // There are three invitations: the store release, the test version with an address, and a
        // notice that the test version is being prepared. A live store with an empty address keeps
        // the store wording but gets no download button.
        const QString url = str(rel, store ? "store_url" : "test_url");
        QString first, second;
        if (store) {
            first = QStringLiteral("플레이스토어에서 도르잔을 받고, [인증번호 받기] 로 이 계정을 연결하세요");
            second = QStringLiteral("테스트 버전을 쓰시던 분은 정식 앱을 설치한 뒤 테스트 앱을 지워 주세요");
        } else if (!url.isEmpty()) {
            first = QStringLiteral(
                "QR 을 휴대폰 카메라로 찍거나 [테스트 버전 받기] 를 눌러 설치하고, [인증번호 받기] 로 "
                "연결하세요");
            second = QStringLiteral(
                "설치할 때 '출처를 알 수 없는 앱 설치 허용' 을 한 번 켜야 합니다 · 정식 출시되면 "
                "플레이스토어로 바뀝니다");
        } else {
            first = QStringLiteral("휴대폰 앱 테스트 버전을 준비하고 있습니다 · 곧 여기서 받을 수 있어요");
            second = QStringLiteral("앱이 있으면 [인증번호 받기] 로 이 계정을 연결할 수 있습니다");
        }
        col->addSpacing(4);
        col->addWidget(text_line(card, first, DIM, 8, false, bg));
        col->addSpacing(2);
        col->addWidget(text_line(card, second, FAINT, 8, false, bg));
        col->addSpacing(10);
        QHBoxLayout* buttons = inner_row(col);
        if (!url.isEmpty()) {
            QString ver = str(rel, "test_ver");
            if (ver.isEmpty()) ver = QStringLiteral("최신");
            const QString text = store ? QStringLiteral("플레이스토어에서 받기")
                                       : QStringLiteral("테스트 버전 받기 (") + ver + QStringLiteral(")");
            // The handler and the address are captured by value because a click comes long after
            // this function's locals are gone.
            auto open = act.open_link;
            buttons->addWidget(new Btn(
                card, text,
                [open, url] {
                    if (open) open(url);
                },
                true, 9, 0, 26, bg));
            buttons->addSpacing(8);
        }
        buttons->addWidget(new Btn(card, QStringLiteral("인증번호 받기"), act.code_get, false, 9, 0, 26, bg));
        buttons->addStretch(1);
        // The QR picture goes with the test version only. Until it has arrived, `right` stays null
        // and the text column takes the full width; app_qr_fetch redraws the page once the picture
        // is there.
        if (!store && !s.app_qr_ph.isNull()) {
            QLabel* qr = label(card, {}, {}, 8, false, bg);
            qr->setPixmap(QPixmap::fromImage(s.app_qr_ph));
            qr->setObjectName(QStringLiteral("app_qr"));
            right = qr;
        }
    }
    if (right) {
        row->addSpacing(10);
        row->addWidget(right, 0, Qt::AlignTop);
    }
    return left_lbl;
}

namespace {

// Epoch seconds with a fraction. The deadline in got_app_code and the remaining time in app_tick
// both come from this clock, so they can be subtracted from each other.
double now_s() {
    return static_cast<double>(text_now().toMSecsSinceEpoch()) / 1000.0;
}

// When another page is showing, nothing is drawn; the stored state is picked up the next time the
// card is drawn.
void home_redraw(App& app) {
    if (app.shell_state().page == QLatin1String("home") && app.shell().main_exists())
        app.show_page(QStringLiteral("home"), true);
}

}  // namespace

void app_card(App& app, QWidget* parent, const QString& bg) {
    QPointer<App> hub(&app);
    AppCardActions act{[hub] {
                           if (hub) app_unlink(*hub);
                       },
                       [hub] {
                           if (hub) app_code_get(*hub);
                       },
                       [](const QString& url) { open_web_link(url); }};
    // The label must be stored before app_tick runs, which reads it from the state. For the other
    // kinds a null label is stored, and app_tick then only stops the countdown of the earlier
    // card.
    app.app_link_state().app_left_lbl =
        app_card_draw(parent, bg, app.app_link_state(), now_s(), std::move(act));
    app_tick(app);
}

void app_code_get(App& app) {
    app.send({{"do", "app_code"}});
}

void app_unlink(App& app) {
    if (sys_ask(app, QStringLiteral("앱 연동 끊기"),
                QStringLiteral("휴대폰 앱의 로그인을 풀까요?\n"
                               "휴대폰에서 다시 쓰려면 새 인증번호로 연동해야 합니다.")))
        app.send({{"do", "app_unlink"}});
}

// Runs both from the timer and from each drawing of the card. It drops the pending step first, so
// that redraws never leave two countdowns running side by side.
void app_tick(App& app) {
    if (app.app_link_state().app_tick_job) {
        app.app_link_state().app_tick_job->stop();
        // The job can be the very timer whose timeout led here, so it must not be deleted on the
        // spot. A second deleteLater on the same object does no harm.
        app.app_link_state().app_tick_job->deleteLater();
    }
    if (!app.app_link_state().app_code || !app.app_link_state().app_left_lbl) return;
    // Rounds down: a deadline of 1000 at 940.3 leaves 59.7, shown as 0:59. Anything under one
    // second counts as expired, so 0:00 is not shown.
    const qint64 left = sat_int(std::floor(app.app_link_state().app_code->until - now_s()));
    if (left <= 0) {
        // Cleared before the redraw: with a fraction of a second left, the new card would
        // otherwise still be of the code kind and lead straight back here.
        app.app_link_state().app_code.reset();
        home_redraw(app);
        return;
    }
    app.app_link_state().app_left_lbl->setText(app_left_text(left));
    // The step belongs to the label: when the card is redrawn or closed, the countdown goes with it.
    auto* job = new QTimer(app.app_link_state().app_left_lbl.data());
    // Each step starts the next one and works out the time from the deadline again, so late
    // timeouts do not add up to a wrong countdown.
    job->setSingleShot(true);
    QPointer<App> hub(&app);
    QObject::connect(job, &QTimer::timeout, job, [hub, job] {
        job->deleteLater();
        if (hub) app_tick(*hub);
    });
    job->start(1000);
    app.app_link_state().app_tick_job = job;
}

// The address is recorded before the download starts, so repeated app_info events neither start a
// second download nor retry an address that failed. An empty address changes nothing, and a
// picture already held stays.
void app_qr_fetch(App& app, const QString& url) {
    if (url.isEmpty() || url == app.app_link_state().app_qr_url) return;
    app.app_link_state().app_qr_url = url;
    // The picture of another address must not stand for this one.
    app.app_link_state().app_qr_ph = QImage();
    App* hub = &app;
    http_get(&app, QUrl(url), APP_QR_TIMEOUT_MS, APP_QR_MAX_BYTES,
             [hub, url](const QByteArray& body, QString error) {
                 QImage pic;
                 if (error.isEmpty()) pic = app_qr_picture(body, &error);
                 // Covers both a failed download and bytes that do not decode, with `error`
                 // carrying the reason of whichever it was.
                 if (pic.isNull()) {
                     diag(QStringLiteral("앱 QR 을 받지 못했습니다 : ") + error);
                     return;
                 }
                 if (hub->app_link_state().app_qr_url != url)
                     return;  // a newer address took its place meanwhile
                 hub->app_link_state().app_qr_ph = pic;
                 home_redraw(*hub);
             });
}

// The code may come as text or as a number. Text keeps leading zeros: "0427" fills four tiles,
// while the number 427 fills three.
void got_app_code(App& app, const QJsonObject& ev) {
    const QJsonValue num = ev.value(QLatin1String("num"));
    const QString code = num.isString()   ? num.toString()
                         : num.isDouble() ? QString::number(sat_int(num.toDouble()))
                                          : QString();
    // The service sends a remaining time, not a deadline, so its clock need not agree with this
    // one. With the clock at 1000 and no `left`, the code runs until 1300.
    double left = num_left(ev);
    app.app_link_state().app_code = AppCode{code, now_s() + left};
    home_redraw(app);
}

void got_app_info(App& app, const QJsonObject& ev) {
    // Taken before the record is replaced, because the notice below needs the change from unlinked
    // to linked. A first record that is already linked gives no notice.
    const std::optional<QJsonObject> before = app.app_link_state().app_link;
    app.app_link_state().app_link = ev;
    // Comes before the redraw, so that a changed address has already removed the old picture when
    // the card is drawn.
    app_qr_fetch(app, str(obj(ev, "rel"), "qr"));
    if (truthy(ev, "linked")) {
        // A code still running would otherwise reappear on the card if the phone were unlinked
        // before its deadline.
        app.app_link_state().app_code.reset();
        if (before && !truthy(*before, "linked")) {
            QString device = str(ev, "device");
            if (device.isEmpty()) device = QStringLiteral("휴대폰");
            app.notice(QStringLiteral("휴대폰 앱이 연동되었습니다 · ") + device, true);
        }
    }
    home_redraw(app);
}

void register_app_link(App& app) {
    app.hooks.greet.add(GreetStep::app_info, [](App& a) { a.send({{"do", "app_info"}}); });
    app.events.on(QStringLiteral("app_code"), got_app_code);
    app.events.on(QStringLiteral("app_info"), got_app_info);
}

QImage app_qr_picture(const QByteArray& bytes, QString* error) {
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf);
    const QImage img = reader.read();
    if (img.isNull()) {
        if (error) *error = reader.errorString();
        return {};
    }
    // Fast scaling picks the nearest pixel and so keeps the edges of the QR squares hard, where
    // smooth scaling would blur them. A picture that is not square is stretched to fit.
    return img.convertToFormat(QImage::Format_RGB32)
        .scaled(APP_QR_SIDE, APP_QR_SIDE, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

AppLinkState& App::app_link_state() {
    return app_link_state_.get();
}

const AppLinkState& App::app_link_state() const {
    return app_link_state_.get();
}

}  // namespace dorzan
