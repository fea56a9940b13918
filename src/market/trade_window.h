#pragma once
// The trade post form: the choice between picking on the auction page and typing a name, the form
// with its name suggestions (a painted list inside the window that never takes the focus), the
// local price check and the request.
#include <QFrame>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

#include "market/name_rows.h"
#include "ui/child_window.h"
#include "ui/widgets.h"

class QLabel;
class QVBoxLayout;

namespace dorzan {

class App;
class Btn;
class TradeWindow;

// The item a detail window hands over.
struct TradePick {
    QString name;
    std::optional<qint64> price;
};
// The pick of a listing: `name`, else `disp`; its unit price when it has one.
TradePick trade_pick_of(const QJsonObject& listing);

// The name box: reports the committed text with the syllable being composed.
class TradeNameBox : public Entry {
    Q_OBJECT
  public:
    TradeNameBox(TradeWindow* win, QWidget* parent);
    QString typed() const;

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;

  private:
    TradeWindow* win_;
};

// The suggestion list under the name box: the first name selected, a press takes a row.
class TradePop : public NameRows {
    Q_OBJECT
  public:
    static constexpr int ROWS = 10;
    TradePop(QWidget* parent, std::function<void(int)> take);
    void fill(const QStringList& names);
    void move_by(int step);
    std::optional<QString> chosen() const;

  protected:
    void mousePressEvent(QMouseEvent* e) override;

  private:
    std::function<void(int)> take_;
};

class TradeWindow : public ChildWindow {
    Q_OBJECT
  public:
    static constexpr int W = 560, H = 520;
    TradeWindow(App& app, std::optional<TradePick> picked);

    void fresh();
    void choose();
    void go_auction();
    void form();
    void fit();
    void to_direct();
    void icon_for(const QString& name);
    void set_kind(const QString& kind);
    void set_srv(const QString& srv);
    void suggest_key();
    void pop_move(int step);
    void pop_take();
    void pop_close();
    void save();

    // The form's red note line (Part of the result routing); false while the choice screen shows.
    bool has_form() const { return note_ != nullptr; }
    void set_note(const QString& text);
    QString note() const;
    // The height the content asks for.
    int content_need() const;

    const QString& kind() const { return kind_; }
    const QString& srv() const { return srv_; }
    const std::optional<TradePick>& picked() const { return picked_; }
    TradeNameBox* name_box() const { return name_; }
    Entry* opts_box() const { return opts_; }
    Entry* price_box() const { return price_; }
    Entry* memo_box() const { return memo_; }
    QWidget* icon_box() const { return icon_; }
    TradePop* pop() const { return pop_; }
    QWidget* body() const { return body_; }

  private:
    QWidget* card(QWidget* parent, const QString& title, const QString& text, std::function<void()> go);
    App& app_;
    std::optional<TradePick> picked_;
    QString kind_ = QStringLiteral("sell"), srv_;
    QVBoxLayout* col_ = nullptr;
    QWidget* body_ = nullptr;
    QPointer<TradeNameBox> name_;
    QPointer<Entry> opts_, price_, memo_;
    QPointer<QWidget> icon_;
    QPointer<QLabel> note_;
    QPointer<TradePop> pop_;
    QList<QPointer<Btn>> kind_btns_, srv_btns_;
};

// Opens a new form (closing the open one); the first opening of the run asks the item names.
void trade_write(App& app, std::optional<TradePick> picked = std::nullopt);
void got_item_names(App& app, const QJsonObject& ev);

}  // namespace dorzan
