/*
 * Turns sign-up and verification data into what the screens show, with no state beyond a constant
 * table of refusal texts. A typed nickname goes through signup_clean_name first and signup_name_ok
 * second, since the check refuses the spaces that the cleaning takes out. A word's remaining
 * seconds become an absolute end time in word_until, which countdown_line then compares with the
 * current time on each tick.
 */
#include "shell/signup_rules.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace dorzan {

QString signup_why(const QString& why) {
    static const QHash<QString, QString> table{
        {"bad_srv", "게임 서버를 골라 주세요."},
        {"bad_name", "닉네임은 띄어쓰기 없이 한글 · 영어 · 숫자로 16자까지 넣어 주세요."},
        {"blocked", "막힌 캐릭터입니다. 제작자에게 문의해 주세요."},
        {"busy", "서버가 잠시 대답하지 않습니다. 잠시 뒤 다시 해 주세요."},
        {"too_many", "가입 창이 너무 많이 열려 있습니다. 잠시 뒤 다시 해 주세요."},
        {"down", "도르잔 서버에 접속하지 못했습니다. 인터넷을 확인해 주세요."},
    };
    return table.value(why, QStringLiteral("가입하지 못했습니다."));
}

QString signup_clean_name(const QString& typed) {
    QString out;
    // Walks whole code points, so a character outside the 16-bit range is tested and copied as one
    // and its surrogate pair is not split.
    for (const char32_t c : typed.toUcs4())
        if (!QChar::isSpace(c)) out += QString::fromUcs4(&c, 1);
    return out;
}

bool signup_name_ok(const QString& name) {
    // Counted in code points as well, so the limit of 16 means characters rather than UTF-16
    // units.
    const auto cps = name.toUcs4();
    if (cps.isEmpty() || cps.size() > 16) return false;
    return std::all_of(cps.begin(), cps.end(), [](char32_t c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               (c >= 0xAC00 && c <= 0xD7A3);
    });
}

qint64 word_until(qint64 now, double left) {
    // A NaN or infinite value must not reach the integer cast, and the cap of 1e9 keeps the sum in
    // range; left = 65.7 at now = 1000 gives 1065.
    if (!std::isfinite(left) || left <= 0) return now;
    return now + static_cast<qint64>(std::min(left, 1e9));
}

CountdownLine countdown_line(qint64 until, qint64 now) {
    const qint64 left = until - now;
    if (left <= 0) return {QStringLiteral("번호가 만료되었습니다. 새 번호를 받아 주세요."), true};
    // 65 seconds left give 65 / 60 = 1 and 65 % 60 = 5, padded to "05".
    return {QStringLiteral("남은 시간 %1 : %2").arg(left / 60).arg(left % 60, 2, 10, QChar('0')), false};
}

QString signup_shout_text(const QString& why, const QString& chr, const QString& srv, const QString& name,
                          const QString& chosen_srv) {
    if (why == QLatin1String("other_name"))
        return "다른 캐릭터가 외쳤습니다 (" + chr + "). " + name + " 캐릭터로 외쳐 주세요.";
    if (why == QLatin1String("other_server"))
        return "다른 서버에서 외쳤습니다 (" + srv + "). " + chosen_srv + " 서버에서 외쳐 주세요.";
    if (why == QLatin1String("busy")) return QStringLiteral("잠시 문제가 있었습니다. 다시 외쳐 주세요.");
    return QStringLiteral("확인하지 못했습니다. 다시 외쳐 주세요.");
}

QString verify_shout_text(const QString& why, const QString& extra) {
    if (why == QLatin1String("other_name"))
        return "다른 캐릭터가 외쳤습니다 (" + extra + "). 코드에 적힌 캐릭터로 외쳐 주세요.";
    if (why == QLatin1String("other_server")) return "다른 서버에서 외쳤습니다 (" + extra + ").";
    if (why == QLatin1String("busy")) return QStringLiteral("잠시 문제가 있었습니다. 다시 외쳐 주세요.");
    return QStringLiteral("확인하지 못했습니다. 다시 외쳐 주세요.");
}

}  // namespace dorzan
