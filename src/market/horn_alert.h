#pragma once
// Megaphone keyword alerts and hidden senders: the keyword file, the alert toasts, the card of the
// megaphone page and its three small popups, drawn inside the main window so Korean input is kept.
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <functional>

#include "market/horn_state.h"
#include "ui/round_box.h"

class QLineEdit;

namespace dorzan {

class App;

inline constexpr const char* HORN_ALERT_FILE = "거뿔_키워드.json";
inline constexpr int HORN_WORDS_MAX = 10;
inline constexpr int HORN_WORD_LEN = 20;

// Reads "거뿔_키워드.json"; a failure keeps the defaults for what was not yet taken.
HornAlert horn_alert_load();
// After a greeting: watch the own server when never set, then ask for the watched servers' lines.
void horn_alert_start(App& app);

inline constexpr const char* HORN_POP_FILL = "#141724";
inline constexpr const char* HORN_POP_LINE = "#3c4260";

// The base of the megaphone page's small popups: a card on the main window under its anchor.
class HornPop : public RoundBox {
    Q_OBJECT
  public:
    HornPop(App& app, QWidget* anchor);
    QWidget* anchor() const { return anchor_; }
    // Forgets the popup in the hub when it is the open one, then destroys it.
    void close();

  protected:
    App& app_;
    QPointer<QWidget> anchor_;
};

class SmallPop : public HornPop {
    Q_OBJECT
  public:
    using HornPop::HornPop;
};

class HornNamePop : public SmallPop {
    Q_OBJECT
  public:
    static constexpr int W = 190;
    HornNamePop(App& app, QWidget* anchor, const QString& srv, const QString& name);
};

class HiddenPop : public SmallPop {
    Q_OBJECT
  public:
    static constexpr int W = 250;
    static constexpr int SHOW = 12;
    HiddenPop(App& app, QWidget* anchor);
};

class KeywordPop : public HornPop {
    Q_OBJECT
  public:
    static constexpr int W = 262;
    KeywordPop(App& app, QWidget* anchor, std::function<void(const QString&)> callback);
    QLineEdit* field() const { return field_; }
    void submit();

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    std::function<void(const QString&)> callback_;
    QLineEdit* field_;
};

using PopMaker = std::function<HornPop*(App&, QWidget* anchor)>;

void horn_alert_save(const HornAlert& a);
void horn_alert_push(App& app);
void got_horn_words(App& app, const QJsonObject& ev);
void got_horn_hides(App& app, const QJsonObject& ev);
void horn_hide_done(App& app, const QJsonObject& reply);
// The first keyword, in list order, found in the message (lower case); empty for none.
QString horn_hit(const App& app, const QString& msg_low);
// The alert toast's text: "{name} : {message}", a message over 30 characters cut to 29 and "…".
QString horn_toast_text(const QString& name, const QString& msg);
// One toast and one chime for the newest line of a watched server with a keyword hit.
void horn_alert_check(App& app, const QString& srv, const QList<HornLine>& lines);
// From an alert toast: the megaphone page on that server, the main window brought back.
void horn_open(App& app, const QString& srv);
void horn_word_add(App& app, QWidget* anchor);
void horn_word_drop(App& app, const QString& word);
void horn_srv_toggle(App& app, const QString& srv);
void horn_sound_toggle(App& app);
// Closes the open popup; opens the given one unless the closed one had the same anchor.
void horn_pop(App& app, const PopMaker& make, QWidget* anchor);
// A server tag's background and text colours; neutral ones for a server without a tag.
QPair<QString, QString> horn_tag_colours(const QString& srv);
// Puts a popup 4 px under its anchor, inside the main window, and raises it.
void pop_place(QWidget* pop, QWidget* anchor, int width);
void horn_hide(App& app, const QString& srv, const QString& name);
void horn_unhide(App& app, const QString& srv, const QString& name);
void kw_pop_click_away(App& app, QWidget* clicked);
void kw_pop_close(App& app);
// The keyword-alert card of the megaphone page.
QWidget* horn_alert_card(App& app, QWidget* parent);

}  // namespace dorzan
