#pragma once
// The base of the child windows (cascade near the top right of the work area or centred in it, dark title
// bar, fade-in on show) and the short-text prompt AskName built on it.
#include <QString>
#include <QWidget>
#include <functional>

class QLineEdit;

namespace dorzan {

class KitHost;

class ChildWindow : public QWidget {
    Q_OBJECT
  public:
    // Withdrawn and placed; subclasses build their content and call show() last.
    ChildWindow(KitHost* hub, const QString& title, int w, int h);
    KitHost* app() const { return app_; }
    // Shows, raises and fades the window in (hides QWidget::show on purpose).
    void show();
    // Where a w-wide child window opens with the hub's present windows.
    static QPoint cascade(KitHost* hub, int w, QWidget* root = nullptr);
    // Where a w × h window stands centred in the work area.
    static QPoint centred(QWidget* root, int w, int h);

  private:
    KitHost* app_;
};

class AskName : public ChildWindow {
    Q_OBJECT
  public:
    // ok_text defaults to "저장".
    AskName(KitHost* hub, const QString& title, const QString& text,
            std::function<void(const QString&)> on_done, const QString& start = {}, int limit = 24,
            const QString& ok_text = {}, bool empty_ok = false);
    QLineEdit* field() const { return field_; }
    // Confirms: the window goes first, then on_done gets the answer (when one is due).
    void done();

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    std::function<void(const QString&)> on_done_;
    int limit_;
    bool empty_ok_;
    bool finished_ = false;
    QLineEdit* field_;
};

}  // namespace dorzan
