#pragma once
// The megaphone page: the head with the state line, the server tabs and the search box, the
// keyword-alert card, the feed and the note line. A redraw renews everything but the search box.
#include <QMap>
#include <QString>
#include <QWidget>

#include "market/horn_list.h"
#include "market/horn_state.h"

class QLabel;

namespace dorzan {

class App;
class Btn;
class HintEntry;

class HornPage : public QWidget {
    Q_OBJECT
  public:
    HornPage(App& app, QWidget* parent);
    void redraw();
    void set_note(const QString& text);

    HintEntry* search() const { return search_; }
    HornList* list() const { return list_; }
    QLabel* state_line() const { return state_; }
    QLabel* note_line() const { return note_; }
    Btn* tab(const QString& srv) const { return tabs_.value(srv); }
    QWidget* card() const { return card_; }

  private:
    App& app_;
    QLabel* state_;
    QLabel* note_;
    HintEntry* search_;
    HornList* list_;
    QMap<QString, Btn*> tabs_;
    QWidget* card_slot_;
    QWidget* card_ = nullptr;
};

// One row of the feed for a line.
HornRow horn_row(const App& app, const HornLine& line);
// The page builder, and its in-place redraw for forced entries.
void build_horn(App& app, QWidget* page);
void redraw_horn(App& app, QWidget* page);

}  // namespace dorzan
