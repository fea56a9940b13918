#pragma once
// Adding an alternate: step one takes the game server and the nickname, step two shows the word to
// shout with the megaphone and waits for the service.
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

#include "shell/note_line.h"
#include "ui/child_window.h"
#include "ui/widgets.h"

class QLabel;
class QVBoxLayout;

namespace dorzan {

class App;
class Btn;
class Entry;

class AltWindow : public ChildWindow {
    Q_OBJECT
  public:
    static constexpr int W = 640, H = 560;
    explicit AltWindow(App& app);
    ~AltWindow() override;

    void fresh();
    void step_one(const QString& note = {});
    void pick(const QString& srv);
    void go();
    void step_two(const QString& word, double left);
    void copy();
    void tick();
    void stop_tick();
    void back_one();
    // alt_word, alt_fail or alt_added for this window.
    void got(const QJsonObject& ev);
    void close(bool tell = true);

    // Readers for tests.
    const QString& srv() const { return srv_; }
    const QString& name() const { return name_; }
    const QString& word() const { return word_; }
    qint64 until() const { return until_; }
    bool on_step_two() const { return step_ == 2; }
    QString note_text() const { return note_.text(); }
    QString note_colour() const { return note_.colour(); }
    QString time_text() const;
    QString state_text() const;
    Entry* name_entry() const { return name_box_; }
    bool ticking() const { return tick_job_.isActive(); }
    // The clock of the countdown, in epoch seconds (tests move it).
    static std::function<qint64()>& clock();

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    QVBoxLayout* column();
    void bottom(QVBoxLayout* col, QWidget* left, QWidget* right, int edge);

    App& app_;
    QWidget* frame_ = nullptr;
    int step_ = 1;
    QString srv_, name_, word_;
    qint64 until_ = 0;
    QTimer tick_job_;
    QList<QPointer<Btn>> srv_btns_;
    QPointer<Entry> name_box_;
    QPointer<QLabel> time_, state_;
    NoteLine note_;
    bool closing_ = false;
};

}  // namespace dorzan
