#pragma once
// Guild chat on the hub: the log, the page, sending and deleting, the mention popup, and the
// guild's alliance tab with its actions.
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "community/guild_kit.h"

namespace dorzan {

class App;
class ChatView;
class HintEntry;

// One mention candidate: the name put after "@", its second text, and whether it shows online.
struct TagCand {
    QString name, sub;
    bool online = false;
    bool operator==(const TagCand&) const = default;
};

// The guild chat page while shown, with its popup state.
class GchatPanel : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;
    ChatView* list = nullptr;
    HintEntry* entry = nullptr;
    QWidget* foot = nullptr;
    QWidget* parent_frame = nullptr;
    QPointer<QWidget> pop;
    QList<TagCand> cands;
    int pick = 0;
    QList<QWidget*> rows;
};
GchatPanel* gchat_panel(const App& app);

inline constexpr int GCHAT_CANDS = 6;

// The line as the log keeps it.
QJsonObject gchat_line(const QJsonObject& ev);
// The partial name typed after the last "@" before the cursor, or nothing.
std::optional<QString> gchat_tag_part(const QString& text, int cursor);
// Candidates for a partial name: "모두" for a master or vice, then members online first.
QList<TagCand> gchat_cands(const App& app, const QString& part);

void build_gchat(App& app, QWidget* page);
void got_gchat(App& app, const QJsonObject& ev);
void got_guild_hist(App& app, const QJsonObject& ev);
void gchat_more_ask(App& app);
// The stored guild chat dropped, to be asked again (a change of guild).
void gchat_forget(App& app);
// The stored guild chat's lines marked old again (the service's `old` event).
void gchat_mark_old(App& app);
void gchat_del_mine(App& app, const QJsonObject& line);
void send_gchat(App& app);
void gchat_enter(App& app);
// Redraws the shown page in place: the input, what is being composed in it and the reading
// place are kept.
void gchat_redraw(App& app, QWidget* page);

std::optional<QString> gchat_tag_word(App& app);
void gchat_tag_pop(App& app);
void gchat_tag_set(App& app, int k);
bool gchat_tag_move(App& app, int step);  // true: the key stops here
bool gchat_tag_take(App& app);
void gchat_tag_close(App& app);

// The alliance.
void guild_ally_tab(App& app, QWidget* parent);
void ally_invite_open(App& app);
void ally_invite_cancel(App& app, const QString& name);
void ally_answer(App& app, const QString& gid, bool yes);
void ally_leave(App& app);
void ally_kick(App& app, const QString& name);
void ally_set_send(App& app, const QString& mode);
// The notice of a guild_ally_ or guild_dc_ result; empty: nothing shown.
QString ally_done_text(const QJsonObject& reply, bool* ok);

}  // namespace dorzan
