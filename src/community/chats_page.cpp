#include "community/chats_page.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "community/conversations.h"
#include "community/msg_state.h"
#include "hub/app.h"
#include "shell/presence.h"
#include "ui/dialogs.h"
#include "ui/fonts.h"
#include "ui/json_util.h"
#include "ui/text_cut.h"
#include "ui/texts.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {

// The unread count on a row: a circle with at most 99.
class CountBadge : public QWidget {
  public:
    CountBadge(QWidget* parent, qint64 n) : QWidget(parent), n_(n) {
        setFixedSize(20, 20);
        setObjectName(QStringLiteral("row_badge"));
        setProperty("shown", shown());
    }
    QString shown() const { return QString::number(std::min<qint64>(n_, 99)); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(BADGE));
        p.drawEllipse(QRectF(0, 0, 20, 20));
        p.setPen(Qt::white);
        p.setFont(FONT(7, true));
        p.drawText(rect(), Qt::AlignCenter, shown());
    }

  private:
    qint64 n_;
};

QWidget* chat_row(App& app, QWidget* parent, const QString& key, const QJsonObject& c) {
    const qint64 unread = inum(c, "unread");
    const QString bg = unread > 0 ? PANEL : MAIN_BG;
    const bool room = key.startsWith('#');
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("chat_row"));
    row->setProperty("key", key);
    set_bg(row, bg);
    row->setFixedHeight(60);
    QString name;
    QWidget* side = nullptr;
    if (room) {
        const QString rid = key.mid(1);
        name = app.hooks.chat_room_title ? app.hooks.chat_room_title(app, rid) : key;
        QLabel* many = label(row, QStringLiteral("여럿"), BLUE, 7, false, bg);
        many->adjustSize();
        many->move(12, 24);
        const int n = app.hooks.chat_room_size ? app.hooks.chat_room_size(app, rid) : 0;
        side = label(row, QStringLiteral("%1명").arg(n), DIM, 8, false, bg);
    } else {
        name = bare(key);
        const bool on = app.msg_state().status_online.contains(key);
        const bool mob = on && app.msg_state().status_mobile.contains(key);
        QWidget* mark = presence_mark(row, bg, on, mob);
        mark->move(mob ? QPoint(20, 22) : QPoint(22, 26));
        side = srv_tag(row, key);
    }
    QLabel* title = label(row, cut_with_dots(name, 30), SILVER, 10, true, bg);
    title->setObjectName(QStringLiteral("name"));
    title->adjustSize();
    title->move(42, 6);
    side->adjustSize();
    side->move(42 + title->width() + 6, 6 + 9);

    QString last = str(c, "last");
    last.replace(QLatin1String("\r\n"), QLatin1String(" "));
    last.replace('\n', ' ');
    last.replace('\r', ' ');
    const QString preview =
        cut_with_dots((truthy(c, "mine") ? QStringLiteral("나: ") : QString()) + last, 40);
    QLabel* prev = label(row, preview, unread > 0 ? SILVER : DIM, 9, false, bg);
    prev->setObjectName(QStringLiteral("preview"));
    prev->adjustSize();
    prev->move(42, 32);

    auto* right = new QVBoxLayout(row);
    right->setContentsMargins(0, 8, 24, 0);
    right->setSpacing(0);
    const QString at = str(c, "at");
    const QString time = clock(at.isEmpty() ? text_now().toUTC().toString(Qt::ISODate) : at);
    QLabel* t = label(row, time, FAINT, 7, false, bg);
    right->addWidget(t, 0, Qt::AlignRight | Qt::AlignTop);
    if (unread > 0) {
        right->addSpacing(std::max(0, 22 - t->sizeHint().height()));
        right->addWidget(new CountBadge(row, unread), 0, Qt::AlignRight | Qt::AlignTop);
    }
    right->addStretch(1);

    App* a = &app;
    hoverable({row}, bg, HOV, [a, key, room](QMouseEvent*) {
        if (room) {
            if (a->hooks.chat_open_room) a->hooks.chat_open_room(*a, key.mid(1));
        } else {
            open_msg_window(*a, key);
        }
    });
    return row;
}

}  // namespace

void build_chats(App& app, QWidget* page) {
    auto* col = qobject_cast<QVBoxLayout*>(page->layout());
    if (!col) {
        col = new QVBoxLayout(page);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
    }
    QLabel* title = label(page, QStringLiteral("메시지"), SILVER, 13, true);
    title->setAlignment(Qt::AlignLeft);
    title->setContentsMargins(24, 16, 0, 2);
    col->addWidget(title);
    QLabel* sub = label(
        page, QStringLiteral("이번에 켠 뒤로 주고받은 대화입니다 · 누르면 대화 창이 열립니다"), FAINT, 8);
    sub->setAlignment(Qt::AlignLeft);
    sub->setContentsMargins(24, 0, 0, 0);
    col->addWidget(sub);
    col->addSpacing(10);
    auto* line = new QFrame(page);
    line->setFixedHeight(1);
    set_bg(line, LINE);
    col->addWidget(line);
    auto* scroll = new Scroller(page, MAIN_BG);
    scroll->setObjectName(QStringLiteral("chats_list"));
    col->addWidget(scroll, 1);

    QList<QString> keys = app.msg_state().chats.keys();
    std::sort(keys.begin(), keys.end(), [&](const QString& x, const QString& y) {
        return inum(app.msg_state().chats.value(x), "seq") > inum(app.msg_state().chats.value(y), "seq");
    });
    QWidget* in = scroll->inner();
    if (keys.isEmpty()) {
        QLabel* none =
            label(in, QStringLiteral("아직 주고받은 메시지가 없습니다."), FAINT, 9, false, MAIN_BG);
        none->setObjectName(QStringLiteral("empty"));
        none->setAlignment(Qt::AlignCenter);
        none->setContentsMargins(0, 30, 0, 30);
        scroll->box()->addWidget(none);
    }
    for (const QString& k : keys) {
        scroll->box()->addWidget(chat_row(app, in, k, app.msg_state().chats.value(k)));
        auto* l = new QFrame(in);
        l->setFixedHeight(1);
        set_bg(l, LINE);
        scroll->box()->addWidget(l);
    }
    scroll->box()->addStretch(1);
}

}  // namespace dorzan
