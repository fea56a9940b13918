#pragma once
// Chat reports: the report window any user files from, and the staff page that handles the
// groups of reports by reported message.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "ui/child_window.h"

class QLabel;
class QPlainTextEdit;

namespace dorzan {

class App;
class Btn;

// The reasons in button order; the text itself is sent.
extern const QStringList REASONS;
// A staff action's text; the word itself when it is not one of the six.
QString action_text(const QString& action);

// Closes an open report window and opens a new one on the line.
void open_report_window(App& app, const QJsonObject& line);
// The lines around the reported one in its channel's buffer, n on each side; else the line alone.
QJsonArray chat_context(const App& app, const QJsonObject& line, int n = 5);
// A line's text as the report window shows it: whole up to 34 characters, else 33 and "…".
QString report_cut(const QString& text);

class ReportWindow : public ChildWindow {
    Q_OBJECT
  public:
    ReportWindow(App& app, const QJsonObject& line);
    void pick(const QString& reason);
    void send();
    void warn(const QString& text);
    void result(bool ok, const QString& why);
    void close();

    bool sending() const { return sending_; }
    const QString& reason() const { return reason_; }
    QPlainTextEdit* details() const { return detail_; }
    QLabel* hint() const { return hint_; }
    Btn* send_btn() const { return send_btn_; }

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    App& app_;
    QJsonObject line_;
    QString reason_;
    QList<Btn*> reason_btns_;
    QPlainTextEdit* detail_ = nullptr;
    QLabel* hint_ = nullptr;
    Btn* send_btn_ = nullptr;
    bool sending_ = false;
};

// A group's key: the channel, the message number and the reported player.
QJsonObject report_key(const QJsonObject& group);
bool same_group(const QJsonObject& group, const QJsonObject& key);

void build_reports(App& app, QWidget* page);
void set_report_tab(App& app, const QString& tab);
// Chooses a group (by its key) and rebuilds the page.
void pick_report(App& app, const QJsonObject& group);
// Confirms a permanent mute, then sends the action on the group's reports.
void report_act(App& app, const QJsonArray& ids, const QString& action);

// Router branches.
void got_report_count(App& app, const QJsonObject& ev);
void got_reports(App& app, const QJsonObject& ev);
void report_result(App& app, const QJsonObject& r);
void report_act_result(App& app, const QJsonObject& r);

}  // namespace dorzan
