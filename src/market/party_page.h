#pragma once
// The party page: the head with the auto-party switch, the filter row, the banner of a vanished
// party and the list of cards, which makes only the cards in view. A redraw keeps the search box.
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <map>
#include <vector>

class QLabel;
class QScrollBar;

namespace dorzan {

class App;
class Btn;
class HintEntry;

class PartyList : public QWidget {
    Q_OBJECT
  public:
    static constexpr int HORN_H = 156, PLAIN_H = 124;
    PartyList(App& app, QWidget* parent);
    void set_parties(const QJsonArray& parties);
    int count() const { return int(parties_.size()); }
    // The card of party i when it is in view (made on demand), else nothing.
    QWidget* card(int i) const;
    int cards_made() const { return int(cards_.size()); }
    void scroll_to(int y);
    void wheel(int delta);
    int offset() const;
    int content_height() const { return total_; }

  protected:
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

  private:
    void place();
    App& app_;
    std::vector<QJsonObject> parties_;
    std::vector<int> top_;
    int total_ = 0;
    std::map<int, QPointer<QWidget>> cards_;
    QScrollBar* bar_;
};

class PartyPage : public QWidget {
    Q_OBJECT
  public:
    PartyPage(App& app, QWidget* parent);
    void redraw();
    HintEntry* search() const { return search_; }
    PartyList* list() const { return list_; }
    Btn* auto_btn() const { return auto_; }
    QWidget* banner() const { return banner_; }
    QLabel* empty_line() const { return empty_; }

  private:
    App& app_;
    HintEntry* search_;
    Btn* auto_;
    QWidget* check_;
    QWidget* banner_slot_;
    QWidget* banner_ = nullptr;
    PartyList* list_;
    QLabel* empty_;
};

// One card of a party.
QWidget* party_row(App& app, QWidget* parent, const QJsonObject& p);
void build_party(App& app, QWidget* page);
void redraw_party(App& app, QWidget* page);
// The shown party page, or nothing.
PartyPage* party_page(const App& app);

}  // namespace dorzan
