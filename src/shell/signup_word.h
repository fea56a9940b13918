#pragma once
// The screen shared by sign-up step two and the verification screen: the one-time word in its
// box, the copy button, the countdown, the guide and the state line.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QFrame;
class QLabel;
class QVBoxLayout;

namespace dorzan {

class SignupHost;
class Btn;

inline constexpr const char* WORD_WAITING = "번호를 받는 중…";

// Fills the window it lives in (the root window) and follows its size.
class WordScreen : public QWidget {
    Q_OBJECT
  public:
    WordScreen(SignupHost& host, QWidget* root);

    void tick();
    void stop_tick();
    void copy();

    // Readers for tests.
    const QString& word() const { return word_; }
    qint64 until() const { return until_; }
    QString word_text() const;
    QString time_text() const;
    QString state_text() const;
    QString state_colour() const { return state_colour_; }
    bool ticking() const { return tick_job_.isActive(); }
    QWidget* box() const { return box_; }

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    // Replaces the frame of the current step with a new one that has the badge at its top.
    QVBoxLayout* fresh();
    // Builds the word step into the fresh frame's column.
    void build_word(QVBoxLayout* col, const QStringList& guide, const QStringList& faint,
                    const QString& state, const QString& state_colour);
    // The bottom row: left and right buttons 22 px from the sides, 16 from the bottom edge.
    void bottom_row(QVBoxLayout* col, QWidget* left, QWidget* right);
    void set_state(const QString& text, const QString& colour);
    void set_word(const QString& word, double left);

    SignupHost& host_;
    QString word_;
    qint64 until_ = 0;
    QTimer tick_job_;
    QPointer<QWidget> box_;
    QPointer<QLabel> word_lbl_, time_lbl_, state_;
    QString state_colour_;
};

// A framed box in its own colours, added to col `side` px in from each edge.
QFrame* inset_frame(QWidget* parent, QVBoxLayout* col, const QString& name, const QString& bg,
                    const QString& border, int side);

// Gives the root window the look of the sign-up and verification screens and shows it.
void show_screen_root(QWidget* root);

}  // namespace dorzan
