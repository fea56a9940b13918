#pragma once
// The megaphone feed and its keyword alerts: state held by the hub, and the alert file's reader.
#include <QJsonArray>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace dorzan {

class App;

inline const QStringList HORN_SERVERS{QStringLiteral("류트"), QStringLiteral("울프"),
                                      QStringLiteral("만돌린"), QStringLiteral("하프")};
inline constexpr const char* HORN_ALERT_FILE = "거뿔_키워드.json";
inline constexpr int HORN_WORDS_MAX = 10;
inline constexpr int HORN_WORD_LEN = 20;

struct HornAlert {
    QStringList words;
    QStringList srv;
    bool sound = true;
    bool set = false;  // the lists came from the file or the service (not stored)
    bool operator==(const HornAlert&) const = default;
};

// Reads "거뿔_키워드.json"; a failure keeps the defaults for what was not yet taken.
HornAlert horn_alert_load();
// After a greeting: watch the own server when never set, then ask for the watched servers' lines.
void horn_alert_start(App& app);

struct HornState {
    QSet<QString> horn_asked;
    QString horn_srv;
    QSet<QPair<QString, QString>> horn_hidden;
    QMap<QString, QJsonArray> horn_buf;
    QMap<QString, bool> horn_more;
    QMap<QString, int> horn_show;
    QMap<QString, QJsonArray> horn_found;  // key: server and search text
    QMap<QString, bool> horn_ok;
    QString horn_find;
    bool horn_keep_top = false;
    QPointer<QWidget> horn_view;
    HornAlert horn_alert;
    QPointer<QWidget> kw_pop;
};

}  // namespace dorzan
