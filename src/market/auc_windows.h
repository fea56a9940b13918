#pragma once
// The auction page's two child windows: option filters (up to five rows) and saved searches.
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "ui/child_window.h"

class QLabel;
class QLineEdit;

namespace dorzan {

class App;
class Btn;
class Scroller;

inline constexpr const char* FAVOR_FILE = "경매장_즐겨찾기.json";

// Reads "경매장_즐겨찾기.json": a list, else an empty list.
QJsonArray favor_load();

void auc_options(App& app);
void auc_favors(App& app);
// Writes the saved searches in full; a failure is silent and the list stays in memory.
bool favor_save(App& app);

class OptionWindow : public ChildWindow {
    Q_OBJECT
  public:
    static constexpr int ROWS = 5;
    struct Row {
        QString opt;    // the sent name, empty for none
        QString grade;  // empty for every grade
        QWidget* box = nullptr;
        Btn* opt_btn = nullptr;
        QLineEdit* name = nullptr;
        QLineEdit* min = nullptr;
        QLabel* tilde = nullptr;
        QLineEdit* max = nullptr;
        Btn* grade_btn = nullptr;
    };
    explicit OptionWindow(App& app);
    void add_row(const std::optional<QJsonObject>& start = std::nullopt);
    void choose(int row);
    void choose_grade(int row);
    // The pick lists' answers (a shown option name or "없음"; a grade or "등급 전체").
    void pick_option(int row, const QString& shown);
    void pick_grade(int row, const QString& grade);
    void shape(int row);
    void clear();
    void apply();
    void close();
    const QList<Row>& rows() const { return rows_; }

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    App& app_;
    QWidget* list_ = nullptr;
    QList<Row> rows_;
};

class FavorWindow : public ChildWindow {
    Q_OBJECT
  public:
    explicit FavorWindow(App& app);
    void render();
    void save();
    void save_as(const QString& name);
    void drop(int index);
    void use(int index);
    void close();
    Scroller* list() const { return list_; }

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    App& app_;
    Scroller* list_ = nullptr;
};

}  // namespace dorzan
