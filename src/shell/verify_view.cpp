/*
 * Fills the shared word screen with the guide for proving a character by an in-game shout. The
 * constructor builds the step and requests the first word through the host; the word and the
 * outcome are then passed in through show_word, fail and verified.
 */
#include "shell/verify_view.h"

#include <QLabel>
#include <QVBoxLayout>

#include "shell/signup_host.h"
#include "shell/signup_rules.h"
#include "ui/btn.h"
#include "ui/widgets.h"

namespace dorzan {

QString verify_nick_shown(const QString& main_nick) {
    // Counted in code points, so a surrogate pair is not split: "12abc" becomes "abc", while "ab"
    // stays whole.
    const auto cps = main_nick.toUcs4();
    return cps.size() <= 2
               ? main_nick
               : QString::fromUcs4(reinterpret_cast<const char32_t*>(cps.constData()) + 2, cps.size() - 2);
}

VerifyView::VerifyView(SignupHost& host, QWidget* root) : WordScreen(host, root) {
    QVBoxLayout* col = fresh();
    build_word(
        col,
        {"1.  게임에서 확인할 캐릭터로 접속합니다.",
         "2.  거대한 외침의 뿔피리를 사용해 위 글을 그대로 외칩니다.",
         "3.  외치면 자동으로 확인되어 다음 화면으로 넘어갑니다."},
        {"· 코드에 적힌 닉네임과 외친 캐릭터가 같아야 합니다 (" + verify_nick_shown(host.main_nick()) + ")",
         "· 뿔피리를 외친 서버가 그대로 내 게임 서버가 됩니다"},
        "● 거뿔을 기다리는 중…", GREEN);
    QWidget* box = box_;
    bottom_row(col,
               new Btn(
                   box, "닫기", [this] { host_.close_program(); }, false, 9),
               new Btn(
                   box, "새 번호 받기", [this] { again(); }, false, 9));
    // Sent last, when the labels that will show the answer have been built.
    host_.send({{"do", "verify_new"}});
}

VerifyView::~VerifyView() {
    stop_tick();
}

void VerifyView::show_word(const QString& word, double left) {
    set_word(word, left);
}

void VerifyView::again() {
    // Only the label changes here; the stored word stays until show_word replaces it.
    if (word_lbl_) word_lbl_->setText(WORD_WAITING);
    host_.send({{"do", "verify_new"}});
}

void VerifyView::fail(const QString& why, const QString& extra) {
    set_state("● " + verify_shout_text(why, extra), RED);
}

void VerifyView::verified() {
    stop_tick();
    set_state("● 확인되었습니다. 들어갑니다…", GREEN);
}

void VerifyView::close() {
    stop_tick();
    hide();
    // Deferred, so a handler of one of this screen's own buttons can return before they are
    // destroyed.
    deleteLater();
}

}  // namespace dorzan
