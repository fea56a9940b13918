#pragma once
// A rounded card that holds other widgets in inner(); it follows inner's size (and, stretched,
// gives inner its own width instead).
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace dorzan {

class RoundBox : public QWidget {
    Q_OBJECT
public:
    // pad < 0 means max(3, r / 2).
    RoundBox(QWidget* parent, const QString& fill, const QString& outline = {}, int r = 10, int pad = -1,
             bool stretch = false);
    QWidget* inner() const { return inner_; }
    QVBoxLayout* box() const { return box_; }
    int pad() const { return pad_; }
    int radius() const { return r_; }
    const QString& fill() const { return fill_; }
    const QString& outline() const { return outline_; }

    // Sizes the card to inner (height always, width unless stretched) when no layout places it.
    void fit();
    void draw() { update(); }
    void recolor(const QString& fill, const QString& outline = {});

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;

private:
    bool placed_by_layout() const;
    QString fill_, outline_;
    int r_, pad_;
    bool stretch_;
    QWidget* inner_;
    QVBoxLayout* box_;
};

}  // namespace dorzan
