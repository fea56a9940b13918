#pragma once
// Public chat state held by the hub.
#include <QJsonArray>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <optional>

namespace dorzan {

struct ChatState {
    QMap<QString, QJsonArray> chat_buf;  // channel -> lines
    QString chat_ch = QStringLiteral("전체");
    QSet<QString> chat_new;
    QMap<QString, int> chat_counts;
    QPointer<QWidget> chat_view;
    QString chat_pending;
    QMap<QString, bool> chat_more;
    bool chat_keep_top = false;
    QMap<QString, std::optional<qint64>> chat_low;  // per channel: at most its oldest line's time
};

}  // namespace dorzan
