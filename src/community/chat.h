#pragma once
// Public chat on the hub: the channel buffers, sending, every public-chat event and the page.
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace dorzan {

class App;
class Btn;
class ChatView;
class HintEntry;

// The chat page while it is shown: what the handlers update in place.
class ChatPanel : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;
    ChatView* list = nullptr;
    QLabel* count = nullptr;
    HintEntry* entry = nullptr;
    QMap<QString, Btn*> tabs;
};
// The shown chat page, or nothing.
ChatPanel* chat_panel(const App& app);

QStringList chat_channels(const App& app);
// The lines held for a channel, nothing for a channel not held.
const QJsonArray* chat_lines(const App& app, const QString& ch);
void chat_count(App& app);
void set_chat_ch(App& app, const QString& ch);
void send_chat(App& app);
void got_chat(App& app, const QJsonObject& ev);
void chat_del(App& app, const QString& ch, qint64 id);
void chat_more_ask(App& app, const QString& ch);
void chat_del_mine(App& app, const QJsonObject& line);
// The page shown again from the buffers; what the user was typing stays.
void chat_redraw(App& app);
// The same rebuild at once.
void chat_redraw_now(App& app);

void build_chat(App& app, QWidget* page);

}  // namespace dorzan
