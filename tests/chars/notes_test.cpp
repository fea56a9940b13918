// Patch notes (which rows show, what is stored) and the info page.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTemporaryDir>

#include "hub/app.h"
#include "shell/chars_state.h"
#include "shell/info_page.h"
#include "shell/main_shell.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "shell/patch_notes.h"
#include "support/qt_test_util.h"
#include "ui/anim.h"
#include "ui/btn.h"
#include "ui/pill.h"
#include "ui/platform_services.h"

using namespace dorzan;

namespace {

// Builds a note list in the order given. The rows share one date and one item, so only the version
// can make a picked result differ.
QJsonArray rows(std::initializer_list<const char*> vers) {
    QJsonArray a;
    for (const char* v : vers)
        a.append(QJsonObject{{"ver", v}, {"date", "2026-12-01"}, {"items", QJsonArray{"x"}}});
    return a;
}

// A row without a text version comes out here as an empty string, so one that slipped through the
// pick would show up in the comparison.
QStringList vers(const QJsonArray& a) {
    QStringList out;
    for (const QJsonValue& v : a) out << v.toObject().value("ver").toString();
    return out;
}

// A failed open ends only this helper, not the calling test. The file is closed on return, so the
// body is on disk before the caller reads it back.
void write_file(const QString& path, const QByteArray& body) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(body);
}

// Runs the app against a temporary base folder as version v1.6.5. Requests are captured as text in
// sent instead of needing a server, and link_up is the answer the send hook gives.
class Notes : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        set_base_dir(dir.path());
        set_anim_instant(true);
        AppOptions o;
        o.autostart = false;
        o.version = "v1.6.5";
        o.link.url = QUrl("wss://dorzan.example:443/ws");
        // QJsonObject keeps its keys sorted, so the compact text is stable: app comes before do in
        // the strings the tests expect.
        o.send_hook = [this](const QJsonObject& r) {
            sent << QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact));
            return link_up;
        };
        app = std::make_unique<App>(o, [](App& a) { return std::make_unique<MainShell>(a); });
        app->me.nick = app->me.main = "LT하늘";
        app->me.verified = true;
        open_main(*app);
        // Requests made while the main window opens are dropped, so each test sees only what it
        // caused itself.
        sent.clear();
    }
    void TearDown() override {
        // The app goes first, while the sent list its hook writes to still exists.
        app.reset();
        set_anim_instant(false);
    }
    QString file() const { return dir.path() + "/" + QString::fromUtf8(NOTES_FILE); }
    QString stored() const {
        QFile f(file());
        if (!f.open(QIODevice::ReadOnly)) return "<none>";
        return QJsonDocument::fromJson(f.readAll()).object().value("seen").toString();
    }
    QStringList texts() const {
        QStringList out;
        for (QLabel* l : main_view(*app)->page()->findChildren<QLabel*>()) out << l->text();
        return out;
    }
    QTemporaryDir dir;
    std::unique_ptr<App> app;
    QStringList sent;
    bool link_up = true;
};

}  // namespace

TEST(PatchNotes, WhichRowsShow) {
    struct Row {
        const char* mode;
        // No value and an empty string are different inputs: with no value, the six-row list is
        // cut to the three newest rows not above v1.6.5.
        std::optional<QString> seen;
        QJsonArray list;
        QStringList want;
    };
    const Row table[] = {
        {"new", QString("v1.6.3"), rows({"v1.6.6", "v1.6.5", "v1.6.4", "v1.6.3"}), {"v1.6.5", "v1.6.4"}},
        {"new",
         std::nullopt,
         rows({"v1.6.6", "v1.6.5", "v1.6.4", "v1.6.3", "v1.6.2", "v1.6.1"}),
         {"v1.6.5", "v1.6.4", "v1.6.3"}},
        {"new", QString(""), rows({"v1.6.5", "v1.6.4"}), {"v1.6.5", "v1.6.4"}},
        {"new", QString("1.6.5"), rows({"v1.6.6", "v1.6.5"}), {}},
        {"all", QString("v1.6.5"), rows({"v1.6.6", "v1.6.5"}), {"v1.6.6", "v1.6.5"}},
    };
    // The running version is v1.6.5 throughout. In "new" mode v1.6.6 is left out as too new and
    // the seen version itself is left out too, so v1.6.3 leaves v1.6.5 and v1.6.4. A seen "1.6.5"
    // counts as equal to v1.6.5 despite the absent v. Mode "all" keeps even v1.6.6.
    for (const Row& r : table)
        EXPECT_EQ(vers(notes_pick(r.list, r.mode, r.seen, "v1.6.5")), r.want)
            << r.mode << " " << r.seen.value_or("-").toStdString();
    // Rows without a text version are dropped.
    QJsonArray odd = rows({"v1.6.5"});
    // One row has a number as its version and the next is a bare string instead of an object.
    odd.append(QJsonObject{{"ver", 5}});
    odd.append("v1.6.4");
    EXPECT_EQ(vers(notes_pick(odd, "all", std::nullopt, "v1.6.5")), QStringList{"v1.6.5"});
}

// A missing file or broken JSON gives no value. Valid JSON without a text seen, even an array,
// gives an empty string, which never compares equal to nullopt.
TEST_F(Notes, SeenFileReadsAsNothingOrEmpty) {
    EXPECT_EQ(notes_seen(), std::nullopt);
    write_file(file(), "{torn");
    EXPECT_EQ(notes_seen(), std::nullopt);
    write_file(file(), "[1,2]");
    EXPECT_EQ(notes_seen(), QString());
    write_file(file(), "{}");
    EXPECT_EQ(notes_seen(), QString());
    write_file(file(), R"({"seen":5})");
    EXPECT_EQ(notes_seen(), QString());
    write_file(file(), R"({"seen":"v1.6.4"})");
    EXPECT_EQ(notes_seen(), QString("v1.6.4"));
}

TEST_F(Notes, CheckAsksOnlyWhenTheVersionIsNew) {
    notes_mark(*app);
    notes_check(*app);
    EXPECT_EQ(sent.join(' '), R"({"do":"party_auto_get"})");
    sent.clear();
    // The stored text lacks the v, so it differs from the running version and the check asks. The
    // reply then has no newer row to show, and the mark rewrites the file as v1.6.5.
    write_file(file(), R"({"seen":"1.6.5"})");
    notes_check(*app);
    EXPECT_EQ(sent.join(' '), R"({"do":"party_auto_get"} {"app":"pc","do":"notes"})");
    // Nothing newer than 1.6.5: marked, no window.
    app->on_event({{"ev", "notes"}, {"app", "pc"}, {"list", rows({"v1.6.6", "v1.6.5"})}});
    EXPECT_FALSE(app->chars_state().notes_win);
    EXPECT_EQ(stored(), "v1.6.5");
}

TEST_F(Notes, FreshWindowMarksOnCloseAndTheInfoPagesMarksNothing) {
    write_file(file(), R"({"seen":"v1.6.3"})");
    notes_check(*app);
    app->on_event({{"ev", "notes"}, {"app", "pc"}, {"list", rows({"v1.6.6", "v1.6.5", "v1.6.4", "v1.6.3"})}});
    auto* w = qobject_cast<NotesWindow*>(app->chars_state().notes_win.data());
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->fresh());
    // Texts are gathered from labels and pills alike, so the checks don't depend on which widget
    // carries them.
    QStringList shown;
    for (QLabel* l : w->findChildren<QLabel*>()) shown << l->text();
    for (Pill* p : w->findChildren<Pill*>()) shown << p->text();
    EXPECT_TRUE(shown.contains("지난번 v1.6.3 이후 바뀐 점"));
    EXPECT_TRUE(shown.contains("최신"));
    EXPECT_FALSE(shown.contains("v1.6.6"));
    w->close();  // the title bar's close does what "확인" does
    EXPECT_EQ(stored(), "v1.6.5");

    // An older version is stored again, so a wrong mark by the second window would show as v1.6.5.
    write_file(file(), R"({"seen":"v1.6.1"})");
    notes_open(*app);
    app->on_event({{"ev", "notes"}, {"app", "pc"}, {"list", rows({"v1.6.6", "v1.6.5"})}});
    auto* all = qobject_cast<NotesWindow*>(app->chars_state().notes_win.data());
    ASSERT_TRUE(all);
    EXPECT_FALSE(all->fresh());
    all->done();
    EXPECT_EQ(stored(), "v1.6.1");
}

TEST_F(Notes, FailedMarkOnlyWritesADiagnosticLine) {
    // A folder stands where the file goes: the write fails.
    ASSERT_TRUE(QDir(dir.path()).mkdir("패치노트.json"));
    // The mark must return normally although it can't write; afterwards the seen version still
    // reads as nothing.
    notes_mark("v1.6.5");
    QFile log(QDir(dir.path()).filePath(DIAG_FILE_NAME));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains("패치노트 기록을 저장하지 못했습니다 : "));
    EXPECT_EQ(notes_seen(), std::nullopt);
}

TEST_F(Notes, InfoPage) {
    EXPECT_TRUE(support_ready("https://x.example/a"));
    EXPECT_TRUE(support_ready("http://x.example"));
    EXPECT_FALSE(support_ready("file:///etc/passwd"));
    EXPECT_FALSE(support_ready("javascript:alert(1)"));
    EXPECT_FALSE(support_ready(""));

    // The hook now reports failure, yet the ping still reaches it and is recorded before the page
    // shows the link as down.
    link_up = false;
    app->show_page("info");
    EXPECT_TRUE(sent.contains(R"({"do":"ping"})"));
    EXPECT_TRUE(texts().contains("· 서버 : dorzan.example (끊김)"));
    EXPECT_TRUE(texts().contains("정기후원 · 준비 중"));
    link_up = true;
    // Only the sub link is http or https, so its button loses the not-ready text while the
    // one-time link keeps it.
    app->on_event({{"ev", "links"}, {"sub", "https://x.example/m"}, {"once", "file:///x"}});
    EXPECT_TRUE(texts().contains("· 서버 : dorzan.example (접속됨)"));
    EXPECT_FALSE(texts().contains("정기후원 · 준비 중"));
    EXPECT_TRUE(texts().contains("후원 (1회) · 준비 중"));

    // The strong close-mode button is the current one.
    Btn* ask = nullptr;
    for (Btn* b : main_view(*app)->page()->findChildren<Btn*>())
        if (b->text() == "물어보기") ask = b;
    ASSERT_TRUE(ask);
    EXPECT_TRUE(ask->strong());
}
