/*
 * Shows a player's medals out of the profile JSON: a block with the first three, a window with all
 * of them by season, and a picker for the one worn beside the name. The key made by medal_key
 * links these parts, since it is compared with the profile's "medal" to mark the worn one and sent
 * by medal_pick to change it. A choice is not applied locally; medal_pick_done waits for the reply
 * and then requests the profile again. Both windows work on the profile copy they were opened
 * with.
 */
#include "community/awards.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QVBoxLayout>
#include <algorithm>

#include "hub/app.h"
#include "ui/btn.h"
#include "ui/click.h"
#include "ui/json_util.h"
#include "ui/kit_host.h"
#include "ui/layout.h"
#include "ui/texts.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {

// Reads the two digits after a four-digit year and a separator: "2024-03" gives 3. Text that is
// too short or has no number there gives 0, which the texts below then show as month 0.
int month_number(const Award& a) {
    const QString m = str(a, "month");
    if (m.size() < 7) return 0;
    bool ok = false;
    const int n = m.mid(5, 2).toInt(&ok);
    return ok ? n : 0;
}

int rank_of(const Award& a) {
    return inum<int>(a, "rank");
}
int size_of(const Award& a) {
    return inum<int>(a, "size");
}

// The award's picture, or nothing for a rank outside the podium or a picture that cannot be made.
std::optional<QPixmap> award_pic(App& app, const Award& a, int px) {
    const int rank = rank_of(a);
    if (rank < 1 || rank > 3) return std::nullopt;
    return rank_icon(app.medal_state(), size_of(a), str(a, "boss"), rank, px, medal_style(a));
}

// Sized in device-independent pixels, so a 56 px pixmap with a pixel ratio of 2 takes up 28.
QLabel* pic_label(QWidget* parent, const QPixmap& pm) {
    auto* l = new QLabel(parent);
    l->setPixmap(pm);
    l->setFixedSize(pm.deviceIndependentSize().toSize());
    return l;
}

// No stored medal becomes "none", the same word as the picker's empty cell. No real key can equal
// it, since each contains separators.
QString picked_medal(const QJsonObject& profile) {
    const QString m = str(profile, "medal");
    return m.isEmpty() ? QStringLiteral("none") : m;
}

}  // namespace

// Month, boss, size and rank in this order, for example "2024-03|브리 레흐|8|1". It is compared as
// plain text with the profile's value, so a change in order, separator or boss spelling would
// leave the worn medal unmarked.
QString medal_key(const Award& award) {
    return QStringList{str(award, "month"), str(award, "boss"), QString::number(size_of(award)),
                       QString::number(rank_of(award))}
        .join('|');
}

QString award_season(const Award& award) {
    return QString::number(month_number(award)) + QStringLiteral("월 시즌");
}

// The first day of the month after the season. The remainder carries December into January: 12 %
// 12 + 1 = 1, while 3 gives 4.
QString award_given(const Award& award) {
    return QString::number(month_number(award) % 12 + 1) + QStringLiteral("월 1일");
}

QString RANK_FG(int rank) {
    switch (rank) {
        case 1:
            return T("#e6c86e");
        case 2:
            return T("#dfe4f0");
        case 3:
            return T("#e39a5e");
        default:
            return SILVER;
    }
}

// Entries that are not objects are left out, so the counts shown in the headings cover usable
// awards only. The list order is kept, and awards_block relies on it when it presents the first
// three as the latest.
QList<Award> awards_of(const QJsonObject& profile) {
    QList<Award> out;
    for (const QJsonValue& v : list(profile, "awards"))
        if (v.isObject()) out << v.toObject();
    return out;
}

QWidget* award_row(App& app, QWidget* parent, const Award& award, const QString& bg, bool mine,
                   bool representative, int px) {
    // One award as picture, two text lines and an optional chip. The worn medal gets a plain chip
    // in anyone's list; only in the user's own list do the others get a clickable one.
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("award_row"));
    set_bg(row, bg);
    QHBoxLayout* rl = bare_row(row);
    rl->setContentsMargins(2, 3, 4, 3);
    // Without a picture neither label nor gap is added, and the text moves to the left edge.
    if (const auto pm = award_pic(app, award, px)) {
        rl->addWidget(pic_label(row, *pm), 0, Qt::AlignVCenter);
        rl->addSpacing(8);
    }
    // The two text lines are nested layouts, not widgets: a window of 600 awards makes 1,200 fewer.
    auto* tl = new QVBoxLayout;
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(0);
    auto* fl = new QHBoxLayout;
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(0);
    const QString lead = award_season(award) + QStringLiteral(" · ") + str(award, "boss") +
                         QStringLiteral(" · ") + QString::number(size_of(award)) + QStringLiteral("인 · ");
    fl->addWidget(label(row, lead, SILVER, 9));
    fl->addWidget(
        label(row, QString::number(rank_of(award)) + QStringLiteral("위"), RANK_FG(rank_of(award)), 9, true));
    fl->addStretch(1);
    tl->addLayout(fl);
    QString second;
    // The time is shown only if it is a number; with a missing or null value the line begins with
    // the award date.
    if (award.value(QLatin1String("secs")).isDouble())
        second =
            QStringLiteral("기록 ") + fmt_secs(award.value(QLatin1String("secs"))) + QStringLiteral(" · ");
    second += award_given(award) + QStringLiteral(" 수여");
    tl->addWidget(label(row, second, FAINT, 8));
    rl->addLayout(tl, 1);
    if (representative) {
        auto* c = chip(row, QStringLiteral("대표"), T("#e6c86e"), T("#1a1408"), T("#e6c86e"));
        c->setObjectName(QStringLiteral("medal_on"));
        rl->addWidget(c, 0, Qt::AlignVCenter);
    } else if (mine) {
        auto* c = chip(row, QStringLiteral("대표로"), bg, T("#96beff"), T("#3c4a70"));
        c->setObjectName(QStringLiteral("medal_make"));
        QPointer<App> ap(&app);
        // The key is worked out now and copied into the handler, as the award reference does not
        // last until the click.
        const QString key = medal_key(award);
        on_click(c, [ap, key] {
            if (ap) medal_pick(*ap, key);
        });
        rl->addWidget(c, 0, Qt::AlignVCenter);
    }
    return row;
}

QWidget* awards_block(App& app, QWidget* parent, const QJsonObject& profile, const QString& bg, bool mine,
                      int margin) {
    const QList<Award> awards = awards_of(profile);
    // There is no block at all for a player without awards, so the caller has to handle a null
    // result.
    if (awards.isEmpty()) return nullptr;
    const QString medal = picked_medal(profile);
    auto* block = new QWidget(parent);
    block->setObjectName(QStringLiteral("awards_block"));
    set_bg(block, bg);
    QVBoxLayout* bl = bare_col(block);
    bl->setContentsMargins(margin, 0, margin, 0);
    auto* head = new QWidget(block);
    head->setObjectName(QStringLiteral("awards_head"));
    QHBoxLayout* hl = bare_row(head);
    hl->setContentsMargins(0, 12, 0, 4);
    hl->addWidget(label(head, QStringLiteral("최근 수상"), T("#e8c870"), 9));
    hl->addStretch(1);
    hl->addWidget(label(head, QStringLiteral("받은 훈장 %1개").arg(awards.size()), FAINT, 8));
    bl->addWidget(head);

    auto* box = new RoundBox(block, T("#12151f"), LINE, 10, 8, true);
    // Fewer than three awards give fewer rows. The worn medal is marked only if it is among those
    // shown.
    for (int i = 0; i < std::min<qsizetype>(3, awards.size()); ++i)
        box->box()->addWidget(
            award_row(app, box->inner(), awards[i], T("#12151f"), mine, medal_key(awards[i]) == medal));
    bl->addWidget(box);
    bl->addSpacing(6);

    auto* more = new RoundBox(block, T("#10131d"), LINE, 9, 6, true);
    more->setObjectName(QStringLiteral("awards_more"));
    auto* link =
        label(more->inner(), QStringLiteral("수상기록 전체 보기 (%1) ›").arg(awards.size()), T("#96beff"), 9);
    link->setAlignment(Qt::AlignCenter);
    more->box()->addWidget(link);
    QPointer<App> ap(&app);
    // The handler carries its own copy of the profile, so the window lists the awards this block
    // was built from.
    auto open = [ap, profile] {
        if (ap) new AwardsWindow(*ap, profile);
    };
    on_click(more, open);
    link->setCursor(Qt::PointingHandCursor);
    bl->addWidget(more);
    return block;
}

void medal_pick(App& app, const QString& key) {
    // An empty key also means wearing no medal, and is sent as "none".
    app.send({{"do", "medal_pick"}, {"pick", key.isEmpty() ? QStringLiteral("none") : key}});
}

// After success the profile of the signed-in user is requested again, so the new medal comes from
// the reply and not from what was clicked. A refusal changes nothing.
void medal_pick_done(App& app, const QJsonObject& reply) {
    if (!truthy(reply, "ok")) {
        app.notice(QStringLiteral("그 훈장은 고를 수 없어요."), false);
        return;
    }
    app.notice(QStringLiteral("대표 훈장을 바꿨어요."), true);
    app.send({{"do", "profile"}, {"nick", app.me.nick}});
}

AwardsWindow::AwardsWindow(App& app, const QJsonObject& profile)
    : ChildWindow(&app.kit(), show_nick(str(profile, "nick")) + QStringLiteral(" · 수상기록"), 400, 520) {
    setObjectName(QStringLiteral("awards_window"));
    const QList<Award> awards = awards_of(profile);
    const QString medal = picked_medal(profile);
    // Decides whether the rows offer a choice and whether the picker button appears.
    const bool mine = app.is_me(str(profile, "nick"));
    QVBoxLayout* col = bare_col(this);
    scroll_ = new Scroller(this, MAIN_BG);
    col->addWidget(scroll_);
    QWidget* in = scroll_->inner();
    QVBoxLayout* box = scroll_->box();

    auto* head = new QWidget(in);
    QHBoxLayout* hl = bare_row(head);
    hl->setContentsMargins(18, 14, 18, 6);
    hl->addWidget(label(head, QStringLiteral("수상기록"), SILVER, 12, true));
    hl->addSpacing(8);
    hl->addWidget(label(head, QStringLiteral("받은 훈장 %1개").arg(awards.size()), FAINT, 8), 0,
                  Qt::AlignBottom);
    hl->addStretch(1);
    if (mine) {
        QPointer<App> ap(&app);
        auto* b = new Btn(
            head, QStringLiteral("대표 훈장 바꾸기"),
            [ap, profile] {
                if (ap) new MedalPicker(*ap, profile);
            },
            false, 8, 0, 24);
        b->setObjectName(QStringLiteral("medal_picker_open"));
        hl->addWidget(b);
    }
    box->addWidget(head);

    // Seasons newest first; the awards of one season in list order.
    QMap<QString, QList<Award>> by_month;
    for (const Award& a : awards) by_month[str(a, "month")] << a;
    for (auto it = by_month.cend(); it != by_month.cbegin();) {
        // The step back comes before the first use, because cend() points past the last season. An
        // empty map never enters the loop.
        --it;
        auto* sec = new QWidget(in);
        QVBoxLayout* sl = bare_col(sec);
        sl->setContentsMargins(18, 0, 18, 0);
        auto* sh = new QWidget(sec);
        QHBoxLayout* shl = bare_row(sh);
        shl->setContentsMargins(0, 10, 0, 2);
        // first() needs a non-empty list, which holds because a season enters the map only when an
        // award is appended to it.
        shl->addWidget(label(sh, award_season(it->first()), T("#e8c870"), 9, true));
        shl->addSpacing(6);
        // A text comparison, which works for the same reason as the map order.
        const bool flag = it.key() >= QLatin1String(MEDAL_FLAG_FROM);
        shl->addWidget(
            label(sh, flag ? QStringLiteral("깃발 문장") : QStringLiteral("첫 시즌 훈장"), FAINT, 8), 0,
            Qt::AlignBottom);
        shl->addStretch(1);
        sl->addWidget(sh);
        auto* rb = new RoundBox(sec, T("#12151f"), LINE, 10, 8, true);
        for (const Award& a : *it)
            rb->box()->addWidget(
                award_row(app, rb->inner(), a, T("#12151f"), mine, medal_key(a) == medal, 28));
        sl->addWidget(rb);
        box->addWidget(sec);
    }
    box->addSpacing(14);
    box->addStretch(1);
    show();
}

// Holds the choice in pick_ until it is saved, beginning with the medal worn now. The layout is
// created once here, and draw fetches it through layout() each time to put a new body into it.
MedalPicker::MedalPicker(App& app, const QJsonObject& profile)
    : ChildWindow(&app.kit(), QStringLiteral("대표 훈장 고르기"), 400, 520),
      app_(app),
      got_(profile),
      pick_(picked_medal(profile)) {
    setObjectName(QStringLiteral("medal_picker"));
    QVBoxLayout* col = bare_col(this);
    (void)col;
    draw();
    show();
}

// Builds the whole content again from got_ and pick_; there is no partial update, so marked cell
// and preview cannot differ.
void MedalPicker::draw() {
    QVBoxLayout* col = qobject_cast<QVBoxLayout*>(layout());
    if (body_) {
        body_->hide();
        // A redraw is started by a click on a cell inside this old body. Deleting at once would
        // destroy the cell while its handler is still running, so deletion waits for the event
        // loop, and hiding takes the body out of the layout meanwhile.
        body_->deleteLater();
    }
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("picker_body"));
    QVBoxLayout* bl = bare_col(body_);
    col->addWidget(body_);

    auto* scroll = new Scroller(body_, MAIN_BG);
    bl->addWidget(scroll, 1);
    QWidget* in = scroll->inner();
    QVBoxLayout* box = scroll->box();
    auto* t = label(in, QStringLiteral("대표 훈장"), SILVER, 12, true);
    t->setContentsMargins(18, 14, 18, 0);
    box->addWidget(t);
    auto* sub = label(
        in, QStringLiteral("닉네임 옆에 보일 훈장을 골라 주세요 · 채팅 · 접속자 · 프로필 · 파티 어디서나"),
        FAINT, 8);
    sub->setWordWrap(true);
    sub->setContentsMargins(18, 2, 18, 8);
    box->addWidget(sub);

    const QList<Award> awards = awards_of(got_);
    auto* grid_box = new QWidget(in);
    auto* grid = new QGridLayout(grid_box);
    grid->setContentsMargins(14, 0, 14, 0);
    grid->setSpacing(8);  // 4 px around every cell
    for (int c = 0; c < 3; ++c) {
        grid->setColumnStretch(c, 1);
        grid->setColumnMinimumWidth(c, 112);
    }
    const int shown = std::min<int>(MEDAL_PICK_CELLS, int(awards.size()));
    QPointer<MedalPicker> self(this);
    // Runs one step past the medals for the cell that wears none. With five medals shown, i = 5 is
    // that cell, in row 1 and column 2; without awards it is the only one.
    for (int i = 0; i <= shown; ++i) {
        const bool none = i == shown;
        const QString key = none ? QStringLiteral("none") : medal_key(awards[i]);
        // A worn medal older than the cells shown marks no cell, yet stays chosen in pick_ until
        // another is clicked.
        const bool on = key == pick_;
        auto* cell =
            new RoundBox(grid_box, on ? T("#1e1a10") : T("#12151f"), on ? T("#e6c86e") : LINE, 10, 6, true);
        cell->setObjectName(on ? QStringLiteral("cell_on") : QStringLiteral("cell"));
        cell->setProperty("key", key);
        QVBoxLayout* cl = cell->box();
        cl->setSpacing(0);
        QWidget* ci = cell->inner();
        auto centred = [&](QLabel* l) {
            l->setAlignment(Qt::AlignCenter);
            cl->addWidget(l);
        };
        if (none) {
            centred(label(ci, QStringLiteral("\n훈장\n달지 않기\n"), FAINT, 8));
        } else {
            const Award& a = awards[i];
            if (const auto pm = award_pic(app_, a, 44))
                cl->addWidget(pic_label(ci, *pm), 0, Qt::AlignHCenter);
            centred(label(ci, award_season(a), DIM, 7));
            QString boss = str(a, "boss");
            // Shortened for display only; the key above was made from the full name.
            if (boss == QLatin1String("브리 레흐")) boss = QStringLiteral("브리");
            centred(label(ci, boss, SILVER, 8));
            auto* line = new QWidget(ci);
            QHBoxLayout* ll = bare_row(line);
            ll->addStretch(1);
            ll->addWidget(label(line, QString::number(size_of(a)) + QStringLiteral("인 "), SILVER, 8));
            ll->addWidget(label(line, QString::number(rank_of(a)) + QStringLiteral("위"), RANK_FG(rank_of(a)),
                                8, true));
            ll->addStretch(1);
            cl->addWidget(line);
        }
        // The QPointer covers a window that has been destroyed by the time the handler runs.
        on_click(cell, [self, key] {
            if (self) self->choose(key);
        });
        grid->addWidget(cell, i / 3, i % 3);
    }
    box->addWidget(grid_box);

    // Medals beyond the limit get no cell, so the note gives their number and says where they can
    // be chosen.
    if (awards.size() > MEDAL_PICK_CELLS) {
        auto* note =
            label(in,
                  QStringLiteral("예전 훈장 %1개는 [수상기록 전체 보기] 에서 [대표로] 를 눌러 고를 수 있어요")
                      .arg(awards.size() - MEDAL_PICK_CELLS),
                  FAINT, 8);
        note->setObjectName(QStringLiteral("older_note"));
        note->setWordWrap(true);
        note->setContentsMargins(18, 4, 18, 0);
        box->addWidget(note);
    }

    auto* look = label(in, QStringLiteral("이렇게 보여요"), DIM, 8);
    look->setContentsMargins(18, 10, 18, 2);
    box->addWidget(look);
    auto* preview = new QWidget(in);
    preview->setObjectName(QStringLiteral("preview"));
    QHBoxLayout* pl = bare_row(preview);
    pl->setContentsMargins(18, 0, 18, 8);
    // Searches all awards and not only those with a cell, so an older worn medal also appears in
    // the preview. With "none" nothing matches and the name stands alone.
    for (const Award& a : awards) {
        if (medal_key(a) != pick_) continue;
        if (const auto pm = award_pic(app_, a, 18)) {
            auto* pic = pic_label(preview, *pm);
            pic->setObjectName(QStringLiteral("preview_pic"));
            pl->addWidget(pic);
            pl->addSpacing(4);
        }
        break;
    }
    pl->addWidget(label(preview, bare(str(got_, "nick")), SILVER, 9, true));
    pl->addSpacing(6);
    pl->addWidget(label(preview, QStringLiteral("안녕하세요!"), SILVER, 9));
    pl->addStretch(1);
    box->addWidget(preview);
    box->addStretch(1);

    auto* foot = new QWidget(body_);
    QHBoxLayout* fl = bare_row(foot);
    fl->setContentsMargins(16, 12, 16, 12);
    fl->addStretch(1);
    // Closing is enough to cancel, as the choice has not left this window yet.
    fl->addWidget(new Btn(foot, QStringLiteral("취소"), [self] {
        if (self) self->close();
    }));
    fl->addSpacing(6);
    auto* ok = new Btn(
        foot, QStringLiteral("대표 훈장으로 정하기"),
        [self] {
            if (self) self->save();
        },
        true);
    ok->setObjectName(QStringLiteral("medal_save"));
    fl->addWidget(ok);
    bl->addWidget(foot);
}

void MedalPicker::choose(const QString& key) {
    // Copied before the redraw, which then marks the new cell and updates the preview. Nothing is
    // sent yet.
    pick_ = key;
    draw();
}

// Sends the choice even if it is unchanged and closes without waiting; the result is reported by
// medal_pick_done.
void MedalPicker::save() {
    medal_pick(app_, pick_);
    close();
}

}  // namespace dorzan
