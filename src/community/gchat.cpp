/*
 * Runs the guild chat page: it keeps the message log, draws it, sends lines and offers a popup for
 * mentioning members. Live lines and history pages go into the log in `gchat_state` first; a live
 * line is then appended to the visible list, while history causes a redraw. A redraw replaces the
 * top part and the rows but keeps the panel, so typed text survives. The popup's candidates and
 * rows are parallel lists sharing one index, and the key filter sends Enter to either the popup or
 * the message.
 */
#include "community/gchat.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "community/chat_model.h"
#include "community/chat_row.h"
#include "community/gchat_state.h"
#include "community/guild.h"
#include "hub/app.h"
#include "hub/hooks.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "ui/btn.h"
#include "ui/chat_view.h"
#include "ui/compose.h"
#include "ui/json_util.h"
#include "ui/platform_services.h"
#include "ui/texts.h"
#include "ui/widgets.h"

namespace dorzan {

// Null when no panel is stored or the stored widget is of another type, so callers test the result
// before use.
GchatPanel* gchat_panel(const App& app) {
    return qobject_cast<GchatPanel*>(app.gchat_state().gchat_view.data());
}

namespace {

// A live line must not re-read the whole log for the time trim (see GchatLogMark).
GchatLogMark log_shape(const QJsonArray& log, std::optional<qint64> oldest = std::nullopt) {
    // The size and the ids at both ends stand for the whole log, which makes comparing two shapes
    // cheap however long the log is.
    if (log.isEmpty()) return {oldest, 0, 0, 0};
    return {oldest, log.size(), chat_id(log.first().toObject()), chat_id(log.last().toObject())};
}

// Reuses the remembered time while the log's shape is unchanged, otherwise reads the log again. A
// mark of 200 lines from id 11 to 210 no longer fits once an older page has been put in front,
// since size and first id differ.
std::optional<qint64> log_oldest(const App& app) {
    if (const auto& m = app.gchat_state().gchat_mark) {
        const GchatLogMark now = log_shape(app.gchat_state().gchat_log);
        if (m->size == now.size && m->first == now.first && m->last == now.last) return m->oldest;
    }
    return chat_oldest(app.gchat_state().gchat_log);
}

// Call this after changing the log, with the time that belongs to the changed log; the shape is
// taken from the log as it is now.
void mark_log(App& app, std::optional<qint64> oldest) {
    app.gchat_state().gchat_mark = log_shape(app.gchat_state().gchat_log, oldest);
}

bool shown(const App& app) {
    return app.gchat_state().gchat_view && shown_page(app) == QLatin1String("gchat");
}

std::unique_ptr<ViewRow> line_row(App& app, const QJsonObject& item) {
    LineAction fix;
    // Without the hook `fix` stays empty and chat_row receives no action for it. The hook is
    // tested again on use, because the row can outlive the moment it was built in.
    if (app.hooks.relay_fix_dialog)
        fix = [](App& a, const QJsonObject& line) {
            if (a.hooks.relay_fix_dialog) a.hooks.relay_fix_dialog(a, line);
        };
    return chat_row(
        app, item, [](App& a, const QJsonObject& line) { gchat_del_mine(a, line); }, fix);
}

// The input's keys for the mention popup, caught before Qt moves the focus on Tab.
class GchatKeys : public QObject {
  public:
    // The filter is a child of the object it is given, here the input, and goes away with it. The
    // app is held by a guarded pointer since its lifetime is separate.
    GchatKeys(QObject* parent, App& app) : QObject(parent), app_(&app) {}

  protected:
    // Returning true swallows the key, false lets the input handle it. The popup functions answer
    // false when there is nothing to move or take, so arrows and Tab then keep their normal
    // effect.
    bool eventFilter(QObject*, QEvent* e) override {
        if (!app_) return false;
        App& app = *app_;
        if (e->type() == QEvent::KeyPress) {
            switch (static_cast<QKeyEvent*>(e)->key()) {
                case Qt::Key_Up:
                    return gchat_tag_move(app, -1);
                case Qt::Key_Down:
                    return gchat_tag_move(app, +1);
                case Qt::Key_Tab:
                    return gchat_tag_take(app);
                case Qt::Key_Escape:
                    // Closes the popup but still passes Escape on to the input.
                    gchat_tag_close(app);
                    return false;
                case Qt::Key_Return:
                case Qt::Key_Enter:
                    // Enter is swallowed in both cases; gchat_enter decides whether it picks a
                    // name or sends the text.
                    gchat_enter(app);
                    return true;
                default:
                    return false;
            }
        }
        // The popup follows key releases because by then the input holds the typed character and
        // the new cursor position. The keys listed here are left out: a rebuild after an arrow
        // would put the choice back on the first row, and one after Escape would open the popup
        // again.
        if (e->type() == QEvent::KeyRelease) {
            switch (static_cast<QKeyEvent*>(e)->key()) {
                case Qt::Key_Up:
                case Qt::Key_Down:
                case Qt::Key_Tab:
                case Qt::Key_Return:
                case Qt::Key_Enter:
                case Qt::Key_Escape:
                    return false;
                default:
                    gchat_tag_pop(app);
            }
        }
        return false;
    }

  private:
    QPointer<App> app_;
};

// A popup row: a click on it or any of its parts picks and takes it.
class CandRow : public QFrame {
  public:
    CandRow(QWidget* parent, std::function<void()> on_click)
        : QFrame(parent), on_click_(std::move(on_click)) {
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void mousePressEvent(QMouseEvent* e) override {
        // The action closes the popup that owns this row. That works inside the row's own handler
        // because gchat_tag_close defers the deletion.
        if (e->button() == Qt::LeftButton && on_click_) on_click_();
    }

  private:
    std::function<void()> on_click_;
};

}  // namespace

// Reduces an event to the fields the log keeps. The basic fields are written even when the event
// lacks them, whereas `id` and the four flags appear only when given or truthy, and keep their
// original JSON value.
QJsonObject gchat_line(const QJsonObject& ev) {
    QJsonObject o{{"from", str(ev, "from")}, {"srv", str(ev, "srv")},    {"text", str(ev, "text")},
                  {"at", str(ev, "at")},     {"tags", list(ev, "tags")}, {"game", truthy(ev, "game")},
                  {"ai", truthy(ev, "ai")},  {"by", str(ev, "by")}};
    if (ev.contains("id")) o["id"] = ev.value("id");
    for (const char* k : {"ally", "dc", "to_ally", "dev"})
        if (truthy(ev, k)) o[QLatin1String(k)] = ev.value(QLatin1String(k));
    return o;
}

// ---- sending, history, deletion

void got_gchat(App& app, const QJsonObject& ev) {
    const QJsonObject line = gchat_line(ev);
    // Read before the append, which changes the log's shape and would make the mark useless.
    // chat_append_fresh can update the value, and mark_log then stores it for the next line.
    std::optional<qint64> oldest = log_oldest(app);
    chat_append_fresh(app.gchat_state().gchat_log, line, oldest);
    mark_log(app, oldest);
    if (app.hooks.overlay_add) {
        // The overlay is an extra: an exception from it is logged here, so the line still reaches
        // the list and the menu below.
        try {
            app.hooks.overlay_add(app, ev);
        } catch (const std::exception& e) {
            diag(QStringLiteral("게임 위 채팅창 오류 : ") + QString::fromUtf8(e.what()));
        } catch (...) {
            diag(QStringLiteral("게임 위 채팅창 오류 : ?"));
        }
    }
    const bool mine = app.is_me(str(line, "from"));
    GchatPanel* p = gchat_panel(app);
    if (p && p->list && shown_page(app) == QLatin1String("gchat")) {
        // Measured before the append, because the new row lengthens the list and a reader at the
        // end would no longer count as being there.
        const bool end = p->list->at_end(0.98);
        p->list->append(line_row(app, line));
        // A reader who has scrolled up is left in place, except for their own line, which is
        // brought into view.
        if (end || mine) p->list->to_bottom();
        return;
    }
    // Reached only when the list is not in view. The user's own lines do not touch the menu entry.
    if (!mine)
        if (MainView* mv = main_view(app)) mv->set_menu(QStringLiteral("gchat"), std::nullopt, true);
}

void got_guild_hist(App& app, const QJsonObject& ev) {
    QJsonArray rows;
    for (const QJsonValue& v : list(ev, "list"))
        if (v.isObject()) rows.append(v);
    // Zero means the newest page, which replaces the log. Another value means older lines, which
    // are merged with those held, and the next fill then shows the top of the list.
    if (inum(ev, "before") == 0) {
        app.gchat_state().gchat_log = rows;
    } else {
        app.gchat_state().gchat_log = chat_merge_older(app.gchat_state().gchat_log, rows);
        app.gchat_state().gchat_keep_top = true;
    }
    // Decides whether fill_list puts the link for older lines above the rows. It is stored before
    // the redraw that reads it.
    app.gchat_state().gchat_more_flag = truthy(ev, "more");
    if (shown(app)) app.show_page(QStringLiteral("gchat"), true);
}

// Asks for the page before the lines already held; got_guild_hist merges the answer. Nothing here
// blocks a second click while one is on its way.
void gchat_more_ask(App& app) {
    app.send({{"do", "guild_hist"}, {"before", double(chat_before(app.gchat_state().gchat_log))}});
}

void gchat_del_mine(App& app, const QJsonObject& line) {
    if (!sys_ask(app, QStringLiteral("내 글 지우기"),
                 QStringLiteral("이 글을 지울까요?\n모든 길드원 화면에서 사라집니다.")))
        return;
    // The id goes back exactly as it arrived, which is why gchat_line copies it unconverted. The
    // line is not taken out of the log here.
    app.send({{"do", "guild_chat_del"}, {"id", line.value("id")}});
}

void send_gchat(App& app) {
    GchatPanel* p = gchat_panel(app);
    if (!p || !p->entry) return;
    // Text still being composed by an input method, such as an unfinished Korean syllable, is
    // committed first so that value() includes it.
    commit_compose(p->entry);
    // Trimmed before it is cut, so surrounding blanks do not use up the allowed length. Text of
    // blanks alone ends up empty and is not sent.
    const QString text = chat_cut(chat_trim(p->entry->value()));
    if (text.isEmpty()) return;
    if (!app.send({{"do", "guild_chat"}, {"text", text}})) {
        app.notice(QStringLiteral("연결이 끊겨 있습니다."), false);
        return;
    }
    // Cleared only after a successful send, so a lost connection leaves the text in place for
    // another try.
    p->entry->set_value({});
}

void gchat_enter(App& app) {
    GchatPanel* p = gchat_panel(app);
    if (p && p->pop)
        gchat_tag_take(app);
    else
        send_gchat(app);
}

// ---- the mention popup

std::optional<QString> gchat_tag_part(const QString& text, int cursor) {
    // Finds an @ whose following characters, up to the cursor, contain no blank and no second @.
    // For "hi @ab" the result is "ab" with the cursor at 6 and an empty string at 4; for "hi @ab
    // c" at the end there is none. An empty string still opens the popup, while nullopt keeps it
    // closed.
    static const QRegularExpression re(QStringLiteral("@([^\\s@]*)$"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = re.match(text.left(cursor));
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1);
}

QList<TagCand> gchat_cands(const App& app, const QString& part) {
    QList<TagCand> out;
    // An empty part is a prefix of everything, so a bare @ offers this entry as well, though only
    // when guild_boss holds. It is added first and thus survives the cut at the end.
    if (guild_boss(app) && QStringLiteral("모두").startsWith(part))
        out << TagCand{QStringLiteral("모두"), QStringLiteral("길드원 모두"), true};
    const QJsonArray mates = guild_record(app) ? list(*guild_record(app), "mates") : QJsonArray();
    QList<QJsonObject> on, off;
    for (const QJsonValue& v : mates) {
        const QJsonObject m = v.toObject();
        const QString nick = str(m, "nick");
        // The user and nameless records are left out. The prefix is compared with the bare name,
        // since that is what gets inserted, and upper and lower case count as different.
        if (nick.isEmpty() || app.is_me(nick) || !bare(nick).startsWith(part)) continue;
        (truthy(m, "on") ? on : off) << m;
    }
    // Members online come first, each group in its stored order. Cutting after this ordering means
    // that offline members are dropped first.
    for (const QList<QJsonObject>* group : {&on, &off})
        for (const QJsonObject& m : *group) {
            const bool online = truthy(m, "on");
            QString sub = rank_name(str(m, "rank"));
            if (online) sub += QStringLiteral(" · 접속 중");
            out << TagCand{bare(str(m, "nick")), sub, online};
        }
    if (out.size() > GCHAT_CANDS) out = out.mid(0, GCHAT_CANDS);
    return out;
}

std::optional<QString> gchat_tag_word(App& app) {
    GchatPanel* p = gchat_panel(app);
    // The grey hint is not typed text and must not be searched for an @.
    if (!p || !p->entry || p->entry->hint_showing()) return std::nullopt;
    return gchat_tag_part(p->entry->text(), p->entry->cursorPosition());
}

void gchat_tag_close(App& app) {
    GchatPanel* p = gchat_panel(app);
    if (!p) return;
    if (p->pop) {
        // Hidden at once but deleted later, because a click on one of its own rows can lead here.
        p->pop->hide();
        p->pop->deleteLater();
    }
    p->pop.clear();
    // The rows are children of the popup and die with it, so their pointers are dropped now.
    // `cands` may stay, as gchat_tag_take refuses without a popup.
    p->rows.clear();
}

// An index out of range changes nothing. Otherwise all rows are repainted, which also clears the
// old highlight without remembering where it was.
void gchat_tag_set(App& app, int k) {
    GchatPanel* p = gchat_panel(app);
    if (!p || k < 0 || k >= p->rows.size()) return;
    p->pick = k;
    for (int i = 0; i < p->rows.size(); ++i) {
        const QString bg = T(i == k ? "#1a2034" : "#12151f");
        for (QWidget* w : kin(p->rows[i])) set_bg(w, bg);
    }
}

// Rebuilds the popup from scratch for the current word. The old one is closed and the choice reset
// before the early returns, so an ended mention or a word without matches leaves no popup behind.
void gchat_tag_pop(App& app) {
    GchatPanel* p = gchat_panel(app);
    if (!p) return;
    const std::optional<QString> part = gchat_tag_word(app);
    gchat_tag_close(app);
    p->cands.clear();
    p->pick = 0;
    if (!part) return;
    const QList<TagCand> cands = gchat_cands(app, *part);
    if (cands.isEmpty()) return;
    p->cands = cands;
    p->pick = 0;
    // The popup belongs to the page frame when there is one, so it can lie over the list without
    // taking part in the panel's layout. Its position must therefore be in that frame's
    // coordinates.
    QWidget* host = p->parent_frame ? p->parent_frame : p;
    auto* pop = new QFrame(host);
    pop->setObjectName("gchat_pop");
    pop->setStyleSheet(QStringLiteral("QFrame#gchat_pop{background:%1;border:1px solid %2;}")
                           .arg(T("#12151f"), T("#3c4260")));
    auto* col = new QVBoxLayout(pop);
    col->setContentsMargins(1, 1, 1, 1);
    col->setSpacing(0);
    auto* head =
        label(pop, QStringLiteral("길드원 부르기 (↑↓ · Enter · Tab)"), FAINT, 8, false, T("#12151f"));
    head->setContentsMargins(8, 4, 8, 4);
    col->addWidget(head);
    QPointer<App> ap(&app);
    for (int i = 0; i < cands.size(); ++i) {
        const TagCand& c = cands[i];
        // The index is enough to identify the member because `cands` and `rows` are filled in the
        // same order and replaced together. Setting the choice first lets the click share the path
        // of Enter and Tab.
        auto* row = new CandRow(pop, [ap, i] {
            if (!ap) return;
            gchat_tag_set(*ap, i);
            gchat_tag_take(*ap);
        });
        set_bg(row, T("#12151f"));
        auto* rl = new QHBoxLayout(row);
        rl->setContentsMargins(8, 3, 8, 3);
        rl->setSpacing(6);
        rl->addWidget(label(row, QStringLiteral("●"), c.online ? GREEN : T("#464b5f"), 8));
        rl->addWidget(label(row, c.name, SILVER, 10, true));
        rl->addWidget(label(row, c.sub, DIM, 8));
        rl->addStretch(1);
        for (QWidget* w : kin(row)) w->setCursor(Qt::PointingHandCursor);
        col->addWidget(row);
        p->rows << row;
    }
    pop->setFixedWidth(260);
    // The height has to be known before the move: with the input bar at 600 and a popup 150 high,
    // its top is 600 - 8 - 150 = 442, leaving 8 px above the bar.
    pop->adjustSize();
    const QPoint foot_top = p->foot ? p->foot->mapTo(host, QPoint(0, 0)) : QPoint(0, host->height());
    pop->move(16, foot_top.y() - 8 - pop->height());
    pop->raise();
    pop->show();
    p->pop = pop;
    gchat_tag_set(app, 0);
}

bool gchat_tag_move(App& app, int step) {
    GchatPanel* p = gchat_panel(app);
    if (!p || !p->pop || p->rows.isEmpty()) return false;
    const int n = int(p->rows.size());
    // Wraps at both ends. With five rows, a step up from 0 gives -1 % 5 = -1, then 4; a step down
    // from 4 gives 0. The added n is needed because C++ keeps the sign of the remainder.
    gchat_tag_set(app, ((p->pick + step) % n + n) % n);
    return true;
}

// False means that nothing was taken, so the key filter lets Tab through to the input.
bool gchat_tag_take(App& app) {
    GchatPanel* p = gchat_panel(app);
    if (!p || !p->pop || !p->entry) return false;
    if (p->pick < 0 || p->pick >= p->cands.size()) return false;
    const QString text = p->entry->text();
    const int cur = p->entry->cursorPosition();
    // Replaces from the last @ before the cursor up to the cursor. With "hi @ab", the cursor at 6
    // and "abc" chosen, `at` is 3, the text becomes "hi @abc " and the cursor goes to 3 + 5 = 8;
    // text behind the cursor is kept.
    const int at = int(text.left(cur).lastIndexOf(QLatin1Char('@')));
    if (at >= 0) {
        const QString put = QStringLiteral("@") + p->cands[p->pick].name + QLatin1Char(' ');
        p->entry->set_value(text.left(at) + put + text.mid(cur));
        p->entry->setCursorPosition(at + int(put.size()));
    }
    gchat_tag_close(app);
    return true;
}

// ---- the page

namespace {

// Head row, information line and relay band, above the list; replaced whole by a redraw.
QWidget* gchat_top(App& app, QWidget* page) {
    QPointer<App> ap(&app);
    auto* top = new QWidget(page);
    top->setObjectName("gchat_top");
    auto* tc = new QVBoxLayout(top);
    tc->setContentsMargins(0, 0, 0, 0);
    tc->setSpacing(0);
    auto* head = new QWidget(top);
    auto* hl = new QHBoxLayout(head);
    hl->setContentsMargins(24, 16, 24, 6);
    hl->addWidget(label(head, QStringLiteral("길드 채팅"), SILVER, 13, true));
    hl->addStretch(1);
    if (guild_record(app)) {
        const QJsonObject dc = obj(*guild_record(app), "discord");
        const QJsonArray voices = list(dc, "voices");
        // Both buttons depend on at least one voice entry being listed, even if nobody is in it.
        if (!voices.isEmpty()) {
            hl->addWidget(new Btn(
                head, QStringLiteral("# 디스코드"),
                [ap] {
                    if (ap && ap->hooks.gdc_open) ap->hooks.gdc_open(*ap);
                },
                false, 9));
            int n = 0;
            // Adds up the people in all entries: 2, 0 and 3 show as 5. At zero the number is left
            // out and the button is not highlighted.
            for (const QJsonValue& v : voices) n += int(list(v.toObject(), "in").size());
            hl->addWidget(new Btn(
                head, QStringLiteral("🔊 음성") + (n ? QStringLiteral(" %1").arg(n) : QString()),
                [ap] {
                    if (ap && ap->hooks.gdc_voice) ap->hooks.gdc_voice(*ap);
                },
                n != 0, 9));
        }
        hl->addWidget(new Btn(
            head, QStringLiteral("게임 위 채팅창"),
            [ap] {
                if (ap && ap->hooks.overlay_open) ap->hooks.overlay_open(*ap);
            },
            false, 9));
    }
    tc->addWidget(head);
    if (!guild_record(app)) return top;
    const QJsonObject relay = obj(*guild_record(app), "relay");
    // Both flags are required. This then chooses between naming up to three senders in the
    // information line and showing the red band when there are none.
    const bool relay_on = truthy(relay, "on") && truthy(relay, "use");
    const QJsonArray senders = list(relay, "senders");
    QString info =
        str(*guild_record(app), "name") +
        QStringLiteral(
            " · 길드원끼리만 보입니다 · 30일 동안 보관 · @ 로 길드원 부르기 · @동맹 으로 동맹 길드에도");
    if (relay_on && !senders.isEmpty()) {
        QStringList names;
        for (int i = 0; i < senders.size() && i < 3; ++i) names << bare(senders[i].toString());
        info += QStringLiteral(" · 게임 채팅은 %1 님이 전해 주는 중").arg(names.join(QStringLiteral(" · ")));
    }
    auto* il = label(top, info, FAINT, 8);
    il->setContentsMargins(24, 0, 24, 6);
    tc->addWidget(il);
    if (relay_on && senders.isEmpty()) {
        auto* band = label(
            top,
            QStringLiteral("지금 게임 채팅을 전해 주는 길드원이 없어요 · 게임을 켠 길드원이 [길드 → 게임 "
                           "채팅] 에서 [내 PC로 전해 주기] 를 켜면 보여요"),
            RED, 8, false, T("#2a1e1e"));
        band->setContentsMargins(24, 6, 24, 6);
        band->setWordWrap(true);
        tc->addWidget(band);
    }
    return top;
}

// Builds and redraws both call this; the flag limits them to one successful request until
// gchat_forget clears it.
void ask_first_page(App& app) {
    // Marked only once the request really left, so a later build asks again.
    if (!app.gchat_state().gchat_loaded && app.send({{"do", "guild_hist"}, {"before", 0}}))
        app.gchat_state().gchat_loaded = true;
}

// The list's rows from the log. `keep`: a redraw, which keeps the reading place (the end when
// the list was at its end).
void fill_list(App& app, GchatPanel* panel, bool keep) {
    QPointer<App> ap(&app);
    ChatView* view = panel->list;
    // The reading place is taken before set_rows replaces the rows it refers to. A first build
    // counts as being at the end, so it opens on the newest lines.
    const bool end = !keep || view->at_end(0.98);
    const int first = view->first_shown(), in = view->first_in();
    std::vector<std::unique_ptr<ViewRow>> rows;
    rows.reserve(size_t(app.gchat_state().gchat_log.size()) + 1);
    // The link needs a line to ask back from, so an empty log shows none even if the flag is set.
    if (!app.gchat_state().gchat_log.isEmpty() && app.gchat_state().gchat_more_flag)
        rows.push_back(std::make_unique<LinkRow>(QStringLiteral("↑ 이전 대화 더 보기"), T("#96beff"), 9,
                                                 QMargins(0, 8, 0, 4), [ap] {
                                                     if (ap) gchat_more_ask(*ap);
                                                 }));
    for (const QJsonValue& v : app.gchat_state().gchat_log)
        if (v.isObject()) rows.push_back(line_row(app, v.toObject()));
    view->set_rows(std::move(rows));
    // A merged older page takes priority over the reading place. The flag is cleared on use, so
    // the next redraw behaves normally again.
    if (app.gchat_state().gchat_keep_top) {
        app.gchat_state().gchat_keep_top = false;
        view->to_top();
    } else if (end) {
        view->to_bottom();
    } else {
        view->show_from(first, in);
    }
}

// Empties a page frame whose widgets may still be handling the event that led here.
void empty_page(QWidget* page) {
    if (QLayout* l = page->layout())
        while (QLayoutItem* it = l->takeAt(0)) {
            // takeAt hands the item over, so it is deleted here; deleting it does not delete its
            // widget, which is hidden and removed later. The layout itself remains for build_gchat
            // to use again.
            if (QWidget* w = it->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete it;
        }
}

}  // namespace

void build_gchat(App& app, QWidget* page) {
    // A page emptied by gchat_redraw still has its layout, and a widget can hold only one, so it
    // is reused.
    auto* pc = qobject_cast<QVBoxLayout*>(page->layout());
    if (!pc) {
        pc = new QVBoxLayout(page);
        pc->setContentsMargins(0, 0, 0, 0);
        pc->setSpacing(0);
    }
    QPointer<App> ap(&app);
    pc->addWidget(gchat_top(app, page));
    // Without a guild the page ends here: no panel is made and no history is requested.
    if (!guild_record(app)) {
        pc->addWidget(hline(page));
        auto* t = label(page, QStringLiteral("길드에 들어가면 쓸 수 있습니다"), FAINT, 10);
        t->setAlignment(Qt::AlignCenter);
        t->setContentsMargins(0, 40, 0, 40);
        pc->addWidget(t);
        pc->addStretch(1);
        return;
    }
    ask_first_page(app);
    pc->addWidget(hline(page));

    auto* panel = new GchatPanel(page);
    set_bg(panel, MAIN_BG);
    panel->parent_frame = page;
    auto* col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    panel->list = new ChatView(panel, MAIN_BG);
    col->addWidget(panel->list, 1);
    col->addWidget(hline(panel));
    auto* bar = new QWidget(panel);
    set_bg(bar, TOPBAR);
    auto* bl = new QHBoxLayout(bar);
    bl->setContentsMargins(16, 12, 8, 12);
    bl->setSpacing(8);
    panel->entry =
        hint_entry(bar, QStringLiteral("길드 채팅 (Enter 로 보내기 · @동맹 으로 시작하면 동맹 길드에도)"));
    // The input fills the bar's width.
    panel->entry->setMinimumWidth(0);
    panel->entry->setMaximumWidth(QWIDGETSIZE_MAX);
    panel->entry->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The key filter is owned by the input, so it needs no removal of its own.
    panel->entry->installEventFilter(new GchatKeys(panel->entry, app));
    bl->addWidget(panel->entry, 1);
    bl->addWidget(new Btn(
        bar, QStringLiteral("보내기"),
        [ap] {
            if (ap) send_gchat(*ap);
        },
        true, 9));
    col->addWidget(bar);
    panel->foot = bar;
    pc->addWidget(panel, 1);
    // From here on, gchat_panel finds this panel, which live lines, sending and the popup all
    // depend on.
    app.gchat_state().gchat_view = panel;
    fill_list(app, panel, false);
}

void gchat_redraw(App& app, QWidget* page) {
    auto* pc = qobject_cast<QVBoxLayout*>(page->layout());
    // Only direct children count, so a widget deeper in the page cannot be mistaken for the panel
    // or the top part.
    auto* panel = page->findChild<GchatPanel*>(QString(), Qt::FindDirectChildrenOnly);
    auto* top = page->findChild<QWidget*>(QStringLiteral("gchat_top"), Qt::FindDirectChildrenOnly);
    if (!pc || !panel || !top || !guild_record(app)) {
        // Joined or left a guild: nothing typed to keep.
        empty_page(page);
        return build_gchat(app, page);
    }
    // The input, its composing text and the list widget stay; the rest is drawn again.
    const int at = pc->indexOf(top);
    // The position is noted before the removal, so the new top part lands in the same place, above
    // the rule and the panel.
    pc->removeWidget(top);
    top->hide();
    top->deleteLater();
    pc->insertWidget(at, gchat_top(app, page));
    ask_first_page(app);
    app.gchat_state().gchat_view = panel;
    fill_list(app, panel, true);
    // The new top part is a later child of the page and would be stacked above an open popup, so
    // the popup is raised again.
    if (panel->pop) panel->pop->raise();
}

// Clearing the flag together with the log makes the next build ask for the first page again. A
// panel already on screen keeps its rows until it is redrawn.
void gchat_forget(App& app) {
    app.gchat_state().gchat_log = QJsonArray();
    app.gchat_state().gchat_loaded = false;
}

// Keeps only what chat_fresh returns and draws nothing. When lines drop off the front, size and
// first id change, so log_oldest does not reuse the old mark.
void gchat_mark_old(App& app) {
    app.gchat_state().gchat_log = chat_fresh(app.gchat_state().gchat_log);
}

}  // namespace dorzan
