#pragma once
// The profile's fixed names, the refusal texts, and the editing form's state as a plain model:
// picking, filling from a stored profile and the request a save sends.
#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace dorzan {

inline const QStringList ARCANA{QStringLiteral("엘나"), QStringLiteral("알스"), QStringLiteral("세바"),
                                QStringLiteral("멜퍼"), QStringLiteral("퓨파"), QStringLiteral("블랜"),
                                QStringLiteral("거너"), QStringLiteral("포알"), QStringLiteral("세가"),
                                QStringLiteral("닼메")};
inline const QStringList PROFILE_TIMES{QStringLiteral("아침"), QStringLiteral("낮"), QStringLiteral("저녁"),
                                       QStringLiteral("새벽")};
inline const QHash<QString, QString> PROFILE_WHY{
    {QStringLiteral("too_long"), QStringLiteral("한마디는 60자까지 쓸 수 있습니다.")},
    {QStringLiteral("same_arcana"), QStringLiteral("주 아르카나와 부 아르카나가 같습니다.")},
    {QStringLiteral("too_many"), QStringLiteral("자주 가는 곳은 3개까지 고를 수 있습니다.")},
    {QStringLiteral("busy"), QStringLiteral("잠시 뒤 다시 해 주세요.")},
};
inline constexpr int PROFILE_WORD_MAX = 60;  // code points
inline constexpr int PROFILE_PLACES_MAX = 3;

// The favourite places a stored profile names, as the form shows them: former names mapped to the
// present ones, unknown and repeated names dropped, at most three.
QStringList profile_places(const QJsonObject& info);

struct ProfileDraft {
    QString word;  // the field's text as typed
    QString main, sub;
    QSet<QString> times;
    QStringList places;  // in the order picked
    bool touched = false;

    // Picks a button (kinds "main", "sub", "time", "place"); returns the message line's text.
    QString pick(const QString& kind, const QString& name);
    // Takes a stored profile over, unless the user has already edited.
    void fill(const QJsonObject& info);
    // Whether the button of (kind, name) is selected, or greyed (the sub of the present main).
    bool on(const QString& kind, const QString& name) const;
    bool greyed(const QString& kind, const QString& name) const;
    // The profile_set request, or nothing with *err set to the message line's text.
    std::optional<QJsonObject> save(QString* err = nullptr) const;
};

}  // namespace dorzan
