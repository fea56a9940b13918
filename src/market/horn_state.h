#pragma once
// The megaphone feed and its keyword alerts: state held by the hub.
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace dorzan {

class App;

struct HornAlert {
    QStringList words;
    QStringList srv;
    bool sound = true;
    bool set = false;  // the lists came from the file or the service (not stored)
    bool operator==(const HornAlert&) const = default;
};

// One megaphone line as the service sent it, with what searches and rows read made once.
struct HornLine {
    QJsonObject raw;
    qint64 id = 0;  // a line without one sorts as 0
    QString n, m, t;
    QString low;           // lower-cased sender, one blank and the raw text
    QString ch, msg, cnt;  // channel, message and head count of the text
    QString msg_low;       // lower-cased message, for keyword hits
    static HornLine of(const QJsonValue& v);
};

// The result box of one search of one server.
struct HornSearch {
    QList<HornLine> list;  // merged by id, in arrival order
    QSet<qint64> ids;
    bool more = false;
    bool asked = false;
};

struct HornState {
    QSet<QString> horn_asked;
    QString horn_srv;
    QSet<QPair<QString, QString>> horn_hidden;
    QMap<QString, QList<HornLine>> horn_buf;  // newest first, unbounded
    QMap<QString, bool> horn_more;
    QMap<QString, int> horn_show;
    QMap<QPair<QString, QString>, HornSearch> horn_found;  // (server, search text)
    QMap<QString, QPair<bool, QString>> horn_ok;           // (success, `at`) of the last history
    QString horn_find;
    bool horn_keep_top = false;
    QPointer<QWidget> horn_view;  // the open page (HornPage)
    QPointer<QTimer> horn_wait;   // the pending search
    HornAlert horn_alert;
    QPointer<QWidget> kw_pop;
    QPointer<QWidget> kw_pop_shut_by;  // the widget whose press just closed kw_pop
    // The row count of the shown server's note, kept up to date by live lines instead of recounted.
    struct Count {
        QString srv, find;
        int n = 0;
        bool valid = false;
    } horn_count;
};

}  // namespace dorzan
