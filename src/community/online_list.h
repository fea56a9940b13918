#pragma once
// The list of who is online, under the main window's online-count button: server tabs, a nickname
// search, friends first, asked again every 10 s while open. At most one is open: the hub's `popup`.
#include <QJsonObject>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "ui/floating.h"

class QLabel;

namespace dorzan {

class App;
class Btn;
class HintEntry;
class Scroller;

// The server tabs, in order; "전체" stands for all servers.
const QStringList& SERVER_TABS();

inline constexpr int ONLINE_W = 404, ONLINE_H = 460;
inline constexpr int ONLINE_TICK_MS = 10000;
inline constexpr int ONLINE_TYPED_MS = 300;

class OnlinePopup : public Floating {
    Q_OBJECT
  public:
    // Tests shorten the list's timers by this factor.
    static inline double time_scale = 1.0;

    OnlinePopup(App& app, QWidget* anchor);
    ~OnlinePopup() override;

    // The screen position under the anchor, right edges aligned.
    static QPoint spot(QWidget* anchor);
    void follow();
    void tick();
    void pick(const QString& tab);
    void typed();
    void ask();
    using Floating::show;
    void show(const QJsonObject& reply);
    void render();
    // The open list drawn again: at once, or at the end of the running poll pass.
    static void render_soon(App& app);
    // Ends the list once; `from` names the calls that led here, nearest first.
    using Floating::close;
    void close(const QString& from);

    const QString& srv() const { return srv_; }
    const QJsonObject& data() const { return data_; }
    HintEntry* search() const { return search_; }
    Scroller* rows() const { return list_; }
    QLabel* title() const { return title_; }
    Btn* tab(const QString& name) const;
    bool closed() const { return closed_; }

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    QWidget* row(QWidget* parent, const QJsonObject& person, bool is_friend);
    App& app_;
    QPointer<QWidget> anchor_;
    QString srv_;
    QJsonObject data_{{"total", 0}};
    QTimer search_timer_, tick_timer_;
    QLabel* title_ = nullptr;
    QList<Btn*> tabs_;
    HintEntry* search_ = nullptr;
    Scroller* list_ = nullptr;
    QPointer<QObject> later_;  // the rows of the last render still to make
    bool closed_ = false;
};

// The handler of `who` for the online list: replies of the invitation windows are theirs.
void online_who(App& app, const QJsonObject& ev);

}  // namespace dorzan
