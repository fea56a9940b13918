#pragma once
// The editing form of the own profile on the home card. Its state is the hub's profile_draft,
// so a rebuilt home page keeps what the user typed and picked.
#include <QFrame>
#include <QJsonObject>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "ui/btn.h"

class QLabel;
class QVBoxLayout;

namespace dorzan {

class App;

class HintEntry;
struct ProfileDraft;

class ProfileForm : public QFrame {
    Q_OBJECT
  public:
    static constexpr int FLOW_WIDTH = 520;
    ProfileForm(App& app, QWidget* parent, const std::optional<QJsonObject>& info,
                std::function<void()> cancel, const QString& bg);

    void pick(const QString& kind, const QString& name);
    void paint();
    void fill(const QJsonObject& info);
    void save();

    ProfileDraft& draft() const;
    HintEntry* word() const { return word_; }
    QLabel* err() const { return err_; }
    Btn* btn(const QString& kind, const QString& name) const { return btns_.value({kind, name}); }

  private:
    void title_of(const QString& text, int above = 8);
    void chars_box();
    void flow(const QList<QStringList>& groups, const QString& kind, bool line_after_first = false,
              int width = FLOW_WIDTH);
    void typed();

    App& app_;
    QString bg_;
    QVBoxLayout* col_;
    QMap<QPair<QString, QString>, QPointer<Btn>> btns_;
    HintEntry* word_ = nullptr;
    QLabel* err_ = nullptr;
    std::function<void()> cancel_;
};

}  // namespace dorzan
