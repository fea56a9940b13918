/*
 * Requests the patch notes, picks the rows worth showing and keeps the last seen version in a
 * small JSON file. notes_check and notes_open store a mode and send the same request; notes_show
 * reads that mode when the rows come, so the later of the two calls decides how an answer is
 * treated. In "new" mode the running version is marked seen when there is nothing to show, or else
 * when the user closes the window. That delay lets the window still read the previous version from
 * the file.
 */
#include "shell/patch_notes.h"

#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QSaveFile>
#include <QVBoxLayout>

#include "hub/app.h"
#include "shell/chars_state.h"
#include "ui/btn.h"
#include "ui/json_util.h"
#include "ui/pill.h"
#include "ui/platform_services.h"
#include "ui/scroller.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {
QString notes_path() {
    return base_dir() + "/" + QString::fromUtf8(NOTES_FILE);
}
}  // namespace

// {"seen":"1.2"} gives "1.2", while {"seen":5} and [] give an empty text. notes_pick treats the
// empty text and the missing value alike, but a file that can't be parsed is kept apart from one
// that merely holds no version.
std::optional<QString> notes_seen() {
    QFile f(notes_path());
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError) return std::nullopt;
    // A list or another kind of value holds no version.
    if (!doc.isObject()) return QString();
    const QJsonValue v = doc.object().value("seen");
    return v.isString() ? v.toString() : QString();
}

void notes_mark(const QString& version) {
    // QSaveFile writes to a temporary file and replaces the real one at commit, so a failed write
    // leaves the previous record intact.
    QSaveFile f(notes_path());
    const QByteArray body = QJsonDocument(QJsonObject{{"seen", version}}).toJson(QJsonDocument::Compact);
    if (!f.open(QIODevice::WriteOnly) || f.write(body) != body.size() || !f.commit())
        diag(QStringLiteral("패치노트 기록을 저장하지 못했습니다 : ") + f.errorString());
}

void notes_mark(App& app) {
    notes_mark(app.options().version);
}

QJsonArray notes_pick(const QJsonArray& rows, const QString& mode, const std::optional<QString>& seen,
                      const QString& running) {
    QJsonArray clean;
    // Applied in both modes, since the version is what the rows are compared by and headed with.
    for (const QJsonValue& v : rows)
        if (v.isObject() && v.toObject().value("ver").isString()) clean.append(v);
    if (mode != QLatin1String("new")) return clean;
    const auto cur = version_number(running);
    QJsonArray out;
    if (seen && !seen->isEmpty()) {
        const auto old = version_number(*seen);
        for (const QJsonValue& v : clean) {
            const auto n = version_number(v.toObject().value("ver").toString());
            // The upper bound keeps out notes for versions the user does not run yet. With seen
            // 1.2, running 1.4 and rows 1.5, 1.4, 1.3, 1.2, the result is 1.4 and 1.3.
            if (n > old && n <= cur) out.append(v);
        }
        return out;
    }
    for (const QJsonValue& v : clean) {
        // Rows are taken in the order given, so the list must come newest first for these to be
        // the latest three. With 1.5, 1.4, 1.3, 1.2, 1.1 and running 1.4, the result is 1.4, 1.3,
        // 1.2.
        if (out.size() >= 3) break;
        if (version_number(v.toObject().value("ver").toString()) <= cur) out.append(v);
    }
    return out;
}

void notes_check(App& app) {
    // Sent ahead of the version test, so it goes out even when the notes have already been seen.
    app.send({{"do", "party_auto_get"}});
    // A missing or unreadable file is an empty optional, which equals no version, so the notes are
    // then requested.
    if (notes_seen() == std::optional<QString>(app.options().version)) return;
    app.chars_state().notes_mode = QStringLiteral("new");
    app.send({{"do", "notes"}, {"app", "pc"}});
}

void notes_open(App& app) {
    app.chars_state().notes_mode = QStringLiteral("all");
    app.send({{"do", "notes"}, {"app", "pc"}});
}

void notes_show(App& app, const QJsonArray& rows) {
    const bool fresh = app.chars_state().notes_mode == QLatin1String("new");
    // The seen version matters only in "new" mode, so the file is not read for the full list.
    const QJsonArray picked = notes_pick(rows, app.chars_state().notes_mode,
                                         fresh ? notes_seen() : std::nullopt, app.options().version);
    // Marking here makes the next notes_check stop at its version test. An empty full list still
    // opens a window, which says that there are no notes.
    if (fresh && picked.isEmpty()) {
        notes_mark(app);
        return;
    }
    // A newer list replaces an open window without marking it seen.
    if (QWidget* old = app.chars_state().notes_win.data()) {
        // The window is hidden and deleted directly because closing it would run closeEvent and
        // done, and done would mark the version seen.
        app.chars_state().notes_win.clear();
        old->hide();
        old->deleteLater();
    }
    app.chars_state().notes_win = new NotesWindow(app, picked, fresh);
}

NotesWindow::NotesWindow(App& app, const QJsonArray& rows, bool fresh)
    : ChildWindow(&app.kit(), QStringLiteral("업데이트 소식"), W, H), app_(app), fresh_(fresh) {
    move(centred(parentWidget(), W, H));
    const QString ver = app.options().version;
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* head = new QWidget(this);
    set_bg(head, T("#1a2034"));
    head->setFixedHeight(60);
    auto* hr = new QHBoxLayout(head);
    hr->setContentsMargins(20, 0, 20, 0);
    hr->setSpacing(8);
    hr->addWidget(label(head, QStringLiteral("업데이트 소식"), SILVER, 15, true));
    hr->addWidget(new Pill(head, ver, T("#0c0e16"), GOLD, {}, 9, false, 8));
    hr->addStretch(1);
    // The file still names the previous version at this point, because a fresh window marks the
    // running one only in done.
    const std::optional<QString> seen = notes_seen();
    if (fresh && seen && !seen->isEmpty())
        hr->addWidget(label(head, QStringLiteral("지난번 %1 이후 바뀐 점").arg(*seen), DIM, 9));
    col->addWidget(head);
    col->addSpacing(6);

    auto* sc = new Scroller(this);
    auto* scroll_row = new QHBoxLayout;
    scroll_row->setContentsMargins(12, 0, 12, 0);
    scroll_row->addWidget(sc);
    col->addLayout(scroll_row, 1);
    QWidget* in = sc->inner();
    QVBoxLayout* box = sc->box();
    if (rows.isEmpty()) {
        box->addSpacing(30);
        box->addWidget(label(in, QStringLiteral("아직 적힌 패치노트가 없습니다"), FAINT, 9), 0,
                       Qt::AlignHCenter);
        box->addSpacing(30);
    }
    bool first = true;
    for (const QJsonValue& v : rows) {
        const QJsonObject r = v.toObject();
        auto* line = new QHBoxLayout;
        line->setContentsMargins(12, 10, 12, 4);
        line->setSpacing(0);
        line->addWidget(label(in, str(r, "ver"), SILVER, 12, true));
        line->addSpacing(8);
        line->addWidget(label(in, str(r, "date"), FAINT, 9));
        // Only the top row can carry the tag. If the list begins with a version newer than the
        // running one, no row gets it.
        if (first && str(r, "ver") == ver) {
            line->addSpacing(8);
            line->addWidget(new Pill(in, QStringLiteral("최신"), T("#0c0e16"), GREEN, {}, 8, false, 6));
        }
        line->addStretch(1);
        box->addLayout(line);
        first = false;
        for (const QJsonValue& it : list(r, "items")) {
            if (!it.isString()) continue;
            auto* ir = new QHBoxLayout;
            ir->setContentsMargins(12 + 6, 2, 12, 2);
            ir->setSpacing(8);
            QLabel* dot = label(in, QStringLiteral("•"), T("#78a0ff"), 11);
            dot->setAlignment(Qt::AlignTop);
            ir->addWidget(dot, 0, Qt::AlignTop);
            QLabel* text = label(in, it.toString(), SILVER, 10);
            text->setWordWrap(true);
            // A fixed width gives the wrapped text a definite height. The window's 600 less 24 of
            // outer margins and 30 of row margins leaves 546 for the dot, the gap of 8, these 490
            // and a scroll bar.
            text->setFixedWidth(490);
            text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            ir->addWidget(text, 0, Qt::AlignTop);
            ir->addStretch(1);
            box->addLayout(ir);
        }
        box->addSpacing(8);
        auto* rule = new QWidget(in);
        set_bg(rule, LINE);
        rule->setFixedHeight(1);
        auto* rr = new QHBoxLayout;
        rr->setContentsMargins(12, 0, 12, 0);
        rr->addWidget(rule);
        box->addLayout(rr);
    }
    // Takes up the spare height, so a short list stays at the top.
    box->addStretch(1);

    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(20, 14, 20, 14);
    foot->addWidget(
        label(this, QStringLiteral("정보 화면 → [패치노트 보기] 에서 다시 볼 수 있어요"), FAINT, 8));
    foot->addStretch(1);
    foot->addWidget(new Btn(
        this, QStringLiteral("확인"), [this] { done(); }, true, 10, 100, 32));
    col->addLayout(foot);
    show();
}

// The single way out for the button and the window's close. deleteLater leaves the object alive
// for a while, so gone_ keeps a second call from marking and deleting again.
void NotesWindow::done() {
    if (gone_) return;
    gone_ = true;
    if (fresh_) notes_mark(app_);
    // The handle may already point to a newer window, which must not be forgotten when this one
    // goes.
    if (app_.chars_state().notes_win == this) app_.chars_state().notes_win.clear();
    hide();
    deleteLater();
}

void NotesWindow::closeEvent(QCloseEvent* e) {
    // The event is refused so that Qt does not close the window itself; done hides and deletes it,
    // the same as for the button.
    e->ignore();
    done();
}

}  // namespace dorzan
