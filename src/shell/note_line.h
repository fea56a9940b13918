#pragma once
// A window's coloured note line: its label (which may go with a step's page) and the colour last set.
#include <QLabel>
#include <QPointer>
#include <QString>

namespace dorzan {

class NoteLine {
  public:
    QLabel* attach(QLabel* l) {
        label_ = l;
        return l;
    }
    // The colour is kept even while no label is attached.
    void set(const QString& text, const QString& colour) {
        colour_ = colour;
        if (!label_) return;
        label_->setText(text);
        label_->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    }
    QLabel* label() const { return label_; }
    QString text() const { return label_ ? label_->text() : QString(); }
    const QString& colour() const { return colour_; }

  private:
    QPointer<QLabel> label_;
    QString colour_;
};

}  // namespace dorzan
