// The line-correction dialog: the line as read, an entry for the original, the change check.
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "chatlink/relay_tab.h"
#include "hub/app.h"
#include "ui/btn.h"
#include "ui/json_util.h"
#include "ui/kit_host.h"
#include "ui/texts.h"
#include "ui/widgets.h"

namespace dorzan {

QPoint relay_fix_place(const QRect& main, const QSize& d) {
    return {std::max(0, main.x() + (main.width() - d.width()) / 2),
            std::max(0, main.y() + (main.height() - d.height()) / 3)};
}

namespace {

class FixEntry : public Entry {
  public:
    FixEntry(QWidget* parent, const QString& text, std::function<void()> changed, std::function<void()> enter)
        : Entry(parent, text, 44, 11), changed_(std::move(changed)), enter_(std::move(enter)) {}

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            if (enter_) enter_();
            return;
        }
        Entry::keyPressEvent(e);
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        Entry::keyReleaseEvent(e);
        if (changed_) changed_();
    }
    void paintEvent(QPaintEvent* e) override {
        QLineEdit::paintEvent(e);
        QPainter p(this);
        p.setPen(QColor(T("#3b5ea8")));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

  private:
    std::function<void()> changed_, enter_;
};

class RelayFixDialog : public QWidget {
  public:
    RelayFixDialog(App& app, const QJsonObject& line, QWidget* main)
        : QWidget(nullptr, Qt::Window), app_(&app), line_(line) {
        setAttribute(Qt::WA_DeleteOnClose);
        setObjectName("relay_fix_dialog");
        setWindowTitle("글자 바로잡기");
        set_bg(this, T("#12151f"));
        const QString bg = T("#12151f");
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(20, 16, 20, 14);
        col->setSpacing(0);
        col->addWidget(label(this, "글자 바로잡기", SILVER, 12, true));
        col->addSpacing(10);
        col->addWidget(label(this, "읽힌 글", DIM, 8));
        col->addSpacing(3);
        QLabel* read =
            label(this, bare(str(line, "from")) + " : " + str(line, "text"), SILVER, 10, false, T("#0e1118"));
        read->setObjectName("relay_fix_read");
        read->setWordWrap(true);
        read->setMaximumWidth(440);
        read->setContentsMargins(8, 6, 8, 6);
        col->addWidget(read);
        col->addSpacing(10);
        col->addWidget(label(this, "원래 글 (틀린 부분만 고쳐 주세요)", DIM, 8));
        col->addSpacing(3);
        entry_ = new FixEntry(
            this, str(line, "text"), [this] { check(); }, [this] { save(); });
        entry_->setObjectName("relay_fix_entry");
        entry_->setStyleSheet(
            QStringLiteral("QLineEdit { background: %1; color: %2; border: none; padding: 4px; }")
                .arg(T("#0e1118"), SILVER));
        col->addWidget(entry_);
        col->addSpacing(5);
        change_ = label(this, "고친 글자가 없어요", DIM, 8);
        change_->setObjectName("relay_fix_change");
        col->addWidget(change_);
        col->addSpacing(8);
        const QString by = str(line, "by");
        QLabel* note = label(this,
                             (by.isEmpty() ? QStringLiteral("읽어 보낸 PC 가 ") : bare(by) + " 님 PC 가 ") +
                                 "화면 모양과 맞춰 보고 글자를 배워요 · 같은 설정을 쓰는 모두에게 적용돼요",
                             FAINT, 8);
        note->setObjectName("relay_fix_note");
        note->setWordWrap(true);
        note->setMaximumWidth(440);
        col->addWidget(note);
        col->addSpacing(12);
        auto* foot = new QHBoxLayout;
        foot->addStretch(1);
        auto* ok = new Btn(
            this, "저장", [this] { QTimer::singleShot(0, this, [this] { save(); }); }, true, 9, 0, 28, bg);
        ok->setObjectName("relay_fix_save");
        auto* no = new Btn(
            this, "닫기", [this] { QTimer::singleShot(0, this, [this] { close(); }); }, false, 9, 0, 28, bg);
        no->setObjectName("relay_fix_close");
        foot->addWidget(ok);
        foot->addWidget(no);
        col->addLayout(foot);
        adjustSize();
        setFixedSize(sizeHint());
        if (main) {
            if (QWindow* h = main->window()->windowHandle()) {
                create();
                if (windowHandle()) windowHandle()->setTransientParent(h);
            }
            move(relay_fix_place(main->window()->frameGeometry(), size()));
        } else if (QScreen* sc = QGuiApplication::primaryScreen()) {
            move(relay_fix_place(sc->availableGeometry(), size()));
        }
        entry_->setFocus();
        entry_->setCursorPosition(int(entry_->text().size()));
    }

    void check() {
        const RelayChange c = relay_change(str(line_, "text"), entry_->text());
        change_->setText(c.text);
        change_->setStyleSheet(QStringLiteral("color: %1;").arg(c.colour));
        savable_ = c.savable;
    }

    void save() {
        check();
        if (!savable_ || !app_) return;
        if (!app_->send(
                {{"do", "relay_fix"}, {"id", line_.value("id")}, {"text", entry_->text().trimmed()}})) {
            // Nothing left: keep the typed text and say so.
            app_->notice("연결이 끊겨 있습니다.", false);
            return;
        }
        app_->notice("바로잡기를 보냈어요 · 글자를 배우는 중이에요");
        close();
    }

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QWidget::keyPressEvent(e);
    }

  private:
    QPointer<App> app_;
    QJsonObject line_;
    FixEntry* entry_;
    QLabel* change_;
    bool savable_ = false;
};

}  // namespace

QWidget* relay_fix_dialog(App& app, const QJsonObject& line) {
    auto* d = new RelayFixDialog(app, line, app.kit().main_window());
    d->show();
    d->raise();
    d->activateWindow();
    d->findChild<QLineEdit*>("relay_fix_entry")->setFocus();
    return d;
}

}  // namespace dorzan
