#pragma once
// The rows of the message and room windows on the long-list view: a speech bubble with its time
// (and, in a room, the sender's name above someone else's line), and a centred notice line.
#include <QString>
#include <QTextLayout>
#include <memory>

#include "ui/chat_view.h"

namespace dorzan {

class BubbleRow : public ViewRow {
  public:
    // wrap: the bubble text's width; below: the space under the row.
    BubbleRow(QString text, bool mine, QString time, QString who, int wrap, int below);
    int layout(int width) override;
    void paint(QPainter& p, int width) const override;
    const QString& text() const { return text_; }
    bool mine() const { return mine_; }
    const QString& who() const { return who_; }

  private:
    QString text_, time_, who_;
    bool mine_;
    int wrap_, below_;
    QTextLayout layout_;
    QSizeF size_;
    int name_h_ = 0;
};

class NoticeRow : public ViewRow {
  public:
    NoticeRow(QString text, int wrap);
    int layout(int width) override;
    void paint(QPainter& p, int width) const override;
    const QString& text() const { return text_; }

  private:
    QString text_;
    int wrap_;
    QTextLayout layout_;
    QSizeF size_;
};

// The text of a bubble or notice row, and whether it is the user's own bubble (tests, replays).
QString row_text(const ViewRow* row);
bool row_mine(const ViewRow* row);
bool row_notice(const ViewRow* row);

}  // namespace dorzan
