/*
 * Builds a window of sample widgets in two columns, with boxes and floating panels open beside it,
 * so that the look of the kit can be seen in one place. build_gallery() fills and shows the main
 * window first, then hands its host to the kit, and after that opens the boxes that need a host or
 * a page behind them. The returned Gallery owns the main window and watches the others through
 * guarded pointers, so it has to be kept for as long as the widgets are in use.
 */
#include "gallery.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/anim.h"
#include "ui/btn.h"
#include "ui/child_window.h"
#include "ui/dialogs.h"
#include "ui/floating.h"
#include "ui/tab_bar.h"
#include "ui/tips.h"
#include "ui/widgets.h"

namespace dorzan::gallery {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Makes an empty line of widgets and places it in the column. Its layout is a QHBoxLayout, which
// add() counts on.
QWidget* row_of(QWidget* parent, QBoxLayout* into, int spacing = 8) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(spacing);
    h->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    into->addWidget(row);
    return row;
}

// The cast is unchecked, so `row` has to come from row_of() or have a horizontal layout of its
// own.
void add(QWidget* row, QWidget* w) { static_cast<QHBoxLayout*>(row->layout())->addWidget(w); }

// More space above than below, so that a heading reads as part of the samples after it.
QLabel* heading(QWidget* parent, QBoxLayout* into, const char* text) {
    QLabel* l = label(parent, u(text), DIM, 9, true);
    into->addSpacing(10);
    into->addWidget(l);
    into->addSpacing(4);
    return l;
}

// A gold disc 12 pixels wide on a transparent 14 pixel square; the free pixel on each side leaves
// room for the smoothed edge.
QPixmap star_icon() {
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(GOLD));
    p.drawEllipse(QRectF(1, 1, 12, 12));
    return pm;
}

void basic_column(QWidget* col_w, QVBoxLayout* col) {
    heading(col_w, col, "글꼴 (7 ~ 20)");
    QWidget* sizes = row_of(col_w, col, 10);
    for (int s : {7, 8, 9, 10, 12, 14, 16, 20}) add(sizes, label(sizes, u("가나다 Aa"), SILVER, s));
    QWidget* styles = row_of(col_w, col, 12);
    add(styles, label(styles, u("굵은 글씨"), SILVER, 11, true));
    add(styles, label(styles, u("흐린 글씨"), DIM, 10));
    add(styles, label(styles, u("더 흐린 글씨"), FAINT, 10));
    add(styles, label(styles, u("금색"), GOLD, 10));
    add(styles, label(styles, u("배경 있는 글씨"), SILVER, 10, false, PANEL));

    heading(col_w, col, "입력칸");
    QWidget* fields = row_of(col_w, col, 10);
    add(fields, entry(fields, u("입력된 글자"), 18));
    add(fields, hint_entry(fields, u("검색어를 입력하세요"), {}, 18));

    heading(col_w, col, "점 · 알약 · 칩 · 태그");
    QWidget* dots = row_of(col_w, col, 6);
    for (const QString& c : {GREEN, RED, GOLD, BLUE, DIM, MOBILE}) add(dots, dot(dots, c));
    add(dots, dot(dots, GREEN, {}, 6));
    QWidget* pills = row_of(col_w, col, 6);
    add(pills, new Pill(pills, u("기본 알약")));
    add(pills, new Pill(pills, u("굵게"), GOLD, T("#2e2818"), {}, 9, true));
    add(pills, new Pill(pills, u("그림과 글"), SILVER, {}, {}, 8, false, 8, 2, star_icon()));
    // No text at all, to show a pill that holds just the picture.
    add(pills, new Pill(pills, {}, SILVER, {}, {}, 8, false, 4, 2, star_icon()));
    add(pills, chip(pills, u("칩"), PANEL));
    add(pills, tag_label(pills, u("검증됨"), GREEN, T("#1c3128")));
    add(pills, tag_label(pills, u("대기"), GOLD, T("#2e2818")));
    QWidget* tags = row_of(col_w, col, 6);
    for (const char* s : {"류트", "울프", "만돌린", "하프", "해외"}) add(tags, srv_tag(tags, u(s)));
    // Given a whole nickname instead of a server name: the tag is worked out from its prefix. The
    // last one in this row has a prefix that belongs to no server.
    add(tags, srv_tag(tags, u("LT하늘"), 9));
    add(tags, label(tags, u("← 모르는 서버:"), FAINT, 8));
    add(tags, srv_tag(tags, u("XX하늘")));

    heading(col_w, col, "스위치");
    QWidget* toggles = row_of(col_w, col, 12);
    add(toggles, new Toggle(toggles, false));
    add(toggles, new Toggle(toggles, true));
    add(toggles, label(toggles, u("알림 받기"), SILVER, 10));

    heading(col_w, col, "둥근 상자");
    QWidget* boxes = row_of(col_w, col, 10);
    auto* card = new RoundBox(boxes, PANEL, LINE, 10);
    // Contents are made as children of inner() and laid out through box(); the box itself is the
    // frame around them.
    card->box()->addWidget(label(card->inner(), u("카드 안의 글"), SILVER, 10, true));
    card->box()->addWidget(label(card->inner(), u("둘째 줄 · 설명"), DIM, 9));
    add(boxes, card);
    auto* big = new RoundBox(boxes, T("#131726"), T("#2e3654"), 16, 12);
    big->box()->addWidget(label(big->inner(), u("반지름 16, 여백 12"), SILVER, 10));
    add(boxes, big);
    auto* wide = new RoundBox(col_w, T("#1a1f2e"), {}, 10, -1, true);
    wide->box()->addWidget(label(wide->inner(), u("늘어나는 상자 (stretch)"), SILVER, 10));
    // Goes into the column directly and not into a row, so that it can take the full width.
    col->addWidget(wide);

    heading(col_w, col, "스크롤 영역 · 행 강조");
    auto* sc = new Scroller(col_w, PANEL);
    sc->setFixedHeight(150);
    // Twelve rows are taller than the 150 pixels set above, so there is something to scroll.
    for (int i = 0; i < 12; ++i) {
        auto* r = new QWidget(sc->inner());
        auto* h = new QHBoxLayout(r);
        h->setContentsMargins(8, 4, 8, 4);
        // The dot is faint for i = 0, 3, 6 and 9 and green for the others.
        h->addWidget(dot(r, i % 3 ? GREEN : FAINT));
        h->addWidget(label(r, u("행 %1 · 길드원 이름").arg(i + 1), SILVER, 9));
        h->addStretch(1);
        h->addWidget(srv_tag(r, i % 2 ? u("울프") : u("하프")));
        set_bg(r, PANEL);
        // hoverable() hands back a function that changes the row's resting colour. Calling it for
        // the second row alone keeps that one highlighted without the pointer, as a selected row
        // would be.
        SetNormal set_normal = hoverable({r}, PANEL, HOV, [](QMouseEvent*) {});
        if (i == 1) set_normal(HOV, true);  // a selected row
        sc->box()->addWidget(r);
    }
    col->addWidget(sc);
}

void button_column(QWidget* col_w, QVBoxLayout* col) {
    heading(col_w, col, "버튼");
    QWidget* b1 = row_of(col_w, col, 4);
    add(b1, new Btn(b1, u("보통"), [] {}));
    add(b1, new Btn(b1, u("강조"), [] {}, true));
    add(b1, new Btn(b1, u("고정 색"), [] {}, false, 9, 0, 28, {}, {}, 14, T("#2f6b4a")));
    add(b1, new Btn(b1, u("글자색"), [] {}, true, 9, 0, 28, {}, GOLD));
    QWidget* b2 = row_of(col_w, col, 4);
    auto* badge = new Btn(b2, u("쪽지"), [] {});
    badge->set_badge(3);
    add(b2, badge);
    auto* many = new Btn(b2, u("알림"), [] {}, true);
    // A count of three digits, to show how the badge copes with a number too long for it.
    many->set_badge(150);
    add(b2, many);
    add(b2, new Btn(b2, u("넓은 버튼"), [] {}, false, 10, 160, 32));
    QWidget* b3 = row_of(col_w, col, 4);
    auto* held = new Btn(b3, u("누른 상태 (물결)"), [] {}, true, 9, 150);
    add(b3, held);
    add(b3, new Btn(b3, u("큰 글씨"), [] {}, false, 12, 0, 34));
    // Show a press with its ripple frozen part-way.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(40, 18), QPointF(40, 18), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // No release is sent, so the button stays pressed. sendEvent() delivers at once and does not
    // take the event over, which is why it can live on the stack.
    QApplication::sendEvent(held, &press);

    heading(col_w, col, "탭");
    // The second tab is the current one. The badges show a small count as it is and 120 as 99+.
    auto* tabs = new TabBar(col_w,
                            {{"all", u("전체")}, {"guild", u("길드")}, {"msg", u("쪽지")}, {"friend", u("친구")}},
                            "guild", {}, {}, {}, 10, {{"msg", 4}, {"friend", 120}});
    col->addWidget(tabs);
    // "zz" matches neither tab, so no tab is marked as current.
    auto* none = new TabBar(col_w, {{"a", u("밑줄 없음")}, {"b", u("모르는 키")}}, "zz");
    col->addWidget(none);
    col->addWidget(label(col_w, u("위: 배지 4와 99+ / 아래: 현재 키가 탭에 없음"), FAINT, 8));

    heading(col_w, col, "툴팁 대상");
    QLabel* tipped = label(col_w, u("하늘 (마우스를 올리면 LT하늘)"), SILVER, 10);
    nick_tip(tipped, u("LT하늘"));
    col->addWidget(tipped);
    // The name by which build_gallery() finds this label again to raise its tooltip.
    tipped->setObjectName("tipped");
}

}  // namespace

// A window that is already gone reads as null and is skipped. The body runs before the members are
// destroyed, so the main window, parent of the pages behind the boxes, still exists here.
Gallery::~Gallery() {
    for (const QPointer<QWidget>& w : windows)
        if (w) w->deleteLater();
    QApplication::processEvents();
}

std::unique_ptr<Gallery> build_gallery() {
    auto g = std::make_unique<Gallery>();
    g->main = std::make_unique<QWidget>();
    QWidget* main = g->main.get();
    main->setWindowTitle(u("도르잔 위젯 모음"));
    set_bg(main, MAIN_BG);
    auto* grid = new QHBoxLayout(main);
    grid->setContentsMargins(16, 8, 16, 16);
    grid->setSpacing(24);
    // Makes a column, lets `fill` put its samples in, and ends with a stretch that keeps them at
    // the top. The two columns share the width 3 to 2.
    auto column = [&](void (*fill)(QWidget*, QVBoxLayout*), int stretch) {
        auto* w = new QWidget(main);
        auto* col = new QVBoxLayout(w);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(4);
        fill(w, col);
        col->addStretch(1);
        grid->addWidget(w, stretch);
    };
    column(basic_column, 3);
    column(button_column, 2);
    main->setGeometry(0, 0, 1000, 1010);
    main->show();
    // The host needs its root window before the kit or a box uses it. It lives inside the
    // heap-made Gallery, so its address stays the same when the pointer is returned.
    g->host.root_window = main;
    set_kit_host(&g->host);

    // Stand-ins for the pages the boxes open over.
    auto stand_in = [&](QRect at, const char* title) {
        auto* w = new QWidget(main, Qt::Window);
        w->setWindowTitle(u(title));
        set_bg(w, PANEL);
        w->setGeometry(at);
        w->show();
        g->windows << w;
        return w;
    };
    QWidget* ask_page = stand_in({1010, 20, 500, 250}, "확인 상자 뒤 창");
    QWidget* card_page = stand_in({1010, 300, 500, 380}, "입력 카드 뒤 창");
    g->windows << new AskBox(ask_page, u("길드 탈퇴"), u("정말로 길드를 떠날까요?"),
                             u("떠나면 길드 채팅 기록을 볼 수 없어요."));
    auto* card = new InputCard(card_page, u("길드 공지"), u("길드원 모두에게 보이는 한 줄 공지예요."), {},
                               u("이번 주 토요일 9시 보스"), 40, u("저장"), u("40자까지 쓸 수 있어요"));
    g->windows << card;
    g->windows << new AskName(&g->host, u("검색 저장"), u("저장할 검색의 이름을 적어 주세요."), {}, u("내 검색"));
    auto* fl = new Floating(&g->host, 300, 110, 1560, 420);
    auto* fcol = new QVBoxLayout(fl);
    fcol->setContentsMargins(12, 10, 12, 10);
    fcol->addWidget(label(fl, u("떠 있는 판 (Floating)"), SILVER, 10, true));
    fcol->addWidget(label(fl, u("닉네임 메뉴와 접속자 목록의 바탕"), DIM, 9));
    g->windows << fl;
    // Fourteen entries, to show the list with more than a handful of choices.
    QStringList items;
    for (int i = 1; i <= 14; ++i) items << u("옵션 %1 · 공격력 증가").arg(i);
    g->windows << new PickList(&g->host, items, 1560, 560, {}, 220);
    // The pointer entering the nickname raises its tooltip beside the pointer.
    if (auto* tipped = main->findChild<QLabel*>("tipped")) {
        // The pointer is moved first because the tooltip takes its place from it. The enter event
        // is then sent by hand, as the pointer is not really over the label.
        QCursor::setPos(1250, 760);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(tipped, &enter);
    }
    return g;
}

}  // namespace dorzan::gallery
