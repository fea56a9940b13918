#pragma once
// The push button: a rounded body that fades between colours, ripples where it is pressed, can be
// strong (accent) or fixed-coloured and can carry a count badge. Clicks on release inside.
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace dorzan {

class Stepper;

class Btn : public QWidget {
    Q_OBJECT
public:
    static constexpr int RIPPLE_STEPS = 14;
    struct Ripple {
        double x, y;
        int step;
    };

    // width <= 0: the caption's width plus 2 * pad. fg defaults to SILVER.
    Btn(QWidget* parent, const QString& text, std::function<void()> command = {}, bool strong = false, int size = 9,
        int width = 0, int height = 28, const QString& bg = {}, const QString& fg = {}, int pad = 14,
        const QString& color = {});

    void set_strong(bool on);
    void set_badge(int n);
    void set_fg(const QString& colour);
    void set_text(const QString& text);
    void set_command(std::function<void()> command) { command_ = std::move(command); }

    const QString& text() const { return text_; }
    bool strong() const { return strong_; }
    int badge() const { return badge_; }
    int body_width() const { return w_; }
    int body_height() const { return h_; }
    bool hovered() const { return hover_; }
    bool pressed() const { return pressed_; }
    const std::vector<Ripple>& ripples() const { return ripples_; }
    // The body colour now on screen, and the caption colour.
    QString shown_fill() const;
    QString caption_colour() const;
    QString target_fill() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void press(double x, double y);
    void ripple_step();
    void click(double x, double y);
    void fade_to(const QString& target, int steps = 6);
    void set_hover(bool on);
    void resize_body();

    QString text_;
    std::function<void()> command_;
    bool strong_;
    QString fg_;
    QString color_;
    int w_, h_;
    int badge_ = 0;
    bool hover_ = false, pressed_ = false;
    std::optional<QString> fill_now_;
    std::vector<Ripple> ripples_;
    Stepper* fade_;
    QTimer ripple_timer_;
};

}  // namespace dorzan
