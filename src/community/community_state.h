#pragma once
// The community features' state held by the hub (public chat, guild, guild chat, messages,
// rooms, friends and notes, calendar, Discord, guild administration, profiles, reports,
// members, questions). Plain data; the features' own files give it meaning.
#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

namespace dorzan {

struct FriendLists {
    QJsonArray friends, incoming, outgoing, blocked;
};

struct BadgeCounts {
    int requests = 0;
    int notes = 0;
};

struct CommunityState {
    // Public chat.
    QMap<QString, QJsonArray> chat_buf;  // channel -> lines
    QString chat_ch = QStringLiteral("전체");
    QSet<QString> chat_new;
    QMap<QString, int> chat_counts;
    QPointer<QWidget> chat_view;
    QString chat_pending;
    QMap<QString, bool> chat_more;
    bool chat_keep_top = false;

    // Guild.
    std::optional<QJsonObject> guild;  // GuildInfo, nothing outside a guild
    QString guild_rank = QStringLiteral("mate");
    QString guild_tab = QStringLiteral("mates");
    QString guild_tab_prev = QStringLiteral("mates");
    bool guild_waiting = false;
    QPointer<QWidget> ginvite_win;

    // Guild chat.
    QJsonArray gchat_log;
    bool gchat_loaded = false;
    bool gchat_more_flag = false;
    bool gchat_keep_top = false;
    QPointer<QWidget> gchat_view;

    // One-to-one messages and presence.
    QMap<QString, QPointer<QWidget>> msg_windows;
    QMap<QString, QJsonArray> msg_log;
    QMap<QString, QJsonObject> chats;
    int chat_seq = 0;
    QSet<QString> status_online, status_mobile;

    // Group rooms.
    QMap<QString, QJsonObject> rooms;
    QMap<QString, QJsonArray> room_log;
    QMap<QString, QPointer<QWidget>> room_windows;
    QPointer<QWidget> invite_win;

    // Friends, blocking and notes.
    FriendLists friends;
    QString friend_tab = QStringLiteral("friends");
    QMap<QString, std::optional<QJsonArray>> notes{{QStringLiteral("in"), std::nullopt},
                                                   {QStringLiteral("out"), std::nullopt}};
    QString inbox_box = QStringLiteral("in");
    std::optional<QJsonValue> inbox_sel;  // id of the note opened
    BadgeCounts counts;
    QMap<QString, QPointer<QWidget>> note_windows;

    // Calendar.
    QString cal_ym = QDate::currentDate().toString(QStringLiteral("yyyy-MM"));
    QString cal_day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QMap<QString, QJsonObject> cal_data;
    QPointer<QWidget> cal_win;
    std::optional<QJsonObject> gev;

    // Discord.
    std::optional<QJsonObject> discord;

    // Guild administration.
    std::optional<QJsonArray> adm_guilds;
    QJsonObject adm_guild_opt{{QStringLiteral("q"), QString()}, {QStringLiteral("srv"), QString()}};
    QPointer<QWidget> gset_win;
    QPointer<QWidget> guild_win;
    QString guild_new_name;
    std::optional<QJsonArray> guild_news;

    // Profiles.
    QMap<QString, QPointer<QWidget>> profile_wins;
    std::optional<QJsonObject> my_profile;
    bool home_edit = false;
    QPointer<QWidget> home_form;

    // Reports.
    QPointer<QWidget> report_win;
    QMap<QString, std::optional<QJsonArray>> reports{{QStringLiteral("open"), std::nullopt},
                                                     {QStringLiteral("done"), std::nullopt}};
    QString report_tab = QStringLiteral("open");
    std::optional<QJsonObject> report_sel;
    int report_n = 0;

    // Members and moderators.
    std::optional<QJsonObject> members, mods;
    QJsonObject mem_opt{{QStringLiteral("q"), QString()},
                        {QStringLiteral("srv"), QString()},
                        {QStringLiteral("sort"), QStringLiteral("seen")},
                        {QStringLiteral("only"), QString()},
                        {QStringLiteral("page"), 0}};

    // Questions to the operators (the question feature sets the first kind).
    QString ask_kind;
    QString ask_draft;
    QString ask_shot;
    QPointer<QWidget> ask_text;
    std::optional<QJsonArray> ask_list, ask_wait_list;
};

}  // namespace dorzan
