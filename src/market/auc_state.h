#pragma once
// The auction search and its saved searches: state held by the hub, and the saved searches' reader.
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

namespace dorzan {

inline constexpr const char* FAVOR_FILE = "경매장_즐겨찾기.json";

// Reads "경매장_즐겨찾기.json": a list, else an empty list.
QJsonArray favor_load();

struct AucState {
    QPointer<QWidget> auc_view;
    bool auc_focus = false;
    bool auc_busy = false;
    std::optional<QJsonObject> auc_data;
    std::optional<int> auc_sel;
    std::optional<QJsonArray> auc_names;
    QJsonArray auc_index;
    double auc_names_at = 0;
    QString auc_names_ver;
    QString auc_q, auc_cat, auc_sort = QStringLiteral("price");
    bool auc_exact = false, auc_desc = false;
    QJsonArray auc_filters;
    QJsonArray favors;
    QPointer<QWidget> auc_win, fav_win;
    std::optional<QJsonArray> item_names;
    QJsonArray item_index;
    QJsonObject metal_max, metal_cat;
};

}  // namespace dorzan
