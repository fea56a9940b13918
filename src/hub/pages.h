#pragma once
// The main window's pages as registered descriptors: each feature registers its pages (key, title,
// menu row, repeat rule, entry requests, builder) and adds its steps from its registration.
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

namespace dorzan {

class App;

// Draws one page into the page frame.
using PageBuilder = std::function<void(App&, QWidget* page)>;
// A step of opening (force false) or redrawing (force true) a page.
using PageStep = std::function<void(App&, bool force)>;
// The entry requests of opening (force false) or redrawing (force true) a page, read from the
// stored facts they need, in sending order.
using PageAsk = std::function<std::vector<QJsonObject>(App&, bool force)>;

// The commonest entry requests: one request, sent when the user opens the page, not on a redraw.
PageAsk ask_on_open(QJsonObject request);

// Where a page's row sits in the main window.
enum class PageMenu {
    none = 0,  // no row (reached from another page or a button)
    top_bar,   // "친구", "쪽지함", "메시지"
    menu,      // a row of the left menu's groups
    staff,     // a row of the staff's group
    bottom,    // a row under the menu
};

struct PageDesc {
    QString key;
    QString title;                   // the page's head and its menu row's label
    PageMenu menu = PageMenu::none;  // where its row sits
    bool repeat = true;              // a repeated click rebuilds it; false: it goes home
    PageAsk ask;                     // the entry requests
    // Clears run at every switch or redraw once the next page is chosen, before it is marked; the
    // flag tells whether this page was the one shown (so it is left or redrawn).
    std::vector<PageStep> leave;
    PageBuilder build;  // none: the page draws its title only
    // Redraws the shown page in place on a forced redraw (a character switch, `crowns`,
    // `discord`), so what the user is typing survives; none: the area is cleared and built.
    PageBuilder redraw;
    std::vector<PageStep> side;      // steps before the requests (marks, cleared handles)
    std::vector<PageStep> requests;  // entry requests, sent after the side steps
};

class PageRegistry {
  public:
    PageRegistry();
    // The descriptor of a page key; an unknown key has none.
    PageDesc* find(const QString& key);
    const PageDesc* find(const QString& key) const;
    // Sets the page's builder (and its in-place redraw); a second builder is a registration clash.
    void build(const QString& key, PageBuilder builder, PageBuilder redraw = {});
    // Adds a side step or an entry request step to a page.
    void side(const QString& key, PageStep step);
    void requests(const QString& key, PageStep step);
    // Registers a page: its key, title, row and repeat rule; a second one is a clash. A page is
    // registered before any step is added to it.
    void add(const QString& key, const QString& title, PageMenu menu, bool repeat = true);
    // The page's entry requests; a second set is a clash.
    void ask(const QString& key, PageAsk ask);
    // Adds a clear run at every switch or redraw (see PageDesc::leave).
    void leave(const QString& key, PageStep step);
    // Every registered page, in registration order.
    QStringList keys() const { return order_; }

  private:
    PageDesc& at(const QString& key);
    QHash<QString, PageDesc> pages_;
    QStringList order_;
};

}  // namespace dorzan
