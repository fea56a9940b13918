/*
 * Puts public chat on screen and keeps it in step with the per-channel buffers. An arriving line
 * passes an id check, joins its channel's buffer, and is then either appended to the visible list
 * or marked as unseen on the menu and tab. Changes that cannot be patched in place go through
 * show_page, and build_chat makes a new panel from the buffers. Whatever replaces a buffer must
 * also refresh its entry in chat_low, because the trim on arrival relies on that time bound.
 * Handlers reach the widgets through chat_panel, which gives null when no panel is there.
 */
#include "community/chat.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "community/chat_model.h"
#include "community/chat_row.h"
#include "community/chat_state.h"
#include "community/friends.h"
#include "hub/app.h"
#include "hub/hooks.h"
#include "shell/home_page.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "ui/btn.h"
#include "ui/chat_view.h"
#include "ui/compose.h"
#include "ui/json_util.h"
#include "ui/texts.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {

// This is both the tab's text and the channel key: it is compared with chat_ch, looked up in
// chat_buf and sent as "ch". Changing the wording would change the key as well.
const QString ALL = QStringLiteral("전체");
const QString DOT = QStringLiteral("  •");

bool page_shown(const App& app) {
    return app.chat_state().chat_view && shown_page(app) == QLatin1String("chat");
}

// Keeps "no answer yet" apart from an answer of false. chat_more_button goes by the number of
// lines in the first case and obeys the flag in the second.
std::optional<bool> more_flag(const App& app, const QString& ch) {
    if (!app.chat_state().chat_more.contains(ch)) return std::nullopt;
    return app.chat_state().chat_more.value(ch);
}

std::unique_ptr<ViewRow> line_row(App& app, const QJsonObject& item) {
    return chat_row(app, item, [](App& a, const QJsonObject& line) { chat_del_mine(a, line); });
}

// Enter in the input sends.
class EnterSends : public QObject {
  public:
    // The filter is made with the input as its parent, so Qt deletes it together with the input.
    EnterSends(QObject* parent, App& app) : QObject(parent), app_(&app) {}

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        const int k = static_cast<QKeyEvent*>(e)->key();
        // Qt reports the main Enter key and the keypad one as different keys, so both are tested.
        // Other keys return false and reach the input as usual; Enter returns true and stops here.
        if (k != Qt::Key_Return && k != Qt::Key_Enter) return false;
        if (app_) send_chat(*app_);
        return true;
    }

  private:
    QPointer<App> app_;
};

}  // namespace

ChatPanel* chat_panel(const App& app) {
    return qobject_cast<ChatPanel*>(app.chat_state().chat_view.data());
}

// The shared channel comes first, followed by the world taken from the nickname if there is one.
// The result depends on the current nickname, so callers ask again instead of keeping it.
QStringList chat_channels(const App& app) {
    QStringList c{ALL};
    const QString w = world_of(app.me.nick);
    if (!w.isEmpty()) c << w;
    return c;
}

const QJsonArray* chat_lines(const App& app, const QString& ch) {
    const auto& held = app.chat_state().chat_buf;
    const auto it = held.constFind(ch);
    // The pointer leads into chat_buf itself, so it must not be kept across a change to that map.
    // constFind also avoids creating a buffer just by asking.
    return it == held.constEnd() ? nullptr : &*it;
}

void chat_count(App& app) {
    ChatPanel* p = chat_panel(app);
    if (!p || !p->count || shown_page(app) != QLatin1String("chat")) return;
    // A channel without a count reads 0, and 0 empties the label instead of showing a zero.
    const int n = app.chat_state().chat_counts.value(app.chat_state().chat_ch, 0);
    p->count->setText(n ? QStringLiteral("이 채널 %1명").arg(n) : QString());
}

void chat_redraw(App& app) {
    ChatPanel* p = chat_panel(app);
    if (!p || shown_page(app) != QLatin1String("chat")) return;
    // Within a poll pass the rebuild waits for its end and keeps what is typed then.
    if (app.redraw_after_pass(QStringLiteral("chat"), chat_redraw_now)) return;
    chat_redraw_now(app);
}

void chat_redraw_now(App& app) {
    ChatPanel* p = chat_panel(app);
    if (!p || shown_page(app) != QLatin1String("chat")) return;
    QString typed;
    int cursor = 0;
    if (p->entry) {
        // An input whose value() is empty counts as nothing typed, so nothing is put back after
        // the rebuild.
        typed = p->entry->value().isEmpty() ? QString() : p->entry->text();
        cursor = p->entry->cursorPosition();
    }
    app.show_page(QStringLiteral("chat"), true);
    // build_chat stores a new panel in chat_view, so the panel is looked up again; p belongs to
    // the page before the rebuild and must not be used past this point.
    ChatPanel* now = chat_panel(app);
    if (!typed.isEmpty() && now && now->entry) {
        now->entry->set_value(typed);
        now->entry->setCursorPosition(cursor);
    }
}

void set_chat_ch(App& app, const QString& ch) {
    // The channel is stored before the page is shown, because both the page's side step and
    // build_chat read chat_ch.
    app.chat_state().chat_ch = ch;
    app.show_page(QStringLiteral("chat"), true);
}

void send_chat(App& app) {
    ChatPanel* p = chat_panel(app);
    if (!p || !p->entry || shown_page(app) != QLatin1String("chat")) return;
    commit_compose(p->entry);
    // Trimming comes before cutting, so blanks in front do not use up the limit: three spaces and
    // 200 letters still send all 200 letters. The other order would lose the last three.
    const QString text = chat_cut(chat_trim(p->entry->value()));
    if (text.isEmpty()) return;
    // When sending fails the function returns before the input is cleared, so the text stays there
    // for another try.
    if (!app.send({{"do", "chat"}, {"ch", app.chat_state().chat_ch}, {"text", text}})) {
        app.notice(QStringLiteral("연결이 끊겨 있습니다."), false);
        return;
    }
    // The line is not added to the buffer here; got_chat does that when it arrives as an event.
    // Until then the text is remembered so that a refusal can put it back into the input.
    app.chat_state().chat_pending = text;
    p->entry->set_value({});
}

void got_chat(App& app, const QJsonObject& ev) {
    const QString ch = str(ev, "ch");
    // A line of no channel, or a refused one, makes no buffer.
    if (ch.isEmpty() || !chat_takes(app.chat_state().chat_buf.value(ch), ev)) return;
    QJsonArray& buf = app.chat_state().chat_buf[ch];
    const QJsonObject line = chat_line(ev);
    std::optional<qint64>& oldest = app.chat_state().chat_low[ch];
    // With at most one line held, working out the bound again is cheap, and it replaces a value
    // left from lines that are gone. An empty buffer gives no bound.
    if (buf.size() <= 1) oldest = chat_oldest(buf);
    chat_append_fresh(buf, line, oldest);
    const QString from = str(line, "from");
    const bool mine = app.is_me(from);
    if (mine && str(line, "text") == app.chat_state().chat_pending) app.chat_state().chat_pending.clear();
    // This test comes after the append, so a blocked sender's line is held but neither drawn nor
    // marked as unseen. build_chat applies the same filter to the held lines.
    if (blocked_names(app).contains(from)) return;
    ChatPanel* p = chat_panel(app);
    if (p && p->list && shown_page(app) == QLatin1String("chat") && ch == app.chat_state().chat_ch) {
        // The position is read before the append, which makes the list longer. Someone reading
        // further up is not pulled down by another person's line, while the user's own line does
        // scroll to the end.
        const bool end = p->list->at_end(0.98);
        p->list->append(line_row(app, line));
        if (end || mine) p->list->to_bottom();
        return;
    }
    // Only a tab can clear a mark.
    if (mine || !chat_channels(app).contains(ch)) return;
    app.chat_state().chat_new.insert(ch);
    if (MainView* mv = main_view(app)) mv->set_menu(QStringLiteral("chat"), std::nullopt, true);
    if (p && shown_page(app) == QLatin1String("chat"))
        if (Btn* tab = p->tabs.value(ch)) tab->set_text(ch + DOT);
}

void chat_del(App& app, const QString& ch, qint64 id) {
    auto it = app.chat_state().chat_buf.find(ch);
    if (it == app.chat_state().chat_buf.end() || it->isEmpty()) return;
    QJsonArray kept;
    // Only a numeric id can match. chat_id reads a missing id as 0, so without the isDouble test a
    // deletion of id 0 would also remove lines that have no id.
    for (const QJsonValue& v : *it)
        if (!(v.toObject().value(QLatin1String("id")).isDouble() && chat_id(v.toObject()) == id))
            kept.append(v);
    // Equal sizes mean the id was not held, so the bound and the page are left alone.
    if (kept.size() == it->size()) return;
    *it = kept;
    app.chat_state().chat_low[ch] = chat_oldest(kept);
    if (page_shown(app) && ch == app.chat_state().chat_ch) chat_redraw(app);
}

void chat_more_ask(App& app, const QString& ch) {
    // Asks for lines older than the smallest id held; an empty buffer sends 0. The answer arrives
    // as a "chat_more" event.
    app.send({{"do", "chat_more"},
              {"ch", ch},
              {"before", double(chat_before(app.chat_state().chat_buf.value(ch)))}});
}

void chat_del_mine(App& app, const QJsonObject& line) {
    // Nothing is removed locally after the user agrees. The line leaves the buffer when a
    // "chat_del" event reaches chat_del.
    if (!sys_ask(app, QStringLiteral("내 글 지우기"),
                 QStringLiteral("이 글을 지울까요?\n모두의 화면에서 사라집니다.")))
        return;
    QString ch = str(line, "ch");
    // A held line may lack "ch", since history items are stored as they came; the channel on
    // screen is used then.
    if (ch.isEmpty()) ch = app.chat_state().chat_ch;
    app.send({{"do", "chat_del_mine"}, {"ch", ch}, {"id", line.value("id")}});
}

// ---- the page

void build_chat(App& app, QWidget* page) {
    QWidget* tabs_box = page_head(page, QStringLiteral("전체 채팅"));
    auto* tl = qobject_cast<QHBoxLayout*>(tabs_box->layout());
    auto* panel = new ChatPanel(page);
    set_bg(panel, MAIN_BG);
    const QString shown = app.chat_state().chat_ch;
    for (const QString& ch : chat_channels(app)) {
        // The channel being built is about to be seen, so it gets no dot even if it is still in
        // chat_new.
        const bool mark = app.chat_state().chat_new.contains(ch) && ch != shown;
        QPointer<App> ap(&app);
        auto* b = new Btn(
            tabs_box, mark ? ch + DOT : ch,
            [ap, ch] {
                if (ap) set_chat_ch(*ap, ch);
            },
            ch == shown, 9);
        tl->addWidget(b);
        panel->tabs.insert(ch, b);
    }
    tl->addStretch(1);
    panel->count = label(tabs_box, {}, DIM, 9);
    tl->addWidget(panel->count);

    auto* col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    panel->list = new ChatView(panel, MAIN_BG);
    col->addWidget(panel->list, 1);
    auto* line = new QFrame(panel);
    line->setFixedHeight(1);
    set_bg(line, LINE);
    col->addWidget(line);
    auto* bar = new QWidget(panel);
    set_bg(bar, TOPBAR);
    auto* bl = new QHBoxLayout(bar);
    bl->setContentsMargins(16, 12, 8, 12);
    bl->setSpacing(8);
    panel->entry = hint_entry(bar, QStringLiteral("채팅 입력 (Enter 로 보내기)"));
    // The input fills the bar's width.
    panel->entry->setMinimumWidth(0);
    panel->entry->setMaximumWidth(QWIDGETSIZE_MAX);
    panel->entry->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    panel->entry->installEventFilter(new EnterSends(panel->entry, app));
    bl->addWidget(panel->entry, 1);
    QPointer<App> ap(&app);
    bl->addWidget(new Btn(
        bar, QStringLiteral("보내기"),
        [ap] {
            if (ap) send_chat(*ap);
        },
        true, 9));
    col->addWidget(bar);
    if (auto* pc = qobject_cast<QVBoxLayout*>(page->layout())) pc->addWidget(panel, 1);
    // Stored before chat_count runs, because that function finds the count label through
    // chat_view.
    app.chat_state().chat_view = panel;
    chat_count(app);

    QJsonArray& buf = app.chat_state().chat_buf[shown];
    // Lines age out even when nothing arrives, so the buffer is trimmed at each build and written
    // back. The bound below and the rows are then taken from the same lines.
    buf = chat_fresh(buf);
    app.chat_state().chat_low[shown] = chat_oldest(buf);
    // A row (its medal, glow and tag formats) is made when it first comes into view.
    std::vector<RowMaker> rows;
    rows.reserve(size_t(buf.size()) + 1);
    // The count is that of the trimmed buffer, blocked senders included, so hiding lines does not
    // change whether the link appears.
    if (chat_more_button(int(buf.size()), more_flag(app, shown))) {
        const QString fg = T("#96beff");
        rows.push_back([ap, shown, fg] {
            return std::make_unique<LinkRow>(QStringLiteral("↑ 이전 대화 더 보기"), fg, 9,
                                             QMargins(0, 8, 0, 4), [ap, shown] {
                                                 if (ap) chat_more_ask(*ap, shown);
                                             });
        });
    }
    const QSet<QString> blocked = blocked_names(app);
    for (const QJsonValue& v : buf) {
        if (!v.isObject()) continue;
        QJsonObject item = v.toObject();
        if (blocked.contains(str(item, "from"))) continue;
        // Each maker owns its copy of the item, since it may run long after this function and
        // after the buffer has changed.
        rows.push_back([ap, item = std::move(item)]() -> std::unique_ptr<ViewRow> {
            if (!ap) return nullptr;
            return line_row(*ap, item);
        });
    }
    panel->list->set_makers(std::move(rows));
    // Set by got_more so that the older lines just loaded are in view. It is reset here, so the
    // next rebuild goes to the bottom again.
    if (app.chat_state().chat_keep_top) {
        app.chat_state().chat_keep_top = false;
        panel->list->to_top();
    } else {
        panel->list->to_bottom();
    }
}

}  // namespace dorzan
