/*
 * Holds the left menu's fixed tables and the window-free rules applied to them. Each table is a
 * function-local static, built on first call and returned by reference, so callers share one copy.
 * A row's state changes through MenuRowState::set, which names the fade to start, and row_mark
 * then derives the badge or dot from that state.
 */
#include "shell/main_view_menu.h"

#include <algorithm>

namespace dorzan {

const std::vector<MenuGroupDef>& menu_groups() {
    static const std::vector<MenuGroupDef> groups = {
        {"채팅", {{"chat", "전체 채팅"}, {"gchat", "길드 채팅"}}},
        {"길드", {{"guild", "길드"}}},
        {"파티", {{"party", "파티모집"}}},
        {"일정", {{"cal", "달력"}}},
        {"전투", {{"fight", "전투기록"}, {"rank", "전투순위"}}},
        {"게임 정보", {{"horn", "거뿔 확인"}, {"auction", "경매장"}, {"trade", "거래 글"}}},
    };
    return groups;
}

const std::vector<MenuRowDef>& staff_rows() {
    static const std::vector<MenuRowDef> rows = {
        {"reports", "신고 처리"},   {"guild_new", "길드 승인"}, {"guilds_adm", "길드 목록"},
        {"rank_wait", "기록 검증"}, {"ask_wait", "문의 처리"},  {"mods", "운영자 관리"},
        {"members", "가입자"},
    };
    return rows;
}

const std::vector<MenuRowDef>& bottom_rows() {
    static const std::vector<MenuRowDef> rows = {{"ask", "문의하기"}, {"info", "정보"}};
    return rows;
}

// These keys repeat the ones in staff_rows(); a staff row without an entry here is not kept by
// staff_keys_for, even for an admin.
const std::vector<AdminKey>& ADMIN_KEYS() {
    static const std::vector<AdminKey> keys = {
        {"reports", "report"}, {"guild_new", "guild"}, {"guilds_adm", "gset"}, {"rank_wait", "rank"},
        {"ask_wait", "ask"},   {"mods", "owner"},      {"members", "owner"},
    };
    return keys;
}

// A "mod" with "rank" and "ask" gets rank_wait and ask_wait; a role other than "admin" or "mod"
// gets an empty list.
QStringList staff_keys_for(const QString& role, const QStringList& perms) {
    QStringList kept;
    for (const auto& a : ADMIN_KEYS())
        if (role == "admin" || (role == "mod" && perms.contains(a.perm))) kept << a.key;
    return kept;
}

int menu_row_height(int n) {
    if (n >= 7) return 22;
    if (n == 6) return 23;
    if (n == 5) return 25;
    if (n >= 1) return 27;
    return 30;
}

// A count outranks the dot, and selection hides only the dot: 120 on a selected row still shows
// 99.
RowMark row_mark(bool on, bool dot, int count) {
    if (count != 0) return {RowMark::Count, std::min(count, 99)};
    if (dot && !on) return {RowMark::Dot, 0};
    return {};
}

MenuRowState::Fade MenuRowState::set(std::optional<bool> on_, std::optional<bool> dot_,
                                     std::optional<int> count_) {
    Fade fade = Fade::None;
    // Must run before `on` is overwritten, or no change would be seen.
    if (on_ && *on_ != on) fade = *on_ ? Fade::ToSelected : Fade::ToPlain;
    if (on_) on = *on_;
    if (dot_) dot = *dot_;
    if (count_) count = *count_;
    return fade;
}

// The floor wins over the screen: needing 900 gives 688 on a 768 high screen, but 520 on a 560
// high one.
int fit_min_height(int needed, int screen_height) {
    return std::max(MAIN_MIN_HEIGHT, std::min(needed, screen_height - 80));
}

}  // namespace dorzan
