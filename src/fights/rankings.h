#pragma once
// The monthly rankings page: boss tabs, party sizes, five places a page with a pager, and last
// season's podium with the words its parties leave.
#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace dorzan {

class App;

inline constexpr int RANK_PER = 5;
// Rows past this are never drawn or searched.
inline constexpr int RANK_SHOWN = 100;
// The colours of places 1 to 3 (dark design); other places are SILVER.
extern const std::array<const char*, 3> RANK_COLORS;
QString rank_color(int place);

void build_rank(App& app, QWidget* page);

// One control of the pager: a page number, "…", or an arrow.
struct PagerItem {
    QString text;
    int target = -1;  // the page it leads to; -1: inert
    bool current = false;
    bool dim = false;
    bool mine = false;  // the blue strip: the page of the user's first row
};
std::vector<PagerItem> rank_pager(int pages, int page, std::optional<int> mine);
// The date of a row: "오늘" or "어제" alone, else the day without its clock time.
QString rank_date(const QJsonValue& at);
// The page holding the main character's first row among the shown ones, or nothing.
std::optional<int> rank_mine(const App& app, const QJsonArray& rows);

QWidget* party_line(App& app, QWidget* parent, const QStringList& names, const QString& bg, int size = 9,
                    const QString& fg = {}, bool tag = true);

// The bubble's lines and size, with the width of a text in the size-8 font given.
struct BubbleLayout {
    QStringList lines;
    QString author;             // empty: no author line
    int width = 0, height = 0;  // the canvas is width x (height + 7)
};
BubbleLayout bubble_layout(const QString& word, const QString& by,
                           const std::function<int(const QString&)>& text_width);
QWidget* word_bubble(QWidget* parent, const QString& word, const QString& by, int place);

// A podium step w x h: drawn at three times the size and reduced with the antialiased Lanczos.
QImage podium_block(const QColor& dark, const QColor& color, int w, int h);
// One channel of the step's gradient at large row y: a + (b - a) * y / span, rounded down.
int podium_mix(int a, int b, int y, int span);
// The colour of a place's number and time: the place colour, moved in lightness only as far as it
// takes to stand out 3:1 from the step under it (the dark theme's colours already do).
QColor podium_ink(int place);
// The contrast ratio of two colours by their relative luminance, 1 to 21.
double contrast_ratio(const QColor& a, const QColor& b);
QWidget* podium(App& app, QWidget* parent, const QJsonArray& rows);

void rank_pick_boss(App& app, const QString& boss);
void rank_pick_size(App& app, int size);
void rank_goto(App& app, int page);
void rank_word_open(App& app, int place, const QString& word);

// Router branches.
void got_rank_list(App& app, const QJsonObject& ev);
void rank_crowns(App& app, const QJsonObject& ev);
void got_season_notice(App& app, const QJsonObject& ev);
void rank_word_result(App& app, const QJsonObject& r);

}  // namespace dorzan
