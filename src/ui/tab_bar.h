#pragma once
// A row of text tabs whose underline slides to the picked tab.
#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

namespace dorzan {

class Stepper;

class TabBar : public QWidget {
    Q_OBJECT
public:
    using Items = QList<std::pair<QString, QString>>;  // (key, text)
    struct Span {
        double x = 0, width = 0;
        bool operator==(const Span&) const = default;
    };
    static constexpr int H = 32;

    // start: the tab underlined before the page was rebuilt; the underline slides from it.
    TabBar(QWidget* parent, Items items, const QString& current, std::function<void(const QString&)> on_pick = {},
           std::optional<QString> start = {}, const QString& bg = {}, int size = 10, QMap<QString, int> badges = {});

    // Moves the underline to key without calling on_pick.
    void pick(const QString& key);
    void set_text(const QString& key, const QString& text);
    void set_badge(const QString& key, int n);

    const QString& current() const { return current_; }
    std::optional<Span> line() const { return line_x_; }
    // The tab's own span (x, width) and its underline place; (0, 0) for an unknown key.
    Span spot(const QString& key) const;
    Span place_of(const QString& key) const;
    int total() const;
    std::optional<QString> key_at(double x) const;
    const std::optional<QString>& hover_key() const { return hover_key_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    QList<Span> spots() const;
    void slide(Span target, int steps = 10);
    void set_hover(std::optional<QString> key);
    void click(double x);
    void relayout();

    Items items_;
    QString current_;
    std::function<void(const QString&)> on_pick_;
    QMap<QString, int> badges_;
    std::optional<QString> hover_key_;
    std::optional<Span> line_x_;
    Stepper* slider_;
};

}  // namespace dorzan
