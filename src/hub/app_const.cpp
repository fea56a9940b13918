/*
 * Keeps one table from the service's short reason codes to the text shown to the user and a flag
 * saying whether the link gives up. The three lookups all read that table, so a new code needs one
 * new row.
 */
#include "hub/app_const.h"

#include <QHash>

namespace dorzan {

namespace {
struct Why {
    QString text;
    bool stop;
};
// The table is built on the first call, which C++ guarantees to happen once even if two threads
// arrive together. It is only read afterwards.
const QHash<QString, Why>& why_table() {
    static const QHash<QString, Why> t{
        {"blocked", {QStringLiteral("막힌 코드입니다."), true}},
        {"no_nickname", {QStringLiteral("닉네임이 아직 없습니다. 제작자에게 문의해 주세요."), true}},
        {"busy", {QStringLiteral("서버가 코드를 확인하지 못했습니다. 잠시 뒤 다시 시도해 주세요."), false}},
        {"too_many", {QStringLiteral("확인 실패가 많아 잠시 막혔습니다. 10분 뒤 다시 시도해 주세요."), true}},
        {"bad_hello", {QStringLiteral("서버와 말이 맞지 않습니다. 새 버전을 받아 주세요."), true}},
        {"gone", {QStringLiteral("코드가 지워졌습니다."), true}},
        {"elsewhere", {QStringLiteral("같은 코드로 다른 곳에서 접속해 이쪽 연결을 끊었습니다."), true}},
        {"moved", {QStringLiteral("다른 PC 에서 이 캐릭터로 다시 가입해 그 PC 로 옮겨졌습니다."), true}},
        {"quiet", {QStringLiteral("응답이 없어 서버가 연결을 끊었습니다."), false}},
        {"deleted",
         {QStringLiteral("계정이 삭제되었습니다.\n다시 쓰려면 프로그램을 켜서 새로 가입해 주세요."), true}},
    };
    return t;
}
}  // namespace

QString app_title() {
    return APP_NAME + " " + APP_VERSION + " " + APP_MAKER;
}

QString why_text(const QString& why, const QString& fallback) {
    auto it = why_table().constFind(why);
    return it == why_table().constEnd() ? fallback : it->text;
}

bool why_known(const QString& why) {
    return why_table().contains(why);
}

// An unknown reason gives false, so the link tries again: "busy" and "quiet" also retry, while
// "gone" ends it.
bool is_stop_why(const QString& why) {
    auto it = why_table().constFind(why);
    return it != why_table().constEnd() && it->stop;
}

}  // namespace dorzan
