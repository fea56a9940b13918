/*
 * Turns the fields of a trade post and the hub's reason codes into the texts, colours and button
 * lists that the board and the form show. trade_face does most of it: it settles first whether the
 * post is finished, and tag, colours, price text and buttons follow from that. Nothing is kept
 * between calls but a constant table.
 */
#include "market/trade_texts.h"

#include <QHash>

#include "hub/servers.h"
#include "market/item_texts.h"
#include "shell/presence.h"
#include "ui/json_util.h"
#include "ui/texts.h"
#include "ui/theme.h"

namespace dorzan {

QString TRADE_KIND(const QString& kind) {
    if (kind == "sell") return QStringLiteral("팝니다");
    if (kind == "buy") return QStringLiteral("삽니다");
    return {};
}

QString TRADE_WHY(const QString& why) {
    static const QHash<QString, QString> texts = {
        {"no_name", "아이템 이름을 적어 주세요."},
        {"bad_price", "희망 가격을 골드 숫자로 적어 주세요."},
        {"bad_srv", "서버를 골라 주세요."},
        {"too_many", "진행 중인 거래 글은 10개까지입니다. 끝난 글을 [거래 완료] 해 주세요."},
        {"cash",
         "현금 거래로 보이는 말이 있어 올릴 수 없습니다. 게임 안 골드 · 아이템 거래만 올릴 수 있습니다."},
        {"muted", "채팅 금지 중에는 거래 글을 올릴 수 없습니다."},
        {"no_post", "이미 지워졌거나 바뀐 글입니다."},
    };
    return texts.value(why, QStringLiteral("하지 못했습니다."));
}

QString icon_file(const QString& name) {
    // One underscore per character, as the service names its files: a character outside the BMP
    // is one code point, not two UTF-16 units.
    QString out;
    out.reserve(name.size() + 4);
    for (const char32_t u : name.toUcs4()) {
        // "철검 +1" gives "철검__1.png", the space and the plus one underscore each. A lone jamo such
        // as "ㄱ" lies outside the syllable range and becomes an underscore too.
        const bool keep = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                          (u >= 0xAC00 && u <= 0xD7A3);
        out += keep ? QString::fromUcs4(&u, 1) : QStringLiteral("_");
    }
    return out + ".png";
}

QString trade_home_srv(const QString& nick) {
    // HORN_SERVERS must not be empty, as first() needs an element.
    const QString w = world_of(nick);
    return HORN_SERVERS.contains(w) ? w : HORN_SERVERS.first();
}

std::optional<QString> trade_price(const QString& typed) {
    QString t = typed;
    // "1,200G" gives "1200". Commas and G go wherever they stand, while a lower-case g, a point, a
    // minus or an inner space fails the check below. The result stays text, so a long number
    // cannot overflow here.
    t.remove(',').remove('G');
    t = t.trimmed();
    if (t.isEmpty()) return std::nullopt;
    for (const QChar c : t)
        if (c.unicode() < '0' || c.unicode() > '9') return std::nullopt;
    return t;
}

namespace {
// Only a JSON true counts; a missing key, 1 or "true" gives false.
bool flag(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isBool() && v.toBool();
}
}  // namespace

TradeFace trade_face(const QJsonObject& post, std::optional<double> now) {
    TradeFace f;
    const QString status = str(post, "status");
    // Any status but "open", a missing one included, counts as finished; of those, "done" is shown
    // as completed and the rest as expired.
    f.finished = status != "open";
    const bool mine = flag(post, "mine");
    const QString kind = str(post, "kind");
    if (status == "done")
        f.tag = "거래 완료";
    else if (f.finished)
        f.tag = "기간 끝남";
    else
        f.tag = TRADE_KIND(kind).isEmpty() ? QStringLiteral("팝니다") : TRADE_KIND(kind);
    f.tag_fill = f.finished ? T("#50566c") : kind == "buy" ? T("#78a0ff") : GREEN;
    f.tag_fg = f.finished ? T("#cdd6eb") : T("#0c0e16");
    f.name_fg = f.finished ? DIM : T("#eef1f8");
    QStringList parts;
    if (!flag(post, "picked")) parts << "직접 적은 아이템";
    if (const QString o = str(post, "opts"); !o.isEmpty()) parts << o;
    if (const QString m = str(post, "memo"); !m.isEmpty()) parts << m;
    parts << bare(str(post, "nick")) + " · " + ago_text(post.value("at"), now);
    f.sub = parts.join(" · ");
    f.sub_fg = f.finished ? FAINT : DIM;
    const QString amount = gold(money_of(post.value("price")));
    f.price = f.finished ? amount : "희망 " + amount;
    f.price_fg = f.finished ? DIM : GOLD;
    const QJsonValue at_now = post.value("now");
    f.now_line =
        at_now.isDouble() ? "경매장 지금 " + gold(money_of(at_now)) : QStringLiteral("경매장 시세 없음");
    if (f.finished) f.now_line = f.tag + " · " + f.now_line;
    // An own post can be deleted at any time and completed while open; another's offers contact
    // while open and no button after. trade_card compares these words, so change both together.
    if (mine) {
        if (!f.finished) f.buttons << "거래 완료";
        f.buttons << "지우기";
    } else if (!f.finished) {
        f.buttons << "쪽지"
                  << "메시지";
    }
    return f;
}

QString trade_icon(const QJsonObject& post) {
    const QString img = str(post, "img");
    return img.isEmpty() ? icon_file(str(post, "name")) : img;
}

}  // namespace dorzan
