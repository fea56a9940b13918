#pragma once
// The auction search and its saved searches: state held by the hub.
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "market/item_suggest.h"

namespace dorzan {

struct AucState {
    QPointer<QWidget> auc_view;
    bool auc_focus = false;
    bool auc_busy = false;
    std::optional<QJsonObject> auc_data;
    std::optional<int> auc_sel;
    std::optional<QJsonArray> auc_names;
    SuggestIndex auc_index;
    double auc_names_at = 0;
    QString auc_names_ver;
    QString auc_q, auc_cat, auc_sort = QStringLiteral("price");
    bool auc_exact = false, auc_desc = false;
    QJsonArray auc_filters;
    QJsonArray favors;
    QPointer<QWidget> auc_win, fav_win;
    QJsonObject metal_max, metal_cat;

    QSet<QString> auc_open;  // unfolded groups of the category tree
    // Row index -> sets that row's normal background (colour, now).
    QHash<int, std::function<void(const QString&, bool)>> auc_rowpaint;
    int auc_page = 0;
    QPointer<QWidget> auc_box;          // the name box of the last build
    std::optional<QString> auc_typing;  // typed and not yet searched
    QPointer<QWidget> wish_btn;         // "장바구니 {n}" of the last build
    QPointer<QWidget> suggest;          // the open suggestion list
    QPointer<QTimer> suggest_job;       // the pending close check
};

}  // namespace dorzan
