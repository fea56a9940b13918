/*
 * Shows the form for one calendar item, personal or guild, and sends what was entered as a single
 * request. The constructor fills the fields from the given record, or from defaults when that
 * record is empty, and shows the window itself. pick() keeps the chosen reminder and the buttons
 * in step, and save() reads the fields at the moment of the click. Between a successful send and
 * the call of answered(), pending_ blocks another save.
 */
#include "community/cal_edit_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "community/cal.h"
#include "hub/app.h"
#include "ui/btn.h"
#include "ui/json_util.h"
#include "ui/kit_host.h"
#include "ui/platform_services.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {

// The record decides the verb before the kind does: a filled one always gives "고치기", while an
// empty one gives "올리기" for a guild event and "넣기" for a personal item.
QString edit_title(const QJsonObject& rec, const QString& kind) {
    const bool guild = kind == QLatin1String("guild");
    return (guild ? QStringLiteral("길드 일정 ") : QStringLiteral("일정 ")) +
           (!rec.isEmpty() ? QStringLiteral("고치기")
            : guild        ? QStringLiteral("올리기")
                           : QStringLiteral("넣기"));
}

}  // namespace

// Keeps its own copies of the record and kind, because save() needs them long after the caller's
// are gone. The day argument matters only when the record holds none.
CalEditWindow::CalEditWindow(App& app, const QJsonObject& rec, const QString& kind, const QString& day)
    : ChildWindow(&app.kit(), edit_title(rec, kind), 460, kind == QLatin1String("guild") ? 400 : 440),
      app_(app),
      rec_(rec),
      kind_(kind) {
    setObjectName(QStringLiteral("cal_edit"));
    const bool guild = kind_ == QLatin1String("guild");
    const int h = guild ? 400 : 440;
    setFixedSize(460, h);
    move(centred(parentWidget(), 460, 440));  // where the taller form stands, whichever is shown
    // A value the buttons do not offer starts from the default, so one button is always chosen.
    if (!rec_.isEmpty() && rec_.value("remind").isDouble()) {
        // A stored 30 selects the 30 minute button; a stored 15 matches no entry, so remind_ stays
        // at 10.
        const int r = inum<int>(rec_, "remind");
        for (const auto& [mins, text] : CAL_REMIND)
            if (mins == r) remind_ = r;
    }

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(22, 18, 22, 16);
    col->setSpacing(0);
    col->addWidget(label(this, edit_title(rec_, kind_), SILVER, 14, true));
    auto head = [&](const QString& text) {
        auto* l = label(this, text, DIM, 9);
        l->setContentsMargins(0, 12, 0, 4);
        col->addWidget(l);
    };
    head(QStringLiteral("제목"));
    title_ = entry(this, str(rec_, "title"), 40, 11);
    title_->setObjectName(QStringLiteral("cal_title"));
    col->addWidget(title_);
    head(QStringLiteral("날짜 · 시간 (시간을 비우면 하루 종일)"));
    auto* when = new QWidget(this);
    auto* wl = new QHBoxLayout(when);
    wl->setContentsMargins(0, 0, 0, 0);
    wl->setSpacing(6);
    day_ = entry(when, str(rec_, "day").isEmpty() ? day : str(rec_, "day"), 14);
    day_->setObjectName(QStringLiteral("cal_day"));
    // An existing item with no time must stay empty here, since that means all day. Only a new
    // personal item is offered 20:00.
    time_ = entry(when, !rec_.isEmpty() ? str(rec_, "time") : guild ? QString() : QStringLiteral("20:00"), 8);
    time_->setObjectName(QStringLiteral("cal_time"));
    wl->addWidget(day_);
    wl->addWidget(time_);
    QPointer<Entry> t(time_);
    wl->addWidget(new Btn(when, QStringLiteral("하루 종일"), [t] {
        if (t) t->clear();
    }));
    wl->addStretch(1);
    col->addWidget(when);
    if (!guild) {
        head(QStringLiteral("알림"));
        auto* row = new QWidget(this);
        auto* rl = new QHBoxLayout(row);
        rl->setContentsMargins(0, 0, 0, 0);
        rl->setSpacing(4);
        for (const auto& [mins, text] : CAL_REMIND) {
            // The binding is copied into a plain int because lambdas cannot capture structured
            // bindings before C++20.
            const int m = mins;
            auto* b = new Btn(
                row, text, [this, m] { pick(m); }, m == remind_, 9, 0, 26);
            remind_btns_.append({m, b});
            rl->addWidget(b);
        }
        rl->addStretch(1);
        col->addWidget(row);
    }
    head(guild ? QStringLiteral("한마디 (안 써도 됨)") : QStringLiteral("메모 (안 써도 됨)"));
    // The one field serves two keys, "word" for a guild event and "memo" for a personal item;
    // save() has to write the same key that is read here.
    text_ = entry(this, str(rec_, guild ? "word" : "memo"), 40, 10);
    text_->setObjectName(QStringLiteral("cal_text"));
    col->addWidget(text_);
    note_ = label(this, {}, RED, 9);
    note_->setObjectName(QStringLiteral("cal_note"));
    note_->setContentsMargins(0, 8, 0, 0);
    col->addWidget(note_);
    col->addStretch(1);
    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    foot->addWidget(new Btn(this, QStringLiteral("취소"), [this] { close(); }));
    foot->addSpacing(6);
    auto* ok = new Btn(
        this, QStringLiteral("저장"), [this] { save(); }, true);
    ok->setObjectName(QStringLiteral("cal_save"));
    foot->addWidget(ok);
    col->addLayout(foot);
    show();
    title_->setFocus();
}

// remind_ is set before the loop, which compares every button with it, so exactly the chosen one
// ends up strong.
void CalEditWindow::pick(int remind) {
    remind_ = remind;
    for (const auto& [m, b] : remind_btns_) b->set_strong(m == remind_);
}

void CalEditWindow::save() {
    // One save at a time: a second click while the first is unanswered would file the item twice.
    if (pending_) return;
    const bool guild = kind_ == QLatin1String("guild");
    QJsonObject req{{"do", guild ? "guild_ev_save" : "cal_save"},
                    {"title", title_->text().trimmed()},
                    {"day", day_->text().trimmed()},
                    {"time", cal_time_text(time_->text().trimmed())}};
    // The id goes back just as it came, tying the request to the existing item. A new item has
    // none, and the key is left out.
    if (rec_.contains("id")) req["id"] = rec_.value("id");
    if (guild) {
        req["word"] = text_->text();
    } else {
        req["memo"] = text_->text();
        req["remind"] = remind_;
    }
    // A refused send leaves pending_ false and the fields untouched, so the user can press save
    // again.
    if (!app_.send(req)) {
        note_->setText(QStringLiteral("연결이 끊겨 있습니다."));
        return;
    }
    note_->clear();
    pending_ = true;
}

}  // namespace dorzan
