#pragma once
// The info page: the program's identity and connection, the support links, and the settings that
// act outside the page (close behaviour, theme, patch notes, account deletion).
#include <QJsonObject>
#include <QString>
#include <QWidget>

namespace dorzan {

class App;

void build_info(App& app, QWidget* page);
// A support address is ready only as http or https.
bool support_ready(const QString& address);

// One theme's swatch, drawn in the theme's own colours.
class ThemeSwatchView : public QWidget {
    Q_OBJECT
  public:
    ThemeSwatchView(QWidget* parent, int index, bool chosen, std::function<void()> on_click);
    bool chosen() const { return chosen_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    int index_;
    bool chosen_;
    std::function<void()> on_click_;
};

}  // namespace dorzan
