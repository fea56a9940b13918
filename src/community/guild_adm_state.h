#pragma once
// New-guild approval and guild administration state held by the hub.
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

namespace dorzan {

// What the guild filter reads of one guild.
struct GuildWords {
    QString server, name, master;  // master without its server code
};

// The staff's list of every guild, and its words for the filter, read once per list: every key
// typed in the search box filters the same list again.
class GuildList {
  public:
    GuildList& operator=(QJsonArray list) {
        list_ = std::move(list);
        words_.reset();
        return *this;
    }
    explicit operator bool() const { return list_.has_value(); }
    const QJsonArray& operator*() const { return *list_; }
    const QJsonArray* operator->() const { return &*list_; }
    const std::vector<GuildWords>& words() const;

  private:
    std::optional<QJsonArray> list_;
    mutable std::optional<std::vector<GuildWords>> words_;
};

struct GuildAdmState {
    GuildList adm_guilds;
    QJsonObject adm_guild_opt{{QStringLiteral("q"), QString()}, {QStringLiteral("srv"), QString()}};
    QPointer<QWidget> gset_win;
    QPointer<QWidget> guild_win;
    QString guild_new_name;
    std::optional<QJsonArray> guild_news;
};

}  // namespace dorzan
