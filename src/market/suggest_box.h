#pragma once
// The name suggestion list: a panel inside the root window under the name box that never takes
// the focus, so a syllable being composed in the box is never broken off.
#include <QStringList>
#include <optional>

#include "market/name_rows.h"

class QWidget;

namespace dorzan {

class App;

class SuggestBox : public NameRows {
    Q_OBJECT
  public:
    static constexpr int ROWS = 12;
    explicit SuggestBox(App& app);
    void fill(const QStringList& names, QWidget* box);
    void place_under(QWidget* box);
    void hover(int y);
    void click(int y);
    void move(int step);
    std::optional<QString> chosen() const;
    void close();

  protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

  private:
    App& app_;
};

inline constexpr int SUGGEST_CLOSE_MS = 200;

void suggest_show(App& app, const QString& text);
void suggest_key(App& app);
void suggest_move(App& app, int step);
void suggest_enter(App& app);
void suggest_close(App& app);
void suggest_focus_out(App& app);
void suggest_follow(App& app);
void suggest_pick(App& app, const QString& name);
void suggest_later_close(App& app);
void suggest_check(App& app);
void suggest_click_away(App& app, QWidget* pressed);
SuggestBox* suggest_box(App& app);

}  // namespace dorzan
