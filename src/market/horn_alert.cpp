#include "market/horn_alert.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSaveFile>
#include <QTimer>
#include <QValidator>
#include <algorithm>

#include "hub/app.h"
#include "market/horn_feed.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "shell/tray.h"
#include "ui/btn.h"
#include "ui/click.h"
#include "ui/dialogs.h"
#include "ui/json_util.h"
#include "ui/layout.h"
#include "ui/platform_services.h"
#include "ui/texts.h"
#include "ui/toasts.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {

QStringList cut_words(const QJsonArray& arr) {
    QStringList out;
    for (const QJsonValue& v : arr) {
        if (out.size() >= HORN_WORDS_MAX) break;
        out << cut_code_points(v.isString() ? v.toString() : QString(), HORN_WORD_LEN);
    }
    return out;
}

QStringList known_servers(const QJsonArray& arr) {
    QStringList out;
    for (const QJsonValue& v : arr)
        if (v.isString() && HORN_SERVERS.contains(v.toString())) out << v.toString();
    return out;
}

QPair<QString, QString> tag_colours(const QString& srv) {
    for (const auto& t : SERVER_TAG)
        if (QString::fromUtf8(t.server) == srv) return {T(t.bg), T(t.fg)};
    return {T("#1a1f2e"), SILVER};
}

// A main window coordinate of the anchor's bottom-left corner.
QWidget* pop_parent(App& app) {
    if (QWidget* mv = main_view(app)) return mv;
    return app.root;
}

// Keeps edits that leave at most HORN_WORD_LEN code points.
class CodePointLimit : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        return code_points(input) <= HORN_WORD_LEN ? Acceptable : Invalid;
    }
};

}  // namespace

// ---- the file and the service

void horn_alert_save(const HornAlert& a) {
    const QJsonObject o{{"words", QJsonArray::fromStringList(a.words)},
                        {"srv", QJsonArray::fromStringList(a.srv)},
                        {"sound", a.sound}};
    QSaveFile f(base_dir() + "/" + QString::fromUtf8(HORN_ALERT_FILE));
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(o).toJson(QJsonDocument::Compact)) < 0 ||
        !f.commit())
        diag(QStringLiteral("거뿔 키워드를 저장하지 못했습니다 : ") + f.errorString());
}

void horn_alert_push(App& app) {
    app.send({{"do", "horn_words_set"},
              {"words", QJsonArray::fromStringList(app.horn_alert.words)},
              {"srv", QJsonArray::fromStringList(app.horn_alert.srv)}});
}

void got_horn_words(App& app, const QJsonObject& ev) {
    HornAlert& a = app.horn_alert;
    if (!truthy(ev, "set")) {
        if (!a.words.isEmpty() || !a.srv.isEmpty()) horn_alert_push(app);
        return;
    }
    a.words = cut_words(list(ev, "words"));
    a.srv = known_servers(list(ev, "srv"));
    a.set = true;
    horn_alert_save(a);
    horn_alert_start(app);
    horn_rebuild(app);
}

void got_horn_hides(App& app, const QJsonObject& ev) {
    app.horn_hidden.clear();
    for (const QJsonValue& v : list(ev, "list")) {
        const QJsonObject o = v.toObject();
        app.horn_hidden.insert({str(o, "srv"), str(o, "name")});
    }
    app.horn_count.valid = false;
    horn_rebuild(app);
}

void horn_hide_done(App& app, const QJsonObject& reply) {
    if (truthy(reply, "ok")) return;
    app.notice(str(reply, "why") == "too_many" ? QStringLiteral("숨긴 사람은 300명까지입니다.")
                                               : QStringLiteral("거뿔 숨기기를 저장하지 못했습니다."),
               false);
    app.send({{"do", "horn_hides"}});
}

// ---- alerts

QString horn_hit(const App& app, const QString& msg_low) {
    for (const QString& w : app.horn_alert.words)
        if (!w.isEmpty() && msg_low.contains(w.toLower())) return w;
    return {};
}

QString horn_toast_text(const QString& name, const QString& msg) {
    const QString cut = code_points(msg) > 30 ? cut_code_points(msg, 29) + QStringLiteral("…") : msg;
    return name + QStringLiteral(" : ") + cut;
}

void horn_alert_check(App& app, const QString& srv, const QList<HornLine>& lines) {
    const HornAlert& a = app.horn_alert;
    if (a.words.isEmpty() || !a.srv.contains(srv)) return;
    for (const HornLine& l : lines) {
        if (app.horn_hidden.contains({srv, l.n})) continue;
        const QString word = horn_hit(app, l.msg_low);
        if (word.isEmpty()) continue;
        const QString cut =
            code_points(l.msg) > 30 ? cut_code_points(l.msg, 29) + QStringLiteral("…") : l.msg;
        {
            QPointer<App> ap(&app);
            app.toasts().show(QStringLiteral("거뿔:") + srv, horn_toast_text(l.n, l.msg),
                              QStringLiteral("🔔 거뿔 · ") + word + QStringLiteral(" · ") + srv,
                              [ap, srv](const QString&) {
                                  if (ap) horn_open(*ap, srv);
                              });
        }
        if (a.sound) play_ding();
        return;
    }
}

void horn_open(App& app, const QString& srv) {
    app.horn_srv = srv;
    app.show_page(QStringLiteral("horn"));
    try {
        from_tray(app);
        app.shell().from_tray();
    } catch (const std::exception&) {
    }
}

// ---- keywords, servers, sound

void horn_word_add(App& app, QWidget* anchor) {
    // The press on the pill already closed another popup: this click only closes.
    const bool shut_now = anchor && app.kw_pop_shut_by == anchor;
    app.kw_pop_shut_by.clear();
    if (app.kw_pop || shut_now) {
        kw_pop_close(app);
        return;
    }
    QPointer<App> ap(&app);
    auto* pop = new KeywordPop(app, anchor, [ap](const QString& word) {
        if (!ap) return;
        App& a = *ap;
        if (a.horn_alert.words.size() >= HORN_WORDS_MAX) {
            a.notice(QStringLiteral("키워드는 10개까지 넣을 수 있습니다."), false);
            return;
        }
        if (!a.horn_alert.words.contains(word)) {
            a.horn_alert.words << word;
            horn_alert_save(a.horn_alert);
            horn_alert_push(a);
            horn_alert_start(a);
        }
        horn_rebuild_soon(a);
    });
    app.kw_pop = pop;
}

void horn_word_drop(App& app, const QString& word) {
    app.horn_alert.words.removeAll(word);
    horn_alert_save(app.horn_alert);
    horn_alert_push(app);
    horn_rebuild(app);
}

void horn_srv_toggle(App& app, const QString& srv) {
    HornAlert& a = app.horn_alert;
    if (a.srv.contains(srv)) {
        a.srv.removeAll(srv);
    } else {
        a.srv << srv;
        if (!a.words.isEmpty()) app.send({{"do", "horns"}, {"srv", srv}});
    }
    horn_alert_save(a);
    horn_alert_push(app);
    horn_rebuild(app);
}

void horn_sound_toggle(App& app) {
    app.horn_alert.sound = !app.horn_alert.sound;
    horn_alert_save(app.horn_alert);
    horn_rebuild(app);
}

// ---- hidden senders

void horn_hide(App& app, const QString& srv, const QString& name) {
    app.horn_hidden.insert({srv, name});
    app.horn_count.valid = false;
    app.send({{"do", "horn_hide"}, {"srv", srv}, {"name", name}});
    horn_rebuild_soon(app);
}

void horn_unhide(App& app, const QString& srv, const QString& name) {
    app.horn_hidden.remove({srv, name});
    app.horn_count.valid = false;
    app.send({{"do", "horn_unhide"}, {"srv", srv}, {"name", name}});
    horn_rebuild_soon(app);
}

// ---- popups

HornPop::HornPop(App& app, QWidget* anchor)
    : RoundBox(pop_parent(app), T(HORN_POP_FILL), T(HORN_POP_LINE), 10, 5), app_(app), anchor_(anchor) {
    setObjectName("horn_pop");
}

void HornPop::close() {
    if (app_.kw_pop == this) app_.kw_pop.clear();
    hide();
    deleteLater();
}

void pop_place(QWidget* pop, QWidget* anchor, int width) {
    QWidget* host = pop->parentWidget();
    if (!host) return;
    pop->setFixedWidth(width);
    pop->adjustSize();
    QPoint at(4, 4);
    if (anchor) at = host->mapFromGlobal(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
    const int x = std::clamp(at.x(), 4, std::max(4, host->width() - width - 4));
    pop->move(x, at.y());
    pop->show();
    pop->raise();
}

HornNamePop::HornNamePop(App& app, QWidget* anchor, const QString& srv, const QString& name)
    : SmallPop(app, anchor) {
    setObjectName("horn_name_pop");
    QWidget* in = inner();
    QWidget* head = row_widget(in);
    row_of(head)->addWidget(label(head, name, SILVER, 9, true, T(HORN_POP_FILL)));
    const auto [bg, fg] = tag_colours(srv);
    row_of(head)->addWidget(new Pill(head, srv, fg, bg));
    row_of(head)->addStretch();
    box()->addWidget(head);
    auto* hide_row = label(in, QStringLiteral("  이 사람 거뿔 숨기기"), RED, 9, false, T(HORN_POP_FILL));
    hide_row->setObjectName("horn_hide_row");
    hide_row->setContentsMargins(0, 3, 0, 3);
    hoverable({hide_row}, T(HORN_POP_FILL), HOV);
    QPointer<App> ap(&app);
    on_click(hide_row, [this, ap, srv, name] {
        if (!ap) return;
        horn_hide(*ap, srv, name);
        close();
    });
    box()->addWidget(hide_row);
    pop_place(this, anchor, W);
}

HiddenPop::HiddenPop(App& app, QWidget* anchor) : SmallPop(app, anchor) {
    setObjectName("horn_hidden_pop");
    QWidget* in = inner();
    const QString fill = T(HORN_POP_FILL);
    box()->addWidget(
        label(in, QStringLiteral("숨긴 사람 (거뿔 목록 · 키워드 알림에서 빠짐)"), DIM, 8, false, fill));
    QList<QPair<QString, QString>> pairs(app.horn_hidden.begin(), app.horn_hidden.end());
    std::sort(pairs.begin(), pairs.end());
    if (pairs.isEmpty()) box()->addWidget(label(in, QStringLiteral("없습니다"), FAINT, 9, false, fill));
    QPointer<App> ap(&app);
    for (int i = 0; i < std::min<int>(SHOW, pairs.size()); ++i) {
        const auto [srv, name] = pairs[i];
        auto* rule = new QWidget(in);
        rule->setFixedHeight(1);
        set_bg(rule, LINE);
        box()->addWidget(rule);
        QWidget* r = row_widget(in);
        r->setObjectName("horn_hidden_row");
        row_of(r)->addWidget(label(r, name, SILVER, 9, false, fill));
        const auto [bg, fg] = tag_colours(srv);
        row_of(r)->addWidget(new Pill(r, srv, fg, bg));
        row_of(r)->addStretch();
        auto* back = label(r, QStringLiteral("다시 보이기"), T("#96beff"), 8, false, fill);
        back->setObjectName("horn_unhide");
        on_click(back, [this, ap, srv = srv, name = name] {
            if (!ap) return;
            horn_unhide(*ap, srv, name);
            close();
        });
        row_of(r)->addWidget(back);
        box()->addWidget(r);
    }
    if (pairs.size() > SHOW) {
        auto* more = label(in, QStringLiteral("외 %1명").arg(pairs.size() - SHOW), FAINT, 8, false, fill);
        more->setObjectName("horn_hidden_more");
        box()->addWidget(more);
    }
    pop_place(this, anchor, W);
}

KeywordPop::KeywordPop(App& app, QWidget* anchor, std::function<void(const QString&)> callback)
    : HornPop(app, anchor), callback_(std::move(callback)) {
    setObjectName("horn_keyword_pop");
    QWidget* in = inner();
    box()->addWidget(label(in, QStringLiteral("새 키워드 (20자)"), DIM, 8, false, T(HORN_POP_FILL)));
    QWidget* r = row_widget(in);
    field_ = new QLineEdit(r);
    field_->setObjectName("horn_keyword_entry");
    field_->setFont(FONT(10));
    field_->setFixedWidth(QFontMetrics(FONT(10)).horizontalAdvance(QLatin1Char('0')) * 20 + 12);
    field_->setStyleSheet(QString("QLineEdit{color:%1;background:%2;border:1px solid %3;padding:2px 4px;}"
                                  "QLineEdit:focus{border:1px solid %4;}")
                              .arg(T("#eef1f8"), T("#16192a"), T("#3c4260"), T("#6f8fe8")));
    field_->setValidator(new CodePointLimit(field_));
    field_->installEventFilter(this);
    row_of(r)->addWidget(field_);
    row_of(r)->addWidget(new Btn(
        r, QStringLiteral("넣기"), [this] { submit(); }, true, 9, 0, 26));
    box()->addWidget(r);
    pop_place(this, anchor, W);
    field_->setFocus();
}

bool KeywordPop::eventFilter(QObject* o, QEvent* e) {
    if (o == field_ && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            submit();
            return true;
        }
        if (k == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return RoundBox::eventFilter(o, e);
}

void KeywordPop::submit() {
    const QString word = cut_code_points(field_->text().trimmed(), HORN_WORD_LEN);
    auto cb = callback_;
    close();
    if (!word.isEmpty() && cb) cb(word);
}

void horn_pop(App& app, const PopMaker& make, QWidget* anchor) {
    if (app.kw_pop) {
        auto* open = qobject_cast<HornPop*>(app.kw_pop.data());
        const bool same = open && open->anchor() == anchor;
        kw_pop_close(app);
        if (same) return;
    }
    app.kw_pop = make(app, anchor);
}

void kw_pop_close(App& app) {
    QWidget* w = app.kw_pop.data();
    app.kw_pop.clear();
    if (!w) return;
    w->hide();
    w->deleteLater();
}

void kw_pop_click_away(App& app, QWidget* clicked) {
    app.kw_pop_shut_by.clear();
    QWidget* pop = app.kw_pop.data();
    if (!pop || !clicked) return;
    if (clicked == pop || pop->isAncestorOf(clicked)) return;
    auto* hp = qobject_cast<HornPop*>(pop);
    if (hp && clicked == hp->anchor()) return;
    kw_pop_close(app);
    app.kw_pop_shut_by = clicked;
}

// ---- the card

QWidget* horn_alert_card(App& app, QWidget* parent) {
    auto* card = new RoundBox(parent, T("#12151f"), LINE, 10, 6, true);
    card->setObjectName("horn_alert_card");
    const QString fill = T("#12151f");
    QWidget* in = card->inner();
    const HornAlert& a = app.horn_alert;
    QPointer<App> ap(&app);

    QWidget* r1 = row_widget(in);
    row_of(r1)->addWidget(label(r1, QStringLiteral("🔔 키워드 알림"), GOLD, 9, true, fill));
    for (const QString& w : a.words) {
        auto* p = chip(r1, w + QStringLiteral("  ✕"), T("#2e2818"), GOLD, T("#6a5a30"));
        p->setObjectName("horn_word");
        on_click(p, [ap, w] {
            if (ap) horn_word_drop(*ap, w);
        });
        row_of(r1)->addWidget(p);
    }
    if (a.words.size() < HORN_WORDS_MAX) {
        auto* add = chip(r1, QStringLiteral("+ 키워드"), T("#1a1f2e"), FAINT, T("#3a3f52"));
        add->setObjectName("horn_word_add");
        on_click(add, [ap, add] {
            if (ap) horn_word_add(*ap, add);
        });
        row_of(r1)->addWidget(add);
    }
    if (a.words.isEmpty())
        row_of(r1)->addWidget(
            label(r1, QStringLiteral("넣어 두면 다른 화면에 있어도 알려 드립니다"), FAINT, 8, false, fill));
    row_of(r1)->addStretch();
    auto* hid = chip(r1, QStringLiteral("숨긴 사람 %1").arg(app.horn_hidden.size()), T("#1a1f2e"),
                     T("#9aa3bd"), T("#2e344a"));
    hid->setObjectName("horn_hidden_pill");
    on_click(hid, [ap, hid] {
        if (ap)
            horn_pop(
                *ap, [](App& a, QWidget* anchor) -> HornPop* { return new HiddenPop(a, anchor); }, hid);
    });
    row_of(r1)->addWidget(hid);
    card->box()->addWidget(r1);

    QWidget* r2 = row_widget(in);
    row_of(r2)->addWidget(label(r2, QStringLiteral("볼 서버"), DIM, 8, false, fill));
    for (const QString& s : HORN_SERVERS) {
        const bool on = a.srv.contains(s);
        const auto [bg, fg] = tag_colours(s);
        auto* p = on ? chip(r2, s + QStringLiteral(" ✓"), bg, fg) : chip(r2, s, T("#1a1f2e"), FAINT);
        p->setObjectName("horn_watch");
        p->setProperty("srv", s);
        on_click(p, [ap, s] {
            if (ap) horn_srv_toggle(*ap, s);
        });
        row_of(r2)->addWidget(p);
    }
    row_of(r2)->addStretch();
    auto* snd = a.sound ? chip(r2, QStringLiteral("소리 켜짐"), T("#1c3128"), GREEN)
                        : chip(r2, QStringLiteral("소리 꺼짐"), T("#1a1f2e"), FAINT);
    snd->setObjectName("horn_sound");
    on_click(snd, [ap] {
        if (ap) horn_sound_toggle(*ap);
    });
    row_of(r2)->addWidget(snd);
    card->box()->addWidget(r2);
    return card;
}

}  // namespace dorzan
