#pragma once
// Submitting a cleared run to the rankings: the window that names the party and sends the run with
// its three pictures, the reasons of a refused submission, and the decision's notice.
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "ui/child_window.h"

class QHBoxLayout;
class QLabel;

namespace dorzan {

class App;
class Btn;
class HintEntry;

// The texts of the ranking reason words.
QString fight_why(const QString& why);
// The notice of a refused rank_submit or rank_decide (first matching form of `why`).
QString rank_fail_text(const QString& why);

void rank_submit_open(App& app, const QJsonObject& run);

class RankSubmitWindow : public ChildWindow {
    Q_OBJECT
  public:
    RankSubmitWindow(App& app, const QJsonObject& run);
    void paint();
    // Adds the entry's name (or `typed` when given); the notices say why one is refused.
    void add(const QString& typed = {});
    void drop(const QString& nick);
    void send();
    const QStringList& others() const { return others_; }
    HintEntry* entry() const { return entry_; }
    Btn* send_button() const { return send_; }
    QString size_text() const;

  private:
    App& app_;
    QJsonObject run_;
    QStringList others_;
    QWidget* chips_ = nullptr;
    QHBoxLayout* chip_row_ = nullptr;
    HintEntry* entry_ = nullptr;
    QLabel* size_ = nullptr;
    Btn* send_ = nullptr;
};

// Router branches.
void got_rank_result(App& app, const QJsonObject& ev);
void rank_submit_result(App& app, const QJsonObject& r);

}  // namespace dorzan
