#pragma once
// Patch notes: the versions new to the user shown once after start, all of them on request, and
// the last version seen kept in "패치노트.json".
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "ui/child_window.h"

namespace dorzan {

class App;

inline constexpr const char* NOTES_FILE = "패치노트.json";

// The stored version: "" when the file holds none, nothing when it is missing or unreadable.
std::optional<QString> notes_seen();
// Stores `version` as seen; a failure writes one diagnostic line.
void notes_mark(const QString& version);
void notes_mark(App& app);

// The rows a list shows: in mode "new" those after `seen` up to `running` (without a seen version
// the first 3 not newer than `running`), in mode "all" every row. Rows without a text `ver` go.
QJsonArray notes_pick(const QJsonArray& rows, const QString& mode, const std::optional<QString>& seen,
                      const QString& running);

void notes_check(App& app);
void notes_open(App& app);
void notes_show(App& app, const QJsonArray& rows);

class NotesWindow : public ChildWindow {
    Q_OBJECT
  public:
    static constexpr int W = 600, H = 560;
    NotesWindow(App& app, const QJsonArray& rows, bool fresh);
    bool fresh() const { return fresh_; }
    // Marks the running version seen when fresh, then goes.
    void done();

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    App& app_;
    bool fresh_;
    bool gone_ = false;
};

}  // namespace dorzan
