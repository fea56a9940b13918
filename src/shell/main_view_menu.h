#pragma once
// The left menu of the main window as data: its groups and rows, the staff rows by permission
// word, and the small rules that decide what a row shows. The widgets read these; tests drive
// them without a window.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace dorzan {

struct MenuRowDef {
    QString key;
    QString label;
};

struct MenuGroupDef {
    QString title;
    std::vector<MenuRowDef> rows;
};

// The feature groups, top to bottom (the staff group and the two bottom rows are apart).
const std::vector<MenuGroupDef>& menu_groups();
// The staff rows in their shown order.
const std::vector<MenuRowDef>& staff_rows();
// "문의하기" above "정보" at the foot of the column.
const std::vector<MenuRowDef>& bottom_rows();

inline const QString STAFF_GROUP_TITLE = QStringLiteral("관리");

// Staff key paired with the permission word that shows it to a moderator.
struct AdminKey {
    QString key;
    QString perm;
};
const std::vector<AdminKey>& ADMIN_KEYS();

// Staff keys kept for this role and these permission words, in ADMIN_KEYS order.
QStringList staff_keys_for(const QString& role, const QStringList& perms);

// Height of every menu row for the number of staff rows shown.
int menu_row_height(int staff_rows_shown);

// What the mark canvas at a row's right draws.
struct RowMark {
    enum Kind { None, Dot, Count } kind = None;
    int shown = 0;  // the count written on the badge, at most 99
    bool operator==(const RowMark&) const = default;
};
RowMark row_mark(bool on, bool dot, int count);

// The selection, dot and count of one row. set() applies the optional parts and tells which fade
// the change of selection starts, if any.
struct MenuRowState {
    bool on = false;
    bool dot = false;
    int count = 0;
    enum class Fade { None, ToSelected, ToPlain };
    Fade set(std::optional<bool> on_, std::optional<bool> dot_, std::optional<int> count_);
};

// Minimum window height for the height the menu column needs on a screen this high.
int fit_min_height(int needed, int screen_height);
inline constexpr int MAIN_MIN_WIDTH = 820;
inline constexpr int MAIN_MIN_HEIGHT = 520;

}  // namespace dorzan
