/*
 * Builds the card with the keyword alert settings: one row for the words and the hidden senders,
 * one for the watched servers and the sound. Texts, colours and counts are read from horn_state
 * once, while the card is built. The click handlers only call functions that take the App, so no
 * chip is repainted here after a change, and a new card is needed to show it.
 */
#include <QPointer>

#include "hub/app.h"
#include "hub/servers.h"
#include "market/horn_alert.h"
#include "market/horn_state.h"
#include "ui/click.h"
#include "ui/layout.h"
#include "ui/widgets.h"

namespace dorzan {

// ---- the card

QWidget* horn_alert_card(App& app, QWidget* parent) {
    auto* card = new RoundBox(parent, T("#12151f"), LINE, 10, 6, true);
    card->setObjectName("horn_alert_card");
    const QString fill = T("#12151f");
    QWidget* in = card->inner();
    const HornAlert& a = app.horn_state().horn_alert;
    // The click handlers outlive this call, so they hold a guarded pointer and do nothing once the
    // App is gone.
    QPointer<App> ap(&app);

    QWidget* r1 = row_widget(in);
    row_of(r1)->addWidget(label(r1, QStringLiteral("🔔 키워드 알림"), GOLD, 9, true, fill));
    for (const QString& w : a.words) {
        auto* p = chip(r1, w + QStringLiteral("  ✕"), T("#2e2818"), GOLD, T("#6a5a30"));
        p->setObjectName("horn_word");
        // The word is captured by value: the handler runs later, when the loop variable is gone
        // and the list may have changed.
        on_click(p, [ap, w] {
            if (ap) horn_word_drop(*ap, w);
        });
        row_of(r1)->addWidget(p);
    }
    // With HORN_WORDS_MAX words held the add chip is left out, so this card offers no way past the
    // limit.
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
    auto* hid = chip(r1, QStringLiteral("숨긴 사람 %1").arg(app.horn_state().horn_hidden.size()),
                     T("#1a1f2e"), T("#9aa3bd"), T("#2e344a"));
    hid->setObjectName("horn_hidden_pill");
    // The pill is handed on as the anchor of the popup.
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
        const auto [bg, fg] = horn_tag_colours(s);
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
