/*
 * Handles requests for new guilds, their approval and the operators' guild settings. A request
 * takes two steps: the window sends the screenshot, and the reply to it sends the guild's name,
 * kept meanwhile in guild_adm_state. The approval page and the guild list are drawn from lists in
 * that same state; their buttons send requests, or store a filter and show the page again. A
 * settings window opens from a list row with a copy of that guild's record, and after a save it
 * stays open until the matching reply closes it.
 */
#include "community/guild_adm.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimeZone>
#include <QVBoxLayout>
#include <cmath>
#include <stdexcept>

#include "community/guild.h"
#include "community/guild_adm_state.h"
#include "community/guild_kit.h"
#include "community/staff_tools.h"
#include "hub/app.h"
#include "hub/main_ask.h"
#include "hub/servers.h"
#include "hub/show_error.h"
#include "shell/home_page.h"
#include "ui/anim.h"
#include "ui/btn.h"
#include "ui/click.h"
#include "ui/image_ops.h"
#include "ui/json_util.h"
#include "ui/kit_host.h"
#include "ui/layout.h"
#include "ui/platform_services.h"
#include "ui/texts.h"
#include "ui/widgets.h"

namespace dorzan {

// Each key names a field both in the guild's "relay" record and in the save request. The position
// ties an item to its switch in GuildSetWindow::toggles_, so the settings window follows this
// order.
const std::array<RelayItem, 4> RELAY_ITEMS = {{
    {"on", "게임 채팅 이어 받기", "끄면 이 길드에서는 기능 자체가 보이지 않습니다"},
    {"share", "길드원 [내 PC로 전해 주기] 처음 값", "새로 켠 길드원에게 처음 적용되는 값"},
    {"call", "인게임에서 이름 불리면 휴대폰 알림", "같은 사람은 5분에 한 번"},
    {"boss", "길드장이 직접 끌 수 있게", "끄면 길드장 화면에서 설정이 '보기만' 됩니다"},
}};

namespace {

// The epoch seconds of a number or numeric text; nothing for anything else.
std::optional<double> epoch_of(const QJsonValue& v) {
    if (v.isDouble()) return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok) return d;
    }
    return std::nullopt;
}

}  // namespace

// ---- the request window

void guild_new_open(App& app) {
    // At most one request window is open. The stored pointer is dropped before the old window
    // closes, so that window's closeEvent no longer finds itself there and has nothing to clear.
    if (QWidget* old = app.guild_adm_state().guild_win.data()) {
        app.guild_adm_state().guild_win.clear();
        old->close();
    }
    auto* w = new GuildNewWindow(app);
    app.guild_adm_state().guild_win = w;
    w->show();
}

// Builds the form: the name field, the box that opens the file choice and then shows the picture,
// and the buttons. Nothing is sent until apply().
GuildNewWindow::GuildNewWindow(App& app) : ChildWindow(nullptr, "길드 만들기", 470, 600), app_(app) {
    QVBoxLayout* col = vcol(this, 24, 20, 24, 16, 0);
    col->addWidget(label(this, "게임 안 길드장만 만들 수 있습니다", SILVER, 12, true));
    col->addSpacing(6);
    col->addWidget(label(
        this, "게임에서 길드 내 정보 화면을 캡쳐해 올려 주세요.\n제작자가 확인한 뒤 길드가 만들어집니다.",
        DIM, 9));
    col->addSpacing(14);
    col->addWidget(label(this, "길드 이름", SILVER, 9));
    col->addSpacing(4);
    name_ = hint_entry(this, "게임 길드 이름 그대로");
    col->addWidget(name_);
    col->addSpacing(6);
    // The server is not typed in. world_of derives it from the user's own nickname, and it is
    // shown here for information; neither request carries it.
    col->addWidget(
        label(this, "게임 서버 : " + world_of(app.me.nick) + " (내 닉네임으로 정해집니다)", FAINT, 8));
    col->addSpacing(14);
    col->addWidget(label(this, "길드 내 정보 캡쳐", SILVER, 9));
    col->addSpacing(4);
    box_ = new QLabel(this);
    box_->setObjectName("shot_box");
    box_->setTextFormat(Qt::PlainText);
    box_->setText("눌러서 그림 파일을 고르세요\n(PNG · JPG)");
    box_->setAlignment(Qt::AlignCenter);
    box_->setFixedHeight(200);
    // The selector names this one object, so the border and background do not spread to other
    // widgets.
    box_->setFont(FONT(9));
    box_->setStyleSheet(QString("QLabel#shot_box{background:%1;border:1px solid %2;color:%3;}")
                            .arg(T("#10121c"), T("#464e64"), DIM));
    on_click(box_, [this] { pick(); });
    col->addWidget(box_);
    col->addSpacing(8);
    col->addWidget(label(this, "· 길드 이름과 '길드 등급 : 길드장' 이 보이게 캡쳐해 주세요", FAINT, 8));
    col->addWidget(label(this, "· 한 사람은 한 길드에만 들어갈 수 있습니다", FAINT, 8));
    col->addStretch(1);
    QHBoxLayout* foot = new QHBoxLayout;
    foot->addStretch(1);
    foot->addWidget(new Btn(this, "취소", [this] { close(); }));
    foot->addSpacing(6);
    foot->addWidget(new Btn(
        this, "신청하기", [this] { apply(); }, true));
    col->addLayout(foot);
}

// Chooses the screenshot and shows a preview. path_ is set last, so a cancelled choice, a file
// that is too big or one that cannot be read leaves the earlier picture and path in use.
void GuildNewWindow::pick() {
    const QString path = pick_file(this, "길드 내 정보 캡쳐 고르기", "그림 파일 (*.png *.jpg *.jpeg)");
    if (path.isEmpty()) return;
    // Tested on the file's size before it is decoded, so a huge file costs no memory. A file of
    // exactly GUILD_SHOT_MAX bytes still passes.
    if (QFileInfo(path).size() > GUILD_SHOT_MAX) {
        app_.notice("20MB 보다 작은 그림으로 올려 주세요.", false);
        return;
    }
    QString why;
    const auto img = read_picture(path, &why);
    if (!img) {
        show_error("그림을 읽지 못했습니다 : " + path + " : " + why);
        return;
    }
    // Only the preview is scaled, to fit inside 400 by 180, which leaves room in the box of height
    // 200. The picture that gets sent is read again from path_ in apply().
    const QSize fit = fit_within(img->size(), QSize(400, 180));
    const QImage shown =
        fit == img->size() ? *img : resize_aa(img->convertToFormat(QImage::Format_RGB888), fit);
    box_->setPixmap(QPixmap::fromImage(shown));
    path_ = path;
}

// Checks the form, then sends the screenshot as the first of the two steps. Every failure returns
// before close(), so the window stays open with what was entered.
void GuildNewWindow::apply() {
    const QString name = name_->value();
    if (name.isEmpty()) return app_.notice("길드 이름을 적어 주세요.", false);
    if (path_.isEmpty()) return app_.notice("길드 내 정보 캡쳐를 올려 주세요.", false);
    QByteArray data;
    // The file is read only now and may have changed or gone since it was picked. A failure
    // arrives as an exception and is shown instead of ending the program.
    try {
        data = shrink_shot(path_);
    } catch (const std::exception& e) {
        show_error(e);
        return;
    }
    // Stored before sending, because guild_shot_done reads it when the reply comes, and by then
    // this window and its name field are closed.
    app_.guild_adm_state().guild_new_name = name;
    // JSON has no type for raw bytes, so the picture travels as base64 text. A false result from
    // send() is reported as a lost connection.
    if (!app_.send({{"do", "guild_shot"}, {"data", QString::fromLatin1(data.toBase64())}})) {
        app_.notice("연결이 끊겨 있습니다.", false);
        return;
    }
    app_.notice("캡쳐를 보내는 중…");
    close();
}

void GuildNewWindow::close() {
    // Clears the shared pointer only if it still names this window; a newer window may have taken
    // its place.
    if (app_.guild_adm_state().guild_win == this) app_.guild_adm_state().guild_win.clear();
    QWidget::close();
}

// Closing from the title bar, or through a plain QWidget pointer as guild_new_open does, does not
// run GuildNewWindow::close(). The pointer is therefore cleared here as well.
void GuildNewWindow::closeEvent(QCloseEvent* e) {
    if (app_.guild_adm_state().guild_win == this) app_.guild_adm_state().guild_win.clear();
    ChildWindow::closeEvent(e);
}

// The second step of a request: once the picture is stored, its name from the reply goes out
// together with the guild name that apply() kept. If the upload failed, no guild is requested.
void guild_shot_done(App& app, const QJsonObject& ev) {
    if (!truthy(ev, "ok")) return app.notice("캡쳐를 올리지 못했습니다.", false);
    app.send(
        {{"do", "guild_new"}, {"name", app.guild_adm_state().guild_new_name}, {"shot", str(ev, "shot")}});
}

void guild_new_result(App& app, const QJsonObject& r) {
    if (!truthy(r, "ok")) {
        app.notice(guild_why_text(r), false);
        return;
    }
    // Set before the redraw, because the guild page reads this flag to show its waiting line.
    guild_wait_set(app, true);
    app.notice("길드 만들기를 신청했습니다. 승인을 기다려 주세요.");
    redraw_if_shown(app, "guild");
}

// ---- the approval page

void build_guild_news(App& app, QWidget* page) {
    QVBoxLayout* col = vcol(page);
    auto* head = new QWidget(page);
    QVBoxLayout* hl = vcol(head, 24, 16, 24, 0, 6);
    hl->addWidget(label(head, "길드 승인", SILVER, 13, true));
    hl->addWidget(hline(head, LINE));
    col->addWidget(head);
    // Two cases share this branch: no list yet, shown as loading, and a list that arrived empty,
    // shown as no requests waiting.
    if (!app.guild_adm_state().guild_news || app.guild_adm_state().guild_news->isEmpty()) {
        QLabel* l = label(
            page, app.guild_adm_state().guild_news ? "기다리는 신청이 없습니다" : "불러오는 중…", FAINT, 9);
        l->setContentsMargins(24, 14, 0, 0);
        col->addWidget(l);
        col->addStretch(1);
        return;
    }
    auto* sc = new Scroller(page);
    col->addWidget(sc, 1);
    QVBoxLayout* box = sc->box();
    box->setContentsMargins(20, 10, 20, 10);
    box->setSpacing(8);
    QPointer<App> ap(&app);
    for (const QJsonValue& v : *app.guild_adm_state().guild_news) {
        const QJsonObject g = v.toObject();
        auto* card = new QFrame(sc->inner());
        card->setObjectName("news_card");
        card->setStyleSheet(
            QString("QFrame#news_card{background:%1;border:1px solid %2;}").arg(T("#141a28"), T("#3a4462")));
        QVBoxLayout* cl = vcol(card, 14, 10, 14, 10, 4);
        QWidget* top = row_in(card, cl);
        auto* names = new QWidget(top);
        QVBoxLayout* nl = vcol(names, 0, 0, 0, 0, 2);
        nl->addWidget(label(names, str(g, "name"), GUILD_GREEN, 13, true));
        nl->addWidget(label(names, str(g, "server") + " · 신청 " + str(g, "nick"), DIM, 9));
        top->layout()->addWidget(names);
        static_cast<QHBoxLayout*>(top->layout())->addStretch(1);
        // Each callback holds its own copy of the request, so a click works on the entry that was
        // drawn even if the stored list has been replaced since.
        top->layout()->addWidget(new Btn(top, "캡쳐 보기", [ap, g] {
            if (ap) guild_shot_open(*ap, g);
        }));
        top->layout()->addWidget(new Btn(
            top, "승인",
            [ap, g] {
                if (ap) guild_news_answer(*ap, g, true);
            },
            true));
        top->layout()->addWidget(new Btn(top, "거절", [ap, g] {
            if (ap) guild_news_answer(*ap, g, false);
        }));
        // A time that cannot be read leaves the line blank rather than showing a wrong date.
        QString when;
        if (const auto t = to_local(str(g, "at"))) when = ymd(*t) + " " + t->time().toString("HH:mm");
        cl->addWidget(label(card, when, FAINT, 8));
        box->addWidget(card);
    }
    box->addStretch(1);
}

namespace {
// Asks for the waiting requests again 600 ms after an answer. The list is not edited locally; what
// is left on it comes from the service. The guarded pointer covers the hub going away during the
// delay.
void news_again(App& app) {
    after(&app, 600, [ap = QPointer<App>(&app)] {
        if (ap) ap->send({{"do", "guild_news"}});
    });
}
}  // namespace

// Both answers send the same "guild_news_ok" request and differ in "yes". Approval asks for a
// confirmation first, and a refusal asks for a reason.
void guild_news_answer(App& app, const QJsonObject& request, bool yes) {
    // Kept as a JSON value, so the id goes back with the type it came with, number or text.
    const QJsonValue id = request.value("id");
    if (yes) {
        QPointer<App> ap(&app);
        const bool ok = main_ask(
            app, "길드 승인",
            str(request, "name") + " 길드를 만들까요?\n" + str(request, "nick") + "님이 길드장이 됩니다.");
        // The hub may go away while the question is open, so the guarded pointer is tested before
        // app is used again.
        if (!ap || !ok) return;
        app.send({{"do", "guild_news_ok"}, {"id", id}, {"yes", true}});
        news_again(app);
        return;
    }
    // The reason arrives in a callback, after this function may have returned, so the callback
    // holds the id and a guarded pointer. An empty reason is allowed and is sent as it is.
    QPointer<App> ap(&app);
    new AskName(
        nullptr, "길드 거절", "거절하는 까닭을 적어 주세요 (안 적어도 됩니다)",
        [ap, id](const QString& why) {
            if (!ap) return;
            ap->send({{"do", "guild_news_ok"}, {"id", id}, {"yes", false}, {"why", why}});
            news_again(*ap);
        },
        {}, 100, "거절", true);
}

// Opens the screenshot of a request in the web browser, at an address made from the link's own
// address and the stored picture name.
void guild_shot_open_in_browser(App& app, const QJsonObject& rec) {
    const QString shot = str(rec, "shot");
    const QString url = guild_shot_url(app.options().link.url.toString(), shot);
    if (url.isEmpty()) {
        // An empty address has two causes. A missing name is an ordinary case and gets only the
        // notice; a name that was given but yields no address is also logged, cut to 80 characters
        // to keep the log line short.
        if (!shot.isEmpty()) diag("캡쳐 이름이 올바르지 않아 열지 않았습니다 : " + shot.left(80));
        app.notice("올라온 캡쳐가 없습니다.", false);
        return;
    }
    if (!open_web_link(url)) show_error("웹 브라우저를 열지 못했습니다 : " + url);
}

// ---- the guild list

QString adm_guild_when(const QString& iso) {
    // The date in local time with a two-digit year: 7 March 2025 gives "25.03.07". Text that is
    // not a time gives a dash.
    const auto t = to_local(iso);
    if (!t) return "—";
    return t->date().toString("yy.MM.dd");
}

QString adm_guild_last(const QJsonValue& epoch) {
    // Tells two results apart. A missing value, null or 0 means that there was never any activity;
    // a value that is no usable time gives a dash.
    if (epoch.isUndefined() || epoch.isNull()) return "기록 없음";
    const auto s = epoch_of(epoch);
    // The finite test has to come before the cast below, since turning NaN or infinity into an
    // integer is undefined. Within the limit the milliseconds stay at or below 1e14, which fits in
    // 64 bits.
    if (!s || !std::isfinite(*s) || std::abs(*s) > 1e11) return "—";  // beyond the year 5000: not a time
    if (*s == 0) return "기록 없음";
    // Seconds become milliseconds and then UTC text, the form seen_text is given: 1700000000.5
    // becomes 1700000000500.
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(qint64(*s * 1000.0), QTimeZone::utc());
    return seen_text(t.toString(Qt::ISODateWithMs));
}

namespace {
// Pulls the searched fields out of the JSON once. Entry i belongs to guild i, and filter_words
// relies on that pairing.
std::vector<GuildWords> words_of(const QJsonArray& guilds) {
    std::vector<GuildWords> words;
    words.reserve(size_t(guilds.size()));
    for (const QJsonValue& v : guilds) {
        const QJsonObject g = v.toObject();
        words.push_back({str(g, "server"), str(g, "name"), bare(str(g, "master"))});
    }
    return words;
}

// A guild of the chosen server (any when none) whose name or bare master holds the typed text.
bool words_pass(const GuildWords& w, const QString& q, const QString& srv) {
    if (!srv.isEmpty() && w.server != srv) return false;
    return q.isEmpty() || w.name.contains(q, Qt::CaseInsensitive) ||
           w.master.contains(q, Qt::CaseInsensitive);
}

// Keeps the guilds whose words pass, in their original order. The index into words is not checked,
// so words must have been made from this same array.
QJsonArray filter_words(const QJsonArray& guilds, const std::vector<GuildWords>& words, const QString& q,
                        const QString& srv) {
    QJsonArray out;
    for (qsizetype i = 0; i < guilds.size(); ++i)
        if (words_pass(words[size_t(i)], q, srv)) out.append(guilds.at(i));
    return out;
}
}  // namespace

// Built at the first call and kept in words_, so repeated searches do not read the JSON again.
// Without a list the result is an empty vector, not a null.
const std::vector<GuildWords>& GuildList::words() const {
    if (!words_) words_ = list_ ? words_of(*list_) : std::vector<GuildWords>();
    return *words_;
}

// For a plain array: the words are worked out anew on each call. The overload below uses the ones
// kept by GuildList.
QJsonArray adm_guild_filter(const QJsonArray& guilds, const QString& q, const QString& srv) {
    return filter_words(guilds, words_of(guilds), q, srv);
}

QJsonArray adm_guild_filter(const GuildList& guilds, const QString& q, const QString& srv) {
    // A list that has not arrived gives an empty result; the page tells the two apart by testing
    // the list itself first.
    if (!guilds) return {};
    return filter_words(*guilds, guilds.words(), q, srv);
}

namespace {

void open_gset(App& app, const QJsonObject& g) {
    // Only one settings window is open at a time. The pointer is dropped before the old window
    // closes, as in guild_new_open.
    if (QWidget* old = app.guild_adm_state().gset_win.data()) {
        app.guild_adm_state().gset_win.clear();
        old->close();
    }
    auto* w = new GuildSetWindow(app, g);
    app.guild_adm_state().gset_win = w;
    w->show();
}

// Minimum widths of the first six columns. The seventh has none and takes the space left over.
constexpr int COL_W[] = {150, 60, 140, 110, 80, 80};

// Used for the header and for the rows alike, which is what keeps the columns in line. Index 6
// gets no minimum width but a stretch of 1.
void cell(QHBoxLayout* row, QWidget* w, int i) {
    if (i < 6) w->setMinimumWidth(COL_W[i]);
    row->addWidget(w, i < 6 ? 0 : 1);
}

// Adds one guild to the list as a row with a thin line under it. A record without "relay" is drawn
// as switched off.
void guild_row(App& app, QWidget* parent, QVBoxLayout* into, const QJsonObject& g) {
    const QJsonObject relay = obj(g, "relay");
    const bool on = truthy(relay, "on");
    auto* r = new QWidget(parent);
    set_bg(r, on ? T("#101a16") : MAIN_BG);
    QHBoxLayout* rl = hrow(r, 20, 6, 20, 6, 6);
    cell(rl, label(r, str(g, "name"), GUILD_GREEN, 9, true), 0);
    cell(rl, label(r, str(g, "server"), T("#96beff"), 8), 1);
    const QString master = str(g, "master");
    QLabel* ml = label(r, master.isEmpty() ? "—" : bare(master), T("#eef1f8"), 8);
    // Without a master there is no profile to open, so the dash takes no clicks. The callback gets
    // the full stored name, while the label shows its bare form.
    if (!master.isEmpty())
        on_click(ml, [ap = QPointer<App>(&app), master] {
            if (ap) profile_open(*ap, master);
        });
    cell(rl, ml, 2);
    QString mates = QString::number(inum(g, "mates")) + "명";
    // The online part is left out at zero: 12 members with 3 online read "12명 · 접속 3", and with
    // none online just "12명".
    if (inum(g, "online") != 0) mates += " · 접속 " + QString::number(inum(g, "online"));
    cell(rl, label(r, mates, SILVER, 8), 3);
    cell(rl, label(r, adm_guild_when(str(g, "made")), DIM, 8), 4);
    cell(rl, label(r, adm_guild_last(g.value("last")), DIM, 8), 5);
    QString state = "꺼짐";
    if (on) {
        state = "켜짐";
        // The number of members passing chat on is added only when the relay is on and at least
        // one of them is listed.
        const int n = int(list(obj(g, "stat"), "senders").size());
        if (n > 0) state += " · " + QString::number(n) + "명";
    }
    cell(rl, label(r, state, on ? GREEN : FAINT, 8), 6);
    rl->addWidget(new Btn(
        r, "설정",
        [ap = QPointer<App>(&app), g] {
            if (ap) open_gset(*ap, g);
        },
        on, 8, 0, 24));
    into->addWidget(r);
    into->addWidget(hline(parent, T("#1c2030")));
}

}  // namespace

// Draws the list page from the state: the filter bar, the column heads, the matching guilds and
// the note at the bottom. Filtering happens locally on each redraw, without a request.
void build_guilds_adm(App& app, QWidget* page) {
    QVBoxLayout* col = vcol(page);
    QPointer<App> ap(&app);
    auto* head = new QWidget(page);
    QHBoxLayout* hl = hrow(head, 24, 16, 24, 6, 10);
    hl->addWidget(label(head, "길드 목록", SILVER, 13, true));
    // The count covers the whole list, not the guilds left by the filter, and is absent until the
    // list has arrived.
    if (app.guild_adm_state().adm_guilds)
        hl->addWidget(
            label(head, "모든 서버 · " + QString::number(app.guild_adm_state().adm_guilds->size()) + "개",
                  DIM, 9),
            0, Qt::AlignBottom);
    hl->addStretch(1);
    col->addWidget(head);

    // The filter lives in the state and not in the widgets, because each search rebuilds the page
    // and the new field is filled from here.
    const QString q = str(app.guild_adm_state().adm_guild_opt, "q"),
                  srv = str(app.guild_adm_state().adm_guild_opt, "srv");
    auto* bar = new QWidget(page);
    QHBoxLayout* bl = hrow(bar, 20, 0, 20, 8, 6);
    Entry* find = entry(bar, q, 22);
    // The text has to be stored before show_page, since the page built by that call reads it from
    // the state. The Enter key and the search button share this callback.
    auto search = [ap, find] {
        if (!ap) return;
        ap->guild_adm_state().adm_guild_opt["q"] = find->text().trimmed();
        ap->show_page("guilds_adm", true);
    };
    // With bar as the context, the connection ends when the bar is destroyed, so the callback
    // cannot run with a field that is gone.
    QObject::connect(find, &QLineEdit::returnPressed, bar, search);
    bl->addWidget(find);
    bl->addWidget(new Btn(bar, "찾기", search));
    bl->addSpacing(8);
    for (const QString& s : SERVER_BUTTONS) {
        // The button for all servers stands for an empty filter value, which words_pass takes as
        // any server. The same value decides which button is highlighted.
        const QString val = s == "전체" ? QString() : s;
        bl->addWidget(new Btn(
            bar, s,
            [ap, val] {
                if (!ap) return;
                ap->guild_adm_state().adm_guild_opt["srv"] = val;
                ap->show_page("guilds_adm", true);
            },
            srv == val));
    }
    bl->addStretch(1);
    bl->addWidget(new Btn(bar, "새로 불러오기", [ap] {
        if (ap) ap->send({{"do", "adm_guilds"}});
    }));
    col->addWidget(bar);

    auto* hdr = new QWidget(page);
    set_bg(hdr, T("#12151f"));
    QHBoxLayout* hr = hrow(hdr, 20, 5, 20, 5, 6);
    const QStringList heads = {"길드", "서버", "길드장", "길드원", "만든 날", "최근 활동", "이어 받기"};
    for (int i = 0; i < heads.size(); ++i) cell(hr, label(hdr, heads[i], DIM, 8), i);
    // Stands over the column of settings buttons, which has no heading, so that the stretching
    // last column ends at about the same place in the header and the rows.
    auto* pad = new QWidget(hdr);
    pad->setFixedWidth(54);
    hr->addWidget(pad);
    col->addWidget(hdr);

    // Made before the three possible endings of the page, since each of them adds it as its last
    // line.
    auto* note = [&] {
        QLabel* l = label(page,
                          "길드원 : 도르잔에 가입한 길드원 수 · 접속 중 · 길드장을 누르면 프로필 · 최근 "
                          "활동은 길드 채팅 기준",
                          FAINT, 8);
        l->setContentsMargins(20, 6, 20, 8);
        return l;
    }();
    if (!app.guild_adm_state().adm_guilds) {
        QLabel* l = label(page, "불러오는 중…", FAINT, 9);
        l->setContentsMargins(24, 14, 0, 0);
        col->addWidget(l);
        col->addStretch(1);
        col->addWidget(note);
        return;
    }
    const QJsonArray shown = adm_guild_filter(app.guild_adm_state().adm_guilds, q, srv);
    // Reached only with a list present, so an empty result here means that no guild fits the
    // filter.
    if (shown.isEmpty()) {
        QLabel* l = label(page, "해당하는 길드가 없습니다.", FAINT, 9);
        l->setContentsMargins(24, 14, 0, 0);
        col->addWidget(l);
        col->addStretch(1);
        col->addWidget(note);
        return;
    }
    auto* sc = new Scroller(page);
    QVBoxLayout* box = sc->box();
    for (const QJsonValue& v : shown) guild_row(app, sc->inner(), box, v.toObject());
    box->addStretch(1);
    col->addWidget(sc, 1);
    col->addWidget(note);
}

// ---- the settings window

GuildSetWindow::GuildSetWindow(App& app, const QJsonObject& guild)
    : ChildWindow(nullptr, "길드 설정 · " + str(guild, "name"), 500, 470), app_(app), guild_(guild) {
    setFixedSize(500, 470);
    // Centred with the same size as set above; the two pairs of numbers have to be changed
    // together.
    move(centred(app.root, 500, 470));
    QVBoxLayout* col = vcol(this);
    auto* band = new QWidget(this);
    set_bg(band, TOPBAR);
    QVBoxLayout* bl = vcol(band, 20, 12, 20, 12, 3);
    bl->addWidget(label(band, str(guild, "name"), GUILD_GREEN, 12, true));
    const QString master = str(guild, "master");
    bl->addWidget(label(band,
                        str(guild, "server") + " · 길드장 " + (master.isEmpty() ? "—" : bare(master)) +
                            " · " + QString::number(inum(guild, "mates")) + "명",
                        DIM, 9));
    col->addWidget(band);
    auto* body = new QWidget(this);
    QVBoxLayout* body_l = vcol(body, 20, 12, 20, 12, 10);
    const QJsonObject relay = obj(guild, "relay");
    // One row per relay item. The switch at index i belongs to RELAY_ITEMS[i], which switches()
    // and toggle() depend on, and a key missing from the record starts as off.
    for (size_t i = 0; i < RELAY_ITEMS.size(); ++i) {
        const RelayItem& it = RELAY_ITEMS[i];
        auto* r = new QWidget(body);
        QHBoxLayout* rl = hrow(r, 0, 0, 0, 0, 8);
        auto* words = new QWidget(r);
        QVBoxLayout* wl = vcol(words, 0, 0, 0, 0, 1);
        wl->addWidget(label(words, it.title, SILVER, 10));
        wl->addWidget(label(words, it.sub, FAINT, 8));
        rl->addWidget(words, 1);
        toggles_[i] = new Toggle(r, truthy(relay, it.key));
        rl->addWidget(toggles_[i], 0, Qt::AlignVCenter);
        body_l->addWidget(r);
    }
    stat_ = new QFrame(body);
    stat_->setObjectName("stat_box");
    static_cast<QFrame*>(stat_)->setStyleSheet(
        QString("QFrame#stat_box{background:%1;border:1px solid %2;}").arg(T("#10121c"), LINE));
    // Gives the box the vertical layout that fill_stat casts to and fills, so this has to come
    // before the call at the end of the constructor.
    vcol(stat_, 12, 8, 12, 8, 4);
    body_l->addWidget(stat_);
    body_l->addStretch(1);
    col->addWidget(body, 1);
    QHBoxLayout* foot = hrow(nullptr);
    foot->setContentsMargins(20, 0, 20, 14);
    foot->addStretch(1);
    foot->addWidget(new Btn(this, "닫기", [this] { close(); }));
    foot->addWidget(new Btn(
        this, "저장", [this] { save(); }, true));
    col->addLayout(foot);
    fill_stat(obj(guild, "stat"));
}

// Draws the status box anew from a "stat" record. It runs once when the window is built and again
// from refresh() when newer figures arrive.
void GuildSetWindow::fill_stat(const QJsonObject& stat) {
    // Only direct children are listed, because deleting one also deletes what is inside it; a
    // recursive list would hold pointers to widgets already gone. Deleting at once also keeps
    // stat_text() from finding the old labels.
    for (QWidget* w : stat_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete w;
    auto* sl = static_cast<QVBoxLayout*>(stat_->layout());
    auto* cap = label(stat_, "지금 상태", FAINT, 8);
    cap->setObjectName("stat_text");
    sl->addWidget(cap);
    auto* three = new QWidget(stat_);
    QHBoxLayout* tl = hrow(three, 0, 0, 0, 0, 14);
    QStringList senders;
    for (const QJsonValue& v : list(stat, "senders")) senders << bare(v.toString());
    auto value = [&](const QString& caption, const QString& val) {
        auto* w = new QWidget(three);
        QVBoxLayout* vl = vcol(w, 0, 0, 0, 0, 1);
        vl->addWidget(label(w, caption, FAINT, 8));
        QLabel* v = label(w, val, SILVER, 9);
        // The object name marks the labels that stat_text() collects. The small captions go
        // without it and are left out there.
        v->setObjectName("stat_text");
        v->setWordWrap(true);
        vl->addWidget(v);
        tl->addWidget(w, 1);
    };
    value("전해 주는 길드원", senders.isEmpty() ? "없음" : senders.join(" · "));
    value("오늘 받은 줄", QString::number(inum(stat, "today")) + "줄");
    value("마지막으로 받음", adm_guild_last(stat.value("last")));
    sl->addWidget(three);
    QString line;
    // An empty record means nothing has been received yet, so one sentence replaces the line of
    // counts.
    if (stat.isEmpty()) {
        line = "아직 받은 기록이 없습니다 (이어 받기 기능이 들어가면 여기에 보입니다)";
    } else {
        line = "맞추기 끝낸 길드원 " + QString::number(inum(stat, "calib")) + "명";
        const QJsonArray small = list(stat, "small");
        if (!small.isEmpty()) {
            QStringList first;
            // At most three names are listed, while the count stays complete: five members give
            // "5명" followed by the first three names.
            for (int i = 0; i < small.size() && i < 3; ++i) first << bare(small[i].toString());
            line +=
                " · 글자 크기 작음 알림 " + QString::number(small.size()) + "명 (" + first.join(", ") + ")";
        }
    }
    QLabel* ll = label(stat_, line, DIM, 8);
    ll->setObjectName("stat_text");
    ll->setWordWrap(true);
    sl->addWidget(ll);
}

QString GuildSetWindow::stat_text() const {
    QStringList out;
    for (QLabel* l : stat_->findChildren<QLabel*>("stat_text")) out << l->text();
    return out.join(" | ");
}

// Finds this window's guild by id in a new list and redraws its figures only. The switches are
// left alone, so choices not yet saved survive. If the guild is not in the list, the old figures
// stay.
void GuildSetWindow::refresh(const QJsonArray& guilds) {
    const QJsonValue id = guild_.value("id");
    for (const QJsonValue& v : guilds) {
        const QJsonObject g = v.toObject();
        if (g.value("id") != id) continue;
        fill_stat(obj(g, "stat"));
        return;
    }
}

// Holds every switch, not just the changed ones, so a save states the whole relay setting.
QJsonObject GuildSetWindow::switches() const {
    QJsonObject o;
    for (size_t i = 0; i < RELAY_ITEMS.size(); ++i) o.insert(RELAY_ITEMS[i].key, toggles_[i]->value());
    return o;
}

// Gives nullptr for a key that is not among the relay items, so the result needs a test.
Toggle* GuildSetWindow::toggle(const QString& key) const {
    for (size_t i = 0; i < RELAY_ITEMS.size(); ++i)
        if (key == RELAY_ITEMS[i].key) return toggles_[i];
    return nullptr;
}

// Sends the switches and leaves the window open. saving_ is set only after the request went out,
// and adm_guild_result looks at it before closing the window.
void GuildSetWindow::save() {
    if (!app_.send({{"do", "adm_guild_set"}, {"id", guild_.value("id")}, {"relay", switches()}})) {
        app_.notice("연결이 끊겨 있습니다.", false);
        return;
    }
    saving_ = true;
}

void GuildSetWindow::close() {
    // Clears the shared pointer only if it is this window's, and closeEvent repeats the test for
    // closings that do not pass through here.
    if (app_.guild_adm_state().gset_win == this) app_.guild_adm_state().gset_win.clear();
    QWidget::close();
}

void GuildSetWindow::closeEvent(QCloseEvent* e) {
    if (app_.guild_adm_state().gset_win == this) app_.guild_adm_state().gset_win.clear();
    ChildWindow::closeEvent(e);
}

// Turns the reply's reason code into a notice. A code not listed here gets the general text.
QString adm_guild_why(const QString& why) {
    if (why == "not_admin") return "길드 설정 권한이 없습니다.";
    if (why == "no_guild") return "없어진 길드입니다. 목록을 새로 불러와 주세요.";
    if (why == "busy") return "서버가 잠시 대답하지 않습니다.";
    return "저장하지 못했습니다.";
}

// A failure is reported whatever the request was, and the settings window stays open for another
// try. A success counts only for "adm_guild_set".
void adm_guild_result(App& app, const QJsonObject& r) {
    if (!truthy(r, "ok")) return app.notice(adm_guild_why(str(r, "why")), false);
    if (str(r, "what") != "adm_guild_set") return;
    const QString name = str(r, "name");
    app.notice((name.isEmpty() ? QString("길드") : name) + " 설정을 저장했습니다.");
    auto* w = qobject_cast<GuildSetWindow*>(app.guild_adm_state().gset_win.data());
    // The reply is matched by guild name, and the window must have sent a save. So a late reply
    // for one guild does not close a window opened since for another. A reply without a name shows
    // a general notice and closes nothing.
    if (w && w->saving() && !name.isEmpty() && str(w->guild(), "name") == name) w->close();
}

}  // namespace dorzan
