#pragma once
// Modal questions: the yes-or-no box (ask) and the one-line input card (ask_text). Both wait in a
// nested event loop that ends when the box is destroyed, whether by an answer or because the page
// behind it was rebuilt; the answer is kept outside the box. Callers check their own liveness
// (QPointer) after the call returns.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "ui/window_fx.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;

namespace dorzan {

class Btn;
class RoundBox;

// The right-aligned pair of buttons at the foot of a box: a plain one, then the strong one.
QHBoxLayout* button_foot(QWidget* parent, const QString& no_text, std::function<void()> no,
                         const QString& yes_text, std::function<void()> yes);

class AskBox : public QWidget {
    Q_OBJECT
  public:
    AskBox(QWidget* parent, const QString& title, const QString& text, const QString& sub = {});
    ~AskBox() override;
    bool answer() const { return *answer_; }
    // Shared with ask(): it outlives the box.
    std::shared_ptr<bool> answer_slot() const { return answer_; }
    Shade* shade() const { return shade_; }
    void yes();
    void no();

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void gone();
    std::shared_ptr<bool> answer_ = std::make_shared<bool>(false);
    QPointer<Shade> shade_;
    bool done_ = false;
};

// Yes or no over a dimmed window; false when the box is closed or destroyed without a yes.
bool ask(QWidget* parent, const QString& title, const QString& text, const QString& sub = {});
// The same box without waiting for it: `done` gets the answer once the box is gone.
AskBox* ask_then(QWidget* parent, const QString& title, const QString& text, const QString& sub,
                 std::function<void(bool)> done);

class InputCard : public QWidget {
    Q_OBJECT
  public:
    InputCard(QWidget* parent, const QString& title, const QString& text = {}, const QString& icon = {},
              const QString& value = {}, int limit = 40, const QString& ok_text = {},
              const QString& hint = {}, bool empty_ok = false);
    ~InputCard() override;

    // Nothing until confirmed, and nothing when cancelled.
    const std::optional<QString>& value() const { return *value_; }
    std::shared_ptr<std::optional<QString>> value_slot() const { return value_; }
    int limit() const { return limit_; }
    bool bad() const { return bad_; }
    bool owner_ok() const { return owner_ok_; }
    Shade* shade() const { return shade_; }
    QLineEdit* field() const { return entry_; }
    QLabel* counter() const { return counter_; }
    QLabel* message() const { return message_; }
    RoundBox* field_box() const { return field_; }

    void grab_start(const QPoint& global);
    void grab_move(const QPoint& global);
    void recount();
    void yes();
    void no();

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    void gone();
    void place(QWidget* top);
    std::shared_ptr<std::optional<QString>> value_ = std::make_shared<std::optional<QString>>();
    int limit_;
    QString hint_;
    bool empty_ok_;
    bool bad_ = false;
    bool owner_ok_ = false;
    bool see_through_ = false;
    bool done_ = false;
    QPointer<Shade> shade_;
    RoundBox* card_ = nullptr;
    RoundBox* field_ = nullptr;
    QLineEdit* entry_ = nullptr;
    QLabel* counter_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* close_mark_ = nullptr;
    QWidget* head_ = nullptr;
    QPoint grab_offset_;
    bool dragging_ = false;
};

// One line in an input card: the trimmed answer, or nothing when cancelled or destroyed.
// icon defaults to "✎", ok_text to "확인".
std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& text = {},
                                const QString& icon = {}, const QString& value = {}, int limit = 40,
                                const QString& ok_text = {}, const QString& hint = {}, bool empty_ok = false);

}  // namespace dorzan
