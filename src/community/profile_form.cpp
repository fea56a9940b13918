/*
 * Shows the profile editing form: a one-line introduction, buttons for arcana, times and places,
 * and the user's characters. The choices live in a draft in the hub's profile state, not in the
 * widgets: typed() and pick() write to it, paint() colours the buttons from it, and save() turns
 * it into a request. The widgets are made before the first fill() and paint(), which write to
 * them.
 */
#include "community/profile_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "community/profile_draft.h"
#include "community/profile_state.h"
#include "hub/app.h"
#include "market/party_places.h"
#include "shell/own_chars.h"
#include "ui/btn.h"
#include "ui/layout.h"
#include "ui/texts.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {}  // namespace

// `info` may be absent; the form then shows the draft as it stands, and fill() can bring the
// profile in later.
ProfileForm::ProfileForm(App& app, QWidget* parent, const std::optional<QJsonObject>& info,
                         std::function<void()> cancel, const QString& bg)
    : QFrame(parent), app_(app), bg_(bg), cancel_(std::move(cancel)) {
    setObjectName(QStringLiteral("profile_form"));
    set_bg(this, bg_);
    // A touched draft outlives rebuilds of the page; an untouched one starts from the profile.
    if (!draft().touched) draft() = ProfileDraft{};
    col_ = new QVBoxLayout(this);
    col_->setContentsMargins(0, 0, 0, 0);
    col_->setSpacing(0);

    auto* head = new QWidget(this);
    QHBoxLayout* hl = bare_row(head);
    hl->addWidget(label(head, QStringLiteral("프로필 고치기"), SILVER, 11, true));
    hl->addStretch(1);
    QPointer<ProfileForm> self(this);
    auto* no = new Btn(
        head, QStringLiteral("취소"),
        [self] {
            // The pointer guards against a form already gone, and the second check against an
            // empty cancel function.
            if (self && self->cancel_) self->cancel_();
        },
        false, 9, 0, 24);
    no->setObjectName(QStringLiteral("form_cancel"));
    hl->addWidget(no);
    hl->addSpacing(4);
    auto* ok = new Btn(
        head, QStringLiteral("저장"),
        [self] {
            if (self) self->save();
        },
        true, 9, 0, 24);
    ok->setObjectName(QStringLiteral("form_save"));
    hl->addWidget(ok);
    col_->addWidget(head);

    title_of(QStringLiteral("한마디 (60자까지)"), 6);
    word_ = hint_entry(
        this, QStringLiteral("나를 한 줄로 소개해 주세요"),
        [self] {
            if (self) self->typed();
        },
        0);
    word_->setObjectName(QStringLiteral("profile_word_field"));
    word_->setFixedHeight(word_->sizeHint().height() + 3);
    // The card's style sheet would otherwise paint the field's base in the style's own colour.
    word_->setStyleSheet(QStringLiteral("QLineEdit{background:%1;border:0px;}").arg(FIELD));
    connect(word_, &QLineEdit::textEdited, this, [this] { typed(); });
    col_->addWidget(word_);

    title_of(QStringLiteral("주 아르카나"));
    // The ten names are split into two groups of five, so the sixth opens a new line even if the
    // width has room left.
    flow({ARCANA.mid(0, 5), ARCANA.mid(5)}, QStringLiteral("main"));
    title_of(QStringLiteral("부 아르카나 (안 골라도 됨)"));
    flow({ARCANA.mid(0, 5), ARCANA.mid(5)}, QStringLiteral("sub"));
    title_of(QStringLiteral("주 활동 시간 (여러 개)"));
    flow({PROFILE_TIMES}, QStringLiteral("time"));
    title_of(QStringLiteral("자주 가는 곳 (3개까지)"));
    QList<QStringList> groups;
    for (const auto& g : PLACE_GROUPS) {
        QStringList names;
        for (const auto& [name, top] : g) names << name;
        groups << names;
    }
    flow(groups, QStringLiteral("place"), true);
    chars_box();
    err_ = label(this, {}, RED, 8);
    err_->setObjectName(QStringLiteral("form_err"));
    err_->setContentsMargins(0, 6, 0, 0);
    col_->addWidget(err_);

    if (info) fill(*info);
    // fill() returns early for a touched draft, so its word is put back into the field here, and
    // the paint() below does the same for its buttons.
    if (!draft().word.isEmpty()) word_->set_value(draft().word);
    paint();
}

ProfileDraft& ProfileForm::draft() const {
    return app_.profile_state().profile_draft;
}

void ProfileForm::title_of(const QString& text, int above) {
    auto* t = label(this, text, DIM, 8);
    t->setContentsMargins(0, above, 0, 3);
    col_->addWidget(t);
}

// Lays the buttons out in lines, with each group starting on a new one. With a width of 300 and
// buttons of 90, three take 90 + 92 + 92 = 274; a fourth would need 366 and opens the next line.
void ProfileForm::flow(const QList<QStringList>& groups, const QString& kind, bool line_after_first,
                       int width) {
    QPointer<ProfileForm> self(this);
    bool first_line = true;
    for (int g = 0; g < groups.size(); ++g) {
        QHBoxLayout* ll = nullptr;
        int used = 0;
        for (const QString& name : groups[g]) {
            auto* b = new Btn(
                this, name,
                [self, kind, name] {
                    if (self) self->pick(kind, name);
                },
                false, 9, 0, 22, bg_, {}, 10);
            // Measured first: a button that would pass the width opens a new line.
            const int w = b->body_width();
            if (!ll || used + 2 + w > width) {
                if (!first_line) col_->addSpacing(2);
                first_line = false;
                auto* line = new QWidget(this);
                ll = bare_row(line, 2);
                ll->addStretch(1);
                col_->addWidget(line);
                used = 0;
            } else {
                used += 2;
            }
            b->setParent(ll->parentWidget());
            // The last item of the line is the stretch, so inserting before it keeps the buttons
            // together on the left.
            ll->insertWidget(ll->count() - 1, b);
            used += w;
            // The kind is part of the key because the same arcana name has one button under "main"
            // and another under "sub".
            btns_.insert({kind, name}, b);
        }
        // The line is drawn after the first group if another follows. first_line is set again
        // because the 3 pixels below it already make the gap.
        if (line_after_first && g == 0 && groups.size() > 1) {
            col_->addSpacing(1);
            col_->addWidget(hline(this, T("#1e2332")));
            col_->addSpacing(3);
            first_line = true;
        }
    }
}

// Lists the characters with the buttons to switch, remove and add. The names and counts are read
// once here, so a later change shows when the form is built again.
void ProfileForm::chars_box() {
    title_of(QStringLiteral("내 캐릭터"), 12);
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("chars_box"));
    card->setStyleSheet(
        QStringLiteral("QFrame#chars_box{background:%1;border:1px solid %2;}").arg(T("#12151f"), LINE));
    auto* cl = new QVBoxLayout(card);
    cl->setContentsMargins(1, 1, 1, 1);
    cl->setSpacing(0);
    const QStringList chars = my_chars(app_);
    const QString main = known_main(app_);
    const int alts = alt_count(app_);
    // The buttons here act on the hub, not on the form, so they guard the hub's pointer.
    QPointer<App> ap(&app_);
    for (const QString& c : chars) {
        const bool cur = c == app_.me.nick;
        const bool is_main = c == main;
        const QString row_bg = cur ? T("#1a2034") : T("#12151f");
        auto* row = new QWidget(card);
        row->setObjectName(cur ? QStringLiteral("char_now") : QStringLiteral("char_row"));
        set_bg(row, row_bg);
        QHBoxLayout* rl = bare_row(row);
        auto* bar = new QWidget(row);
        bar->setFixedWidth(3);
        // The bar is there on each row, in the row's own colour when not current, so the texts
        // line up.
        set_bg(bar, cur ? T("#78a0ff") : row_bg);
        rl->addWidget(bar);
        rl->addSpacing(9);
        auto* in = new QWidget(row);
        QHBoxLayout* il = bare_row(in);
        il->setContentsMargins(0, 7, 10, 7);
        il->addWidget(srv_tag(in, c), 0, Qt::AlignVCenter);
        il->addSpacing(6);
        il->addWidget(label(in, bare(c), SILVER, 10, true));
        il->addSpacing(6);
        il->addWidget(is_main ? label(in, QStringLiteral("본캐"), GOLD, 8)
                              : label(in, QStringLiteral("부계정"), DIM, 8),
                      0, Qt::AlignVCenter);
        il->addStretch(1);
        // The character in use gets a mark instead of buttons. Another one can be switched to, and
        // removed as well unless it is the main character.
        if (cur) {
            il->addWidget(label(in, QStringLiteral("● 지금 쓰는 중"), GREEN, 8));
        } else {
            auto* use = new Btn(
                in, QStringLiteral("이 캐릭터로 바꾸기"),
                [ap, c] {
                    if (ap) alt_use(*ap, c);
                },
                false, 8, 0, 22, row_bg);
            use->setObjectName(QStringLiteral("alt_use"));
            il->addWidget(use);
            if (!is_main) {
                il->addSpacing(4);
                auto* del = new Btn(
                    in, QStringLiteral("빼기"),
                    [ap, c] {
                        if (ap) alt_del(*ap, c);
                    },
                    false, 8, 0, 22, row_bg, RED);
                del->setObjectName(QStringLiteral("alt_del"));
                il->addWidget(del);
            }
        }
        rl->addWidget(in, 1);
        cl->addWidget(row);
        cl->addWidget(hline(card, LINE));
    }
    col_->addWidget(card);
    auto* under = new QWidget(this);
    QHBoxLayout* ul = bare_row(under);
    ul->setContentsMargins(0, 6, 0, 0);
    // At the limit the add button is left out, while the note with the count stays.
    if (alts < ALT_MAX) {
        auto* add = new Btn(
            under, QStringLiteral("+ 부계정 등록"),
            [ap] {
                if (ap) alt_add_open(*ap);
            },
            true, 8, 0, 22);
        add->setObjectName(QStringLiteral("alt_add"));
        ul->addWidget(add, 0, Qt::AlignTop);
        ul->addSpacing(8);
    }
    auto* note =
        label(under,
              QStringLiteral("부계정 %1/%2 · 친구 · 쪽지 · 메시지 · 길드는 같이 씁니다 · 부계정 판은 본캐 "
                             "기록에 합쳐지고 순위 등록은 안 됩니다")
                  .arg(alts)
                  .arg(ALT_MAX),
              FAINT, 8);
    note->setWordWrap(true);
    ul->addWidget(note, 1);
    col_->addWidget(under);
}

void ProfileForm::typed() {
    // While the hint shows, the field counts as empty, so the hint text does not become the user's
    // word.
    draft().word = word_->hint_showing() ? QString() : word_->text();
    draft().touched = true;
}

void ProfileForm::pick(const QString& kind, const QString& name) {
    err_->clear();
    // An accepted pick returns an empty text, which leaves the message line blank; a refused one
    // puts its reason there.
    err_->setText(draft().pick(kind, name));
    paint();
}

void ProfileForm::paint() {
    for (auto it = btns_.cbegin(); it != btns_.cend(); ++it) {
        Btn* b = it.value();
        if (!b) continue;
        // A pick can change several buttons at once, such as the old main, the new one and a
        // cleared sub, so all are set again from the draft.
        b->set_strong(draft().on(it.key().first, it.key().second));
        b->set_fg(draft().greyed(it.key().first, it.key().second) ? T("#50566c") : SILVER);
    }
}

void ProfileForm::fill(const QJsonObject& info) {
    // Checked here too, not just in the draft, so a profile that arrives late does not write to a
    // field being edited.
    if (draft().touched) return;
    draft().fill(info);
    if (!draft().word.isEmpty()) word_->set_value(draft().word);
    paint();
}

// A word that is too long puts its reason on the message line and sends nothing. After sending,
// the draft and its `touched` mark are left as they are here.
void ProfileForm::save() {
    QString why;
    if (const auto req = draft().save(&why)) {
        err_->clear();
        app_.send(*req);
    } else {
        err_->setText(why);
    }
}

}  // namespace dorzan
