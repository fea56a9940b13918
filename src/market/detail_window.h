#pragma once
// The item detail window: the picture, the price box, the option sections, the listing's comments
// and wish-list toggle, and the two ways into the trade board; at most six open at once.
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

#include "ui/child_window.h"

class QLabel;
class QVBoxLayout;

namespace dorzan {

class App;
class Btn;
class HintEntry;
class Scroller;
class TabBar;

QString SOCIAL_WHY(const QString& why);
// The question before an administrator deletes another's comment; none: the kit's box over the window.
inline std::function<bool(QWidget* over, const QString& title, const QString& text)> detail_ask;
// "{i}:{disp}:{price}:{expire}".
QString pin_key(const QJsonObject& listing, const QJsonValue& i);

class DetailWindow : public ChildWindow {
    Q_OBJECT
  public:
    static constexpr int MAX = 6;
    DetailWindow(App& app, const QJsonObject& listing, const QString& key);

    void money_row(const QString& title, const QString& sub, std::optional<qint64> value, const QString& unit,
                   std::function<void()> more, bool waiting, const QString& title_fg = {});
    void fill_money();
    void fill_body();
    void set_tab(const QString& tab);
    void wish_toggle();
    void social_update();
    void fill_comments();
    void cmt_send();
    void cmt_del(const QJsonObject& c);
    void cmt_report(const QJsonObject& c);
    void refresh();
    void show_steps();
    void show_lows();
    void not_yet();

    const QJsonObject& listing() const { return it_; }
    const QString& key() const { return key_; }
    const QString& listing_key() const { return k_; }
    const QString& tab() const { return tab_; }
    QWidget* money() const { return money_; }
    Scroller* body() const { return body_; }
    Scroller* comments() const { return cmts_; }
    HintEntry* cmt_box() const { return cmt_box_; }
    TabBar* tabs() const { return tabs_; }
    Btn* wish_btn() const { return wish_; }
    QLabel* shared_note() const { return shared_; }

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    App& app_;
    QJsonObject it_;
    QString key_, k_, tab_ = QStringLiteral("info");
    QLabel* shared_ = nullptr;
    QWidget* money_ = nullptr;
    QVBoxLayout* money_col_ = nullptr;
    Scroller* body_ = nullptr;
    QWidget* cmt_tab_ = nullptr;
    Scroller* cmts_ = nullptr;
    HintEntry* cmt_box_ = nullptr;
    TabBar* tabs_ = nullptr;
    Btn* wish_ = nullptr;
};

// Opens (or raises) the detail window of a listing for a row index.
void item_pin(App& app, const QJsonObject& listing, const QJsonValue& i);
// Every open window of a listing key updates from the held social data.
void social_refresh(App& app, const QString& k);
// Each open window whose item's icon is one of the files refills its item body, keeping its
// scroll place; a window without such an icon would redraw the same.
void pins_refill(App& app, const QSet<QString>& files);
void got_social(App& app, const QJsonObject& ev);
void got_social_fail(App& app, const QJsonObject& ev);

}  // namespace dorzan
