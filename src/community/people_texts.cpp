/*
 * Turns the reason and action words of server results into the Korean sentences shown to the user,
 * by table lookup for failures and by a chain of comparisons for successes.
 */
#include "community/people_texts.h"

#include <QHash>

namespace dorzan {

QString done_why_text(const QString& why, const QString& fallback) {
    static const QHash<QString, QString> t{
        {"blocked", QStringLiteral("차단 관계라서 할 수 없습니다.")},
        {"already", QStringLiteral("이미 친구입니다.")},
        {"pending", QStringLiteral("이미 친구 신청을 보냈습니다.")},
        {"no_user", QStringLiteral("그런 닉네임을 찾지 못했습니다.")},
        {"no_request", QStringLiteral("받은 친구 신청이 없습니다.")},
        {"too_fast", QStringLiteral("너무 빨리 보냈습니다. 잠시 뒤 다시 보내 주세요.")},
        {"empty", QStringLiteral("내용을 적어 주세요.")},
        {"busy", QStringLiteral("서버가 바쁩니다. 잠시 뒤 다시 해 주세요.")},
        {"offline", QStringLiteral("상대가 접속해 있지 않아 보내지 못했습니다. 쪽지를 보내 보세요.")},
        {"no_one", QStringLiteral("초대할 수 있는 사람이 없습니다.")},
        {"no_room", QStringLiteral("대화방이 없어졌습니다.")},
    };
    // An unknown or empty reason gives the caller's fallback, so a new reason word still shows
    // some text.
    return t.value(why, fallback);
}

QString friend_ok_text(const QString& what, const QString& why, const QString& bare_nick) {
    // Each ending starts with 님 and is joined straight to the nickname. `why` counts for
    // friend_add alone: "accepted" means both had asked, so the text says they are friends
    // already; other values say a request was sent. An unlisted action returns an empty string
    // before the joining, without the nickname.
    QString tail;
    if (what == "friend_add")
        tail = why == "accepted" ? QStringLiteral("님과 서로 신청해서 바로 친구가 되었습니다.")
                                 : QStringLiteral("님에게 친구 신청을 보냈습니다.");
    else if (what == "friend_accept")
        tail = QStringLiteral("님과 친구가 되었습니다.");
    else if (what == "friend_reject")
        tail = QStringLiteral("님의 친구 신청을 거절했습니다.");
    else if (what == "friend_cancel")
        tail = QStringLiteral("님에게 보낸 친구 신청을 취소했습니다.");
    else if (what == "friend_remove")
        tail = QStringLiteral("님을 친구에서 뺐습니다.");
    else if (what == "block")
        tail = QStringLiteral("님을 차단했습니다.");
    else if (what == "unblock")
        tail = QStringLiteral("님의 차단을 풀었습니다.");
    else
        return {};
    return bare_nick + tail;
}

}  // namespace dorzan
