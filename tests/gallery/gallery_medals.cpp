// The gallery's section of toasts, medals and name decorations.
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "gallery.h"
#include "ui/glow.h"
#include "ui/medal_state.h"
#include "ui/medals.h"
#include "ui/toasts.h"
#include "ui/widgets.h"

namespace dorzan::gallery {

namespace {
// Fills one section of the gallery with medals in two styles, decorated names and three toasts,
// all from fixed sample data. The glow font is arranged first, then the crowns go into the
// gallery's medal state, which the icons, crown labels and name labels after it are built from.
// Widgets are parented to the given column, while the font folder, medal state and toasts belong
// to the Gallery object and last as long as it does.
QString medals_u(const char* s) {
    return QString::fromUtf8(s);
}

// Glowing names need the Windows font; here a free font stands in under its file name.
void provide_glow_font(Gallery& g) {
    // WINDIR is redirected only when the lookup finds no font, so a machine that has one keeps its
    // own setting.
    if (glow_font_file(true)) return;
    // QTemporaryDir deletes its folder when destroyed, so the gallery holds it instead of a local
    // variable.
    g.fonts = std::make_unique<QTemporaryDir>();
    // QFile::copy does not create folders, so Fonts has to exist before the copies.
    QDir(g.fonts->path()).mkpath("Fonts");
    QFile::copy("/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf",
                g.fonts->filePath("Fonts/malgunbd.ttf"));
    QFile::copy("/usr/share/fonts/truetype/nanum/NanumGothic.ttf", g.fonts->filePath("Fonts/malgun.ttf"));
    qputenv("WINDIR", g.fonts->path().toLocal8Bit());
}
}  // namespace

void medal_section(QWidget* col_w, QVBoxLayout* col, Gallery& g) {
    provide_glow_font(g);
    g.medals.crowns = QJsonDocument::fromJson(R"({
        "LT하늘": [{"rank":1,"size":1,"boss":"탈라 가흐","month":"2026-10"}],
        "WF바다": [{"rank":1,"size":1,"boss":"크롬 바스 심연","month":"2026-11"}],
        "MD구름": [{"rank":2,"size":3,"boss":"브리 레흐 4관","month":"2026-09"}],
        "HP별빛": [{"rank":1,"size":1,"boss":"브리 레흐 3관","month":"2026-10","fresh":false}]
    })")
                          .object();

    QLabel* head = label(col_w, medals_u("훈장 · 이름 꾸밈"), DIM, 9, true);
    col->addSpacing(10);
    col->addWidget(head);
    col->addSpacing(4);
    for (const char* style : {"old", "flag"}) {
        auto* grid_w = new QWidget(col_w);
        auto* grid = new QGridLayout(grid_w);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(4);
        grid->addWidget(
            label(grid_w, style == QString("old") ? medals_u("옛 훈장") : medals_u("깃발 훈장"), FAINT, 8), 0,
            0, 4, 1);
        for (int size = 1; size <= 4; ++size)
            for (int rank = 1; rank <= 3; ++rank) {
                // Shifts the boss from cell to cell: size 1, rank 1 takes index 2 and size 1, rank
                // 3 wraps to index 0.
                const QString boss = QString::fromUtf8(FIGHT_BOSSES[size_t(rank + size) % 4]);
                auto* small = new QLabel(grid_w);
                small->setPixmap(*rank_icon(g.medals, size, boss, rank, 16, style));
                grid->addWidget(small, size - 1, rank);
                auto* big = new QLabel(grid_w);
                big->setPixmap(*rank_icon(g.medals, size, boss, rank, 32, style));
                grid->addWidget(big, size - 1, 3 + rank);
            }
        // Column 0 holds the style's name, 1 to 3 the 16-pixel icons and 4 to 6 the 32-pixel ones;
        // the empty column 7 takes the spare width and keeps them packed left.
        grid->setColumnStretch(7, 1);
        col->addWidget(grid_w);
    }
    // The last name has no entry in the crowns above, so it shows the plain case.
    for (const char* nick : {"LT하늘", "WF바다", "MD구름", "HP별빛", "TW아무개"}) {
        auto* row = new QWidget(col_w);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(4);
        h->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        const QString full = QString::fromUtf8(nick);
        if (QLabel* medal = crown_label(g.medals, row, full, MAIN_BG)) h->addWidget(medal);
        // Medals are looked up by the full name, but the text drops its first two letters: "LT하늘"
        // reads "하늘".
        h->addWidget(name_label(g.medals, row, full, full.mid(2), 10, true, MAIN_BG));
        h->addWidget(label(row, medals_u("채팅 한 줄"), DIM, 9));
        col->addWidget(row);
    }

    // Toasts is declared after the host in Gallery, so it is destroyed before the host it was
    // given.
    g.toasts = std::make_unique<Toasts>(g.host);
    g.toasts->time_scale = 100;  // stays up for the screenshot
    g.toasts->show(medals_u("LT하늘"), medals_u("오늘 보스 같이 가실래요? 9시에 모여요 다들 준비"));
    g.toasts->show(medals_u("달력"), medals_u("길드 보스 레이드 · 21:00"),
                   medals_u("📅 길드 일정 · 토요일 정기 보스 레이드 모임 안내"));
    g.toasts->show(medals_u("pf12"), medals_u("4명이 모두 모였어요"), medals_u("⚑ 파티 모집이 끝났어요"));
}

}  // namespace dorzan::gallery
