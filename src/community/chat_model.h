#pragma once
// Public chat's rules as plain functions: the buffer trim, arrival and paging rules, @-tags and
// what a chat row is made of. Guild chat shares the trim, the tags and the row.
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <optional>

namespace dorzan {

inline constexpr int CHAT_KEEP = 5000;    // most lines kept per buffer
inline constexpr int CHAT_HOURS = 744;    // 31 days
inline constexpr int CHAT_MAX_LEN = 200;  // code points a sent line may have
inline constexpr int CHAT_MORE_AT = 200;  // lines that show the more button before the first answer
// An "@" and the characters after it up to white space or another "@".
extern const QRegularExpression TAG_WORD;
// Reason texts of a refused line.
extern const QMap<QString, QString> CHAT_WHY;

// The CHAT_WHY text of a reason, else "보내지 못했습니다".
QString chat_why_text(const QString& why);

// Items not older than CHAT_HOURS (an unreadable time is kept), the newest CHAT_KEEP, in order.
QJsonArray chat_fresh(const QJsonArray& items);
// The oldest readable time of the items (ms since the epoch), or nothing.
std::optional<qint64> chat_oldest(const QJsonArray& items);
// Appends a line to a buffer that chat_fresh already trimmed and trims it again, as chat_fresh of
// the longer buffer would; `oldest` is at most the oldest readable time held (chat_oldest of the
// buffer, or older), kept so.
void chat_append_fresh(QJsonArray& buf, const QJsonObject& line, std::optional<qint64>& oldest);
// An item's `id` as an integer; missing or mistyped reads 0.
qint64 chat_id(const QJsonObject& item);
// Whether a live line may join the buffer: an empty buffer takes any line, else its id must be
// above the last item's.
bool chat_takes(const QJsonArray& buf, const QJsonObject& line);
// The seven keys a live public line is kept with.
QJsonObject chat_line(const QJsonObject& ev);
// The smallest id among items that carry one; 0 when none does.
qint64 chat_before(const QJsonArray& items);
// Older items put in front of the buffer, skipping ids it already holds.
QJsonArray chat_merge_older(const QJsonArray& buf, const QJsonArray& older);
// The more button of a buffer of n items; `more` is the service's flag (nothing before its first
// answer). At CHAT_KEEP items there is none: the lines it brings would be cut at once.
bool chat_more_button(int n, std::optional<bool> more);
// The item calls the user: its tags hold "*" or the user's main nickname.
bool tagged_me(const QJsonObject& item, const QString& main_nick);
// A text cut to CHAT_MAX_LEN code points.
QString chat_cut(const QString& text);
// Trims Unicode white space (U+3000 and U+00A0 included) at both ends.
QString chat_trim(const QString& text);

// One piece of a tagged text.
struct TagPiece {
    enum Look { plain, gold, blue };
    QString text;
    Look look = plain;
    bool operator==(const TagPiece&) const = default;
};
// The text split at @-words; a word is painted when it names one of the tags (gold for the user,
// and for "@모두" when the tags hold "*"; blue for another member).
QList<TagPiece> tag_pieces(const QString& text, const QJsonArray& tags, const QString& me_bare);
// Lines of the tag text box: per line of the text, its length / 56 + 1; at least 1.
int tag_lines(const QString& text);

// What a chat row needs to know beyond the item.
struct RowFacts {
    bool mine = false;       // the sender is the user
    bool tagged_me = false;  // the tags call the user
    bool has_del = false;    // a delete action was given
    bool has_fix = false;    // a fix action was given
    bool ai_tag = false;     // the guild's relay shows the AI mark
    bool has_medal = false;  // the sender wears a representative medal
};

// The parts of a row, in the order they are drawn.
enum class RowPart {
    bar,
    clock,
    srv,
    medal,
    ally,
    dc,
    game,
    name,
    guild,
    gap,
    text,
    tags,
    to_ally,
    fixed,
    ai
};

struct RowPlan {
    bool notice = false;
    bool mine = false;
    bool hit = false;
    QString bg;  // dark design colour; empty: MAIN_BG
    QList<RowPart> parts;
    enum Action { no_action, del, fix };
    Action action = no_action;  // the hover button and the right-click menu's one row
    bool name_menu = false;     // a left click on the name opens the sender's menu
};
RowPlan chat_row_plan(const QJsonObject& item, const RowFacts& facts);

// The rows of a sender's name menu after its profile row.
QStringList chat_name_rows();

}  // namespace dorzan
