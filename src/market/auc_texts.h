#pragma once
// The auction search's tables and texts: the category tree, failure reasons, option kinds, the
// condition line, the empty text, paging, the option choices of the results and saved-search
// summaries. Pure functions of the search state.
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

namespace dorzan {

struct AucState;

inline constexpr int AUC_PER = 10;

struct AucGroup {
    QString name;
    QStringList subs;
};
const QList<AucGroup>& AUC_TREE();
// The text of a failure reason of `auction`.
QString AUC_WHY(const QString& why);

struct AucOpt {
    QString sent;
    QString shown;
    bool name = false, grade = false, range = false;
};
const QList<AucOpt>& AUC_OPTS();
const AucOpt* auc_opt(const QString& sent);
QString AUC_SHOW_NAME(const QString& sent);  // the shown name (the sent one when they agree)
QString AUC_REAL_NAME(const QString& shown);

// Pages over the listings held (at least one).
int auc_pages(int listings);
QJsonArray auc_list(const AucState& s);
QString auc_note(const AucState& s);
QString auc_empty(const AucState& s);
// "가격" then every option kind of AUC_OPTS found in the results, in that order; empty without results.
QStringList auc_have_opts(const AucState& s);
// The words of a listing's shown name, each with whether an enchant's name holds it.
QList<QPair<QString, bool>> auc_name_words(const QJsonObject& listing);
// A typed bound: commas taken out, a finite decimal number, else nothing.
std::optional<double> auc_bound(const QString& typed);
// A saved search's one-line summary.
QString favor_text(const QJsonObject& saved);
// A field read as its kind, else the default (hand-edited files).
QString favor_str(const QJsonObject& saved, const char* key);
bool favor_bool(const QJsonObject& saved, const char* key);
QString favor_sort(const QJsonObject& saved);
QJsonArray favor_filters(const QJsonObject& saved);

}  // namespace dorzan
