#pragma once
// The signed-in account as the hub keeps it, and how the greeting and the event `me` change it.
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace dorzan {

struct MyAccount {
    QString nick;                      // the character now in use
    QString main;                      // the account's main character
    QString role;                      // "", "mod" or "admin"
    std::optional<QStringList> perms;  // nothing before the first greeting; readers take it as empty
    bool verified = false;
    QStringList perm_list() const { return perms.value_or(QStringList()); }
    bool operator==(const MyAccount&) const = default;
};

// Rebuilds the record whole from an accepted `hello` reply.
MyAccount me_from_hello(const QJsonObject& reply);
// Applies the event `me` in place; returns true when the role or the permission list changed.
bool apply_me_event(MyAccount& me, const QJsonObject& ev);

}  // namespace dorzan
