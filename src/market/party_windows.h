/*
 * Each of the three windows keeps a reference to App, which must outlive it, and takes party data
 * as whole JSON objects rather than single changes. The two ordinary windows have a fixed size,
 * while the popup is frameless and sizes itself to its content. They end through close_window or
 * hide_popup, after which the object lives only until the event loop deletes it.
 */
#pragma once
// The party finder's windows: posting a party, the join requests of one party, and the small
// always-on-top popup of a party made from the user's megaphone line.
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QPoint>
#include <QString>
#include <QWidget>

#include "ui/child_window.h"

class QCheckBox;
class QLabel;

namespace dorzan {

class App;
class Btn;
class HintEntry;
class Scroller;

// Serves both as the button's text and as the value pick and apply compare with. It must differ
// from every listed place, because the buttons are stored by name and a duplicate would replace an
// entry.
inline constexpr const char* PARTY_FREE = "직접 적기";

class PartyNewWindow : public ChildWindow {
    Q_OBJECT
  public:
    // FLOW is the width left for buttons: 440 less the side margins of 22 each is 396. A change to
    // W or to those margins has to change it too.
    static constexpr int W = 440, H = 560, FLOW = 396;
    explicit PartyNewWindow(App& app);
    void pick(const QString& where);
    void draw_need(int top);
    void set_need(int n);
    void apply();
    void close_window();

    const QString& where() const { return where_; }
    int need() const { return need_; }
    Btn* place_btn(const QString& name) const { return places_.value(name); }
    QList<int> need_numbers() const { return needs_.keys(); }
    Btn* need_btn(int n) const { return needs_.value(n); }
    HintEntry* free_text() const { return free_; }
    HintEntry* word() const { return word_; }
    QCheckBox* room() const { return room_; }
    // The rows the destination buttons flowed into.
    QList<QStringList> place_rows() const { return rows_; }

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    App& app_;
    QString where_;
    // Holds only until the constructor picks the first destination, which sets it to that place's
    // maximum.
    int need_ = 8;
    QMap<QString, Btn*> places_;
    QMap<int, Btn*> needs_;
    QList<QStringList> rows_;
    HintEntry* free_;
    QWidget* need_row_;
    QLabel* top_label_;
    HintEntry* word_;
    QCheckBox* room_;
    bool closing_ = false;
};

class PartyAskWindow : public ChildWindow {
    Q_OBJECT
  public:
    static constexpr int W = 380, H = 360;
    PartyAskWindow(App& app, const QJsonObject& party);
    void render(const QJsonObject& party);
    void answer(const QString& nick, bool yes);
    void close_window();
    QJsonValue pid() const { return pid_; }
    QLabel* heading() const { return head_; }
    Scroller* rows() const { return list_; }

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    App& app_;
    QJsonValue pid_;
    QLabel* head_;
    Scroller* list_;
    bool closing_ = false;
};

class HornPartyPopup : public QWidget {
    Q_OBJECT
  public:
    // There is no fixed height here; render sets it each time from the content.
    static constexpr int W = 290;
    HornPartyPopup(App& app, const QJsonValue& pid, const QJsonObject& party);
    void render(const QJsonObject& party);
    void hide_popup();
    void drag_start(const QPoint& global);
    void drag_move(const QPoint& global);
    QJsonValue pid() const { return pid_; }
    // Each render replaces this widget, so the pointer must not be kept across one.
    QWidget* content() const { return content_; }
    // True once the popup is dismissed, which can happen inside the constructor. Callers check it
    // before storing the pointer.
    bool gone() const { return gone_; }

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

  private:
    void watch(QWidget* w);
    App& app_;
    QJsonValue pid_;
    QWidget* content_ = nullptr;
    QPoint grab_;
    bool gone_ = false;
};

// The event `party_auto`: a new popup for the party, with the chime.
void hp_open(App& app, const QJsonObject& ev);

}  // namespace dorzan
