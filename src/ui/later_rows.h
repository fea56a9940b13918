#pragma once
// Rows of a long list in a Scroller made when they are scrolled near: until then each is an empty
// widget of the row's height in its place, so a long answer builds only what shows.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QEvent;
class QWidget;

namespace dorzan {

class Scroller;

class LaterRows : public QObject {
  public:
    // Makes the row in the scroller's inner widget.
    using Make = std::function<QWidget*(QWidget* inner)>;

    explicit LaterRows(Scroller* area);
    // A stand-in of `height` named `name`, for the caller to put in the scroller's box; `make`'s row
    // takes its place once it is within a view's height of the view.
    QWidget* stand_in(int height, const QString& name, Make make);

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    void fill();
    Scroller* area_;
    std::vector<std::pair<QPointer<QWidget>, Make>> later_;
    bool queued_ = false;
};

}  // namespace dorzan
