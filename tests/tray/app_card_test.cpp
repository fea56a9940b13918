/*
 * Draws the phone-app card into a bare page for a given link state and time, then inspects the
 * widgets it created. A table covers which kind of card each mix of record, code and QR picture
 * gives, with its buttons and labels. Further tests count the code tiles, click the buttons to see
 * which callbacks run, and check the remaining-time text. The time is passed in as a number, so no
 * result depends on the real clock.
 */
#include "shell/app_card.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "shell/app_link_state.h"
#include "support/qt_test_util.h"
#include "ui/btn.h"
#include "ui/theme.h"

using namespace dorzan;

namespace {

// findChildren searches the whole tree and also returns hidden widgets, so the page need not be
// shown for this.
QStringList button_texts(QWidget* w) {
    QStringList out;
    for (Btn* b : w->findChildren<Btn*>()) out << b->text();
    return out;
}
QStringList label_texts(QWidget* w) {
    QStringList out;
    for (QLabel* l : w->findChildren<QLabel*>())
        if (!l->text().isEmpty()) out << l->text();
    return out;
}
// Stands in for a QR picture with a checkerboard of 8 px squares. Black starts at x = 0 in even
// rows and at x = 8 in odd ones: for y = 8, (8 / 8) % 2 * 8 = 8.
QImage qr_image() {
    QImage img(APP_QR_SIDE, APP_QR_SIDE, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int y = 0; y < APP_QR_SIDE; y += 8)
        for (int x = (y / 8) % 2 * 8; x < APP_QR_SIDE; x += 16)
            for (int dy = 0; dy < 8; ++dy)
                for (int dx = 0; dx < 8 && x + dx < APP_QR_SIDE; ++dx)
                    img.setPixel(x + dx, y + dy, qRgb(0, 0, 0));
    return img;
}

}  // namespace

TEST(AppCard, StatesTable) {
    palette_init();
    const double now = 1'800'000'000;
    const QJsonObject test_rel{
        {"test_url", "https://example.test/app.apk"}, {"test_ver", "0.3.1"}, {"qr", "https://q"}};
    struct Case {
        const char* name;
        // No record at all draws nothing, even with a valid code; a record without a link gives
        // the code or the invitation.
        std::optional<QJsonObject> rec;
        // The second value is the moment of expiry, on the same scale as now. A code whose expiry
        // equals now already counts as expired.
        std::optional<AppCode> code;
        // Whether the state holds a picture, as opposed to shows_qr, which is whether the card
        // displays it. The linked, code and store cases have one and still must not show it.
        bool qr;
        AppCardKind kind;
        QStringList buttons;  // in creation order
        // Each entry must equal a label's whole text, including the spaces around the badge texts;
        // other labels may be present too. The age text comes from the record: now - 7200 is two
        // hours ago.
        QStringList has_labels;
        bool shows_qr;
    };
    const Case cases[] = {
        {"no record", std::nullopt, AppCode{"123456", now + 100}, false, AppCardKind::none, {}, {}, false},
        {"linked beats a valid code",
         QJsonObject{{"linked", true}, {"device", "갤럭시"}, {"last", now - 7200}, {"rel", test_rel}},
         AppCode{"123456", now + 100},
         true,
         AppCardKind::linked,
         {"연동 끊기"},
         {"앱 연동됨", "갤럭시 · 마지막 접속 2시간 전"},
         false},
        {"linked without a device name",
         QJsonObject{{"linked", true}},
         std::nullopt,
         false,
         AppCardKind::linked,
         {"연동 끊기"},
         {"휴대폰 · 마지막 접속 —"},
         false},
        {"valid code",
         QJsonObject{{"rel", test_rel}},
         AppCode{"482913", now + 299.5},
         true,
         AppCardKind::code,
         {"새 번호"},
         {"앱 연동 · 인증번호", "휴대폰 앱에 이 번호를 넣으세요 · "},
         false},
        {"expired code shows the invitation",
         QJsonObject{{"rel", test_rel}},
         AppCode{"482913", now},
         true,
         AppCardKind::invite,
         {"테스트 버전 받기 (0.3.1)", "인증번호 받기"},
         {" 안드로이드 테스트 버전 "},
         true},
        {"store: no QR, store button",
         QJsonObject{{"rel", QJsonObject{{"store_live", true},
                                         {"store_url", "https://store.test/x"},
                                         {"test_url", "https://t"}}}},
         std::nullopt,
         true,
         AppCardKind::invite,
         {"플레이스토어에서 받기", "인증번호 받기"},
         {" 정식 출시 ", "플레이스토어에서 도르잔을 받고, [인증번호 받기] 로 이 계정을 연결하세요"},
         false},
        {"store without its address",
         QJsonObject{{"rel", QJsonObject{{"store_live", true}, {"test_url", "https://t"}}}},
         std::nullopt,
         false,
         AppCardKind::invite,
         {"인증번호 받기"},
         {" 정식 출시 "},
         false},
        {"test build without a version",
         QJsonObject{{"rel", QJsonObject{{"test_url", "https://t"}}}},
         std::nullopt,
         false,
         AppCardKind::invite,
         {"테스트 버전 받기 (최신)", "인증번호 받기"},
         {},
         false},
        {"neither address",
         QJsonObject{{"linked", false}},
         std::nullopt,
         true,
         AppCardKind::invite,
         {"인증번호 받기"},
         {"휴대폰 앱 테스트 버전을 준비하고 있습니다 · 곧 여기서 받을 수 있어요"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state and page for each case keep one row from affecting the next.
        AppLinkState s;
        s.app_link = c.rec;
        s.app_code = c.code;
        if (c.qr) s.app_qr_ph = qr_image();
        EXPECT_EQ(app_card_kind(s, now), c.kind);
        QWidget page;
        // The layout belongs to the page and is not a widget, so it does not count in the check
        // that the page stayed empty.
        new QVBoxLayout(&page);
        QStringList opened;
        int codes = 0, unlinks = 0;
        QLabel* left =
            app_card_draw(&page, T("#12151f"), s, now,
                          {[&] { ++unlinks; }, [&] { ++codes; }, [&](const QString& u) { opened << u; }});
        // The returned label is the one for the remaining time, which only the code card has.
        EXPECT_EQ(left != nullptr, c.kind == AppCardKind::code);
        EXPECT_EQ(page.findChildren<QWidget*>().isEmpty(), c.kind == AppCardKind::none);
        EXPECT_EQ(button_texts(&page), c.buttons);
        const QStringList labels = label_texts(&page);
        for (const QString& want : c.has_labels) EXPECT_TRUE(labels.contains(want)) << want.toStdString();
        EXPECT_EQ(page.findChild<QLabel*>("app_qr") != nullptr, c.shows_qr);
    }
}

TEST(AppCard, CodeTilesAndButtonsCall) {
    palette_init();
    AppLinkState s;
    s.app_link = QJsonObject{{"rel", QJsonObject{{"test_url", "https://example.test/app.apk"}}}};
    // Four characters instead of the usual six show that the tile count follows the code's length.
    // It expires at 10 and the card is drawn at 0, so it is valid.
    s.app_code = AppCode{"4829", 10};
    QWidget page;
    new QVBoxLayout(&page);
    int codes = 0;
    QStringList opened;
    // The unlink callback is left empty, because neither card in this test has an unlink button.
    app_card_draw(&page, T("#12151f"), s, 0, {{}, [&] { ++codes; }, [&](const QString& u) { opened << u; }});
    // One tile per character, nothing else of that size.
    int tiles = 0;
    for (QWidget* w : page.findChildren<QWidget*>())
        if (w->size() == QSize(30, 40)) ++tiles;
    EXPECT_EQ(tiles, 4);

    AppLinkState invite = s;
    // Without its code the same record falls back to the invitation, which has a download and a
    // code button.
    invite.app_code.reset();
    QWidget page2;
    new QVBoxLayout(&page2);
    app_card_draw(&page2, T("#12151f"), invite, 0,
                  {{}, [&] { ++codes; }, [&](const QString& u) { opened << u; }});
    // Showing the page runs the layout, which gives the buttons the real sizes that the click
    // points are computed from.
    page2.show();
    for (Btn* b : page2.findChildren<Btn*>()) {
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() / 2, b->height() / 2));
    }
    // One click on each button: the download passes the record's address once, and the other asks
    // for a code once.
    EXPECT_EQ(opened, QStringList{"https://example.test/app.apk"});
    EXPECT_EQ(codes, 1);
}

TEST(AppCard, LeftText) {
    // 299 s is 4 * 60 + 59. Seconds are padded to two digits and minutes are not, so 5 s gives
    // 0:05.
    EXPECT_EQ(app_left_text(299), "4:59 남음");
    EXPECT_EQ(app_left_text(60), "1:00 남음");
    EXPECT_EQ(app_left_text(5), "0:05 남음");
}
