/*
 * Builds the info page from top to bottom out of the hub's current state, and draws the theme
 * swatches shown on it. Data flows one way while building: the stored links, close mode and chosen
 * theme are read once and fixed into the widgets. Presses flow back through callbacks that call
 * the hub's functions and leave the page's widgets alone, so a changed setting shows here after
 * the page is built again. Each support link is tested by itself, which decides whether it becomes
 * a button or a plain label.
 */
#include "shell/info_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVBoxLayout>

#include "hub/app.h"
#include "hub/app_const.h"
#include "shell/account_delete.h"
#include "shell/chars_state.h"
#include "shell/close_file.h"
#include "shell/home_page.h"
#include "shell/page_routing.h"
#include "shell/patch_notes.h"
#include "shell/restart.h"
#include "ui/btn.h"
#include "ui/fonts.h"
#include "ui/json_util.h"
#include "ui/layout.h"
#include "ui/platform_services.h"
#include "ui/scroller.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace dorzan {

// An address needs both a web scheme and a host, because it is handed to open_web_link when
// pressed. A bare "name/path" has no scheme and fails, as does a file address. QUrl lower-cases
// the scheme while parsing, so "HTTPS" passes too.
bool support_ready(const QString& address) {
    const QUrl u(address);
    return !address.isEmpty() && u.isValid() &&
           (u.scheme() == QLatin1String("http") || u.scheme() == QLatin1String("https")) &&
           !u.host().isEmpty();
}

// The index must be a valid position in theme_swatches(), as painting uses it without a range
// check. The chosen mark is fixed for the widget's life; a new choice needs a new swatch.
ThemeSwatchView::ThemeSwatchView(QWidget* parent, int index, bool chosen, std::function<void()> on_click)
    : QWidget(parent), index_(index), chosen_(chosen), on_click_(std::move(on_click)) {
    // The drawing below uses absolute coordinates made for this size: the outer box runs from 2 to
    // 148 across and from 2 to 90 down.
    setFixedSize(150, 92);
    setCursor(Qt::PointingHandCursor);
}

// Paints a small mock window in the swatch's own colours, so each theme can be seen while another
// one is running. Only the border of a swatch that is not chosen takes its colour from the running
// theme, through T.
void ThemeSwatchView::paintEvent(QPaintEvent*) {
    const ThemeSwatch& s = theme_swatches()[std::size_t(index_)];
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Fills first and strokes second, so the border lies over the edge of the fill. Qt::NoPen
    // turns into a pen of that style, which skips the stroke.
    auto rounded = [&](QRectF r, double rad, const QColor& fill, const QPen& pen) {
        QPainterPath path;
        path.addRoundedRect(r, rad, rad);
        p.fillPath(path, fill);
        if (pen.style() != Qt::NoPen) p.strokePath(path, pen);
    };
    const QColor bg(s.bg), card(s.card), text(s.text), acc(s.acc);
    // A pen is centred on its path, so the 2 px border of a chosen swatch reaches 1 px outside the
    // box; the inset of 2 px leaves room for it.
    rounded(QRectF(2, 2, 146, 88), 12, bg, chosen_ ? QPen(acc, 2) : QPen(QColor(T("#3c4260")), 1));
    rounded(QRectF(12, 12, 126, 34), 8, card, Qt::NoPen);
    p.fillRect(QRectF(22, 22, 48, 5), text);
    p.fillRect(QRectF(22, 33, 82, 4), acc);
    rounded(QRectF(100, 56, 38, 22), 7, acc, Qt::NoPen);
    p.setFont(FONT(10, true));
    p.setPen(text);
    const QFontMetrics fm(p.font());
    // Centres the text on y 67, the middle of the accent pill that runs from 56 to 78. With ascent
    // 12 and descent 4 the baseline is 71, so the text spans 59 to 75.
    const int base = 67 + (fm.ascent() - fm.descent()) / 2;
    p.drawText(14, base, QString::fromUtf8(s.name));
    if (chosen_) {
        // The tick sits on the accent pill, so it takes the background colour to stand out. Its
        // centre is x 119, which is 100 plus half of the pill's 38 px.
        p.setPen(bg);
        p.drawText(119 - fm.horizontalAdvance(QStringLiteral("✓")) / 2, base, QStringLiteral("✓"));
    }
}

// Acts on release and only while the pointer is still inside, so a press can be taken back by
// dragging off the swatch.
void ThemeSwatchView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && on_click_) on_click_();
}

namespace {

void caption(QWidget* in, QVBoxLayout* box, const QString& text, int left, int top, int bottom) {
    inner_row(box, left, top, 0, bottom)->addWidget(label(in, text, DIM, 9, true));
}

// The lines start at 48 px, 12 px further in than their caption at 36, which sets them off as its
// items.
void section(QWidget* in, QVBoxLayout* box, const QString& title, const QStringList& lines) {
    caption(in, box, title, 36, 14, 2);
    for (const QString& line : lines)
        inner_row(box, 48)->addWidget(label(in, QStringLiteral("· ") + line, SILVER, 9));
}

}  // namespace

// The page must come with a vertical layout: page_head adds the title to it, and the scroller
// follows with the stretch, so the title stays while the rest scrolls.
void build_info(App& app, QWidget* page) {
    QPointer<App> ap(&app);
    page_head(page, QStringLiteral("정보"));
    auto* sc = new Scroller(page, MAIN_BG);
    qobject_cast<QVBoxLayout*>(page->layout())->addWidget(sc, 1);
    QWidget* in = sc->inner();
    QVBoxLayout* box = sc->box();

    // Identity.
    auto* id = new QHBoxLayout;
    id->setContentsMargins(36, 24, 36, 10);
    id->setSpacing(24);
    Hooks& h = app.hooks;
    // The badge is also stored in the hub's state. Without the hook it is an empty pixmap, and the
    // label still keeps its 110 px square.
    app.chars_state().info_badge = h.emblem_badge ? h.emblem_badge(app, 110) : QPixmap();
    QLabel* badge = label(in);
    badge->setPixmap(app.chars_state().info_badge);
    badge->setFixedSize(110, 110);
    id->addWidget(badge, 0, Qt::AlignTop);
    // Releases the stored badge when the page is destroyed. The hub is the context object, so Qt
    // drops the connection if the hub goes first.
    QObject::connect(page, &QObject::destroyed, &app, [ap] {
        if (ap) ap->chars_state().info_badge = QPixmap();
    });
    auto* who = new QVBoxLayout;
    who->setSpacing(4);
    who->addWidget(label(in, APP_NAME, SILVER, 17, true));
    QString maker = APP_MAKER;
    // The line already says who made the program in Korean, so a leading "by " is cut: "by X"
    // becomes "X", and a text without it stays whole.
    if (maker.startsWith(QLatin1String("by "))) maker = maker.mid(3);
    for (const QString& line : {app.options().version, QStringLiteral("만든 사람 : ") + maker,
                                QStringLiteral("문의 : 도르잔 쪽지")})
        who->addWidget(label(in, line, DIM, 9));
    who->addStretch(1);
    id->addLayout(who);
    id->addStretch(1);
    box->addLayout(id);

    // Connection: one ping tells whether the link is live.
    const bool live = app.send({{"do", "ping"}});
    // The word in brackets is a snapshot from the ping above; it does not follow the connection
    // while the page stays open. Only the host part of the server's address is shown.
    section(in, box, QStringLiteral("연결"),
            {QStringLiteral("서버 : ") + app.options().link.url.host() + " (" +
             (live ? QStringLiteral("접속됨") : QStringLiteral("끊김")) + ")"});

    // Support.
    auto* srow = new QHBoxLayout;
    srow->setContentsMargins(36, 16, 36, 4);
    auto* sup = new QFrame(in);
    sup->setObjectName("support_box");
    sup->setStyleSheet(QStringLiteral("#support_box { background: %1; border: 1px solid %2; }")
                           .arg(T("#1e1a10"), T("#6e5e32")));
    srow->addWidget(sup);
    box->addLayout(srow);
    auto* sl = new QVBoxLayout(sup);
    sl->setContentsMargins(14, 10, 14, 10);
    sl->setSpacing(2);
    sl->addWidget(label(sup, QStringLiteral("♥ 도르잔 후원"), GOLD, 10, true));
    sl->addWidget(label(sup, QStringLiteral("도르잔은 무료로 운영됩니다. 서버비와 개발에 힘을 보태 주세요."),
                        SILVER, 9));
    auto* btns = new QHBoxLayout;
    btns->setContentsMargins(0, 8, 0, 4);
    btns->setSpacing(6);
    // Until the "links" event has stored its reply, an empty object takes its place, so the loop
    // needs no separate case. That event rebuilds this page if it is on show.
    const QJsonObject links = app.chars_state().links.value_or(QJsonObject());
    for (const auto& [key, text, strong] : {std::tuple{"sub", QStringLiteral("정기후원"), true},
                                            std::tuple{"once", QStringLiteral("후원 (1회)"), false}}) {
        // The address is copied into the button's callback, since links is a local that ends with
        // this function.
        const QString addr = str(links, key);
        if (support_ready(addr))
            btns->addWidget(new Btn(
                sup, text, [addr] { open_web_link(addr); }, strong, 9, 0, 28));
        else
            btns->addWidget(label(sup, text + QStringLiteral(" · 준비 중"), FAINT, 9));
    }
    btns->addStretch(1);
    sl->addLayout(btns);
    QLabel* hint = label(
        sup, QStringLiteral("둘 다 포스타입으로 열립니다 · 정기후원 : 멤버십 · 후원 : 원하는 금액 한 번"),
        DIM, 8);
    sl->addWidget(hint);
    sl->addSpacing(10);

    // Close behaviour.
    caption(in, box, QStringLiteral("창 닫기"), 36, 14, 4);
    QHBoxLayout* cr = inner_row(box, 44);
    cr->setSpacing(6);
    // Read once for the whole row; the button whose key equals it is drawn strong.
    const QString mode = close_mode(app);
    for (const auto& [m, text] :
         {std::pair{"ask", QStringLiteral("물어보기")}, std::pair{"tray", QStringLiteral("트레이로")},
          std::pair{"quit", QStringLiteral("완전히 끄기")}}) {
        // A QString copy is what the callback keeps, so it does not depend on the loop variable.
        const QString key = QString::fromLatin1(m);
        cr->addWidget(new Btn(
            in, text,
            [ap, key] {
                if (ap) close_set(*ap, key);
            },
            key == mode, 9, 0, 26));
    }
    cr->addStretch(1);

    // Themes, three to a row.
    caption(in, box, QStringLiteral("테마"), 40, 16, 4);
    // The theme picked for the next start, which can differ from theme_now(), the running one. The
    // swatches mark the pick, and the note below them appears in gold while the two differ.
    const QString want = theme_next(app);
    const auto& sw = theme_swatches();
    QHBoxLayout* trow = nullptr;
    for (std::size_t i = 0; i < sw.size(); ++i) {
        // A new row starts at index 0, 3, 6 and so on. Only rows after the first get the 10 px gap
        // above.
        if (i % 3 == 0) {
            trow = inner_row(box, 40, i ? 10 : 0);
            trow->setSpacing(10);
        }
        const QString key = QString::fromLatin1(sw[i].key);
        trow->addWidget(new ThemeSwatchView(in, int(i), key == want, [ap, key] {
            if (ap) theme_set(*ap, key);
        }));
        // Closes a row after its third swatch or after the very last one, which keeps a short row
        // to the left. Seven swatches get a stretch after indexes 2, 5 and 6.
        if (i % 3 == 2 || i + 1 == sw.size()) trow->addStretch(1);
    }
    QHBoxLayout* note = inner_row(box, 44, 4);
    if (want != theme_now()) {
        // A theme key without a display name is shown as the key itself.
        const QString name = theme_name(want).isEmpty() ? want : theme_name(want);
        note->addWidget(label(in, "'" + name + QStringLiteral("' 테마는 다시 켜면 적용돼요"), GOLD, 9));
        note->addSpacing(10);
        note->addWidget(new Btn(
            in, QStringLiteral("지금 다시 켜기"),
            [ap] {
                if (ap) restart(*ap);
            },
            true, 9, 0, 26));
    } else {
        note->addWidget(label(
            in, QStringLiteral("고른 테마는 프로그램을 다시 켜면 적용돼요 · 게임 위 채팅창은 늘 그대로"),
            FAINT, 8));
    }
    note->addStretch(1);

    // Patch notes.
    caption(in, box, QStringLiteral("업데이트"), 40, 16, 4);
    QHBoxLayout* ur = inner_row(box, 44);
    ur->addWidget(new Btn(
        in, QStringLiteral("패치노트 보기"),
        [ap] {
            if (ap) notes_open(*ap);
        },
        false, 9, 0, 26));
    ur->addWidget(label(in, QStringLiteral("  버전마다 바뀐 점"), FAINT, 8));
    ur->addStretch(1);

    section(in, box, QStringLiteral("자료 출처"), {QStringLiteral("Data based on TURBEN Open API")});
    inner_row(box, 48)->addWidget(
        label(in, QStringLiteral("  거뿔 내역과 경매장 매물은 투르벤 Open API 로 받아옵니다."), FAINT, 8));
    section(in, box, QStringLiteral("알림"),
            {QStringLiteral("메시지와 대화방 내용은 저장하지 않습니다 (프로그램을 끄면 사라짐)"),
             QStringLiteral("쪽지 · 친구 · 차단은 서버에 저장됩니다")});

    // The account.
    caption(in, box, QStringLiteral("계정"), 40, 16, 4);
    QHBoxLayout* ar = inner_row(box, 44, 0, 0, 20);
    ar->addWidget(new Btn(
        in, QStringLiteral("계정 삭제 (탈퇴)"),
        [ap] {
            // The press only opens the window for it; this page deletes nothing by itself.
            if (ap) new AccountDeleteWindow(*ap);
        },
        false, 9, 0, 26, {}, RED));
    ar->addWidget(label(in,
                        QStringLiteral("  친구 · 쪽지 · 길드 · 프로필 · 부계정 · 달력이 지워집니다. 순위 "
                                       "기록은 이름만 '확인 불가 사용자' 로 "
                                       "남습니다."),
                        FAINT, 8));
    ar->addStretch(1);
    // Takes up spare height in a tall window, so the sections stay packed at the top.
    box->addStretch(1);
}

}  // namespace dorzan
