/*
 * Shows item pictures in labels and fills in the late ones. icon_slot draws what Icons can give
 * and otherwise leaves the hint and files the label in icon_wait under its file name. icon_soon
 * gathers arrivals in icon_new behind one timer, and icon_draw then loads them into the waiting
 * labels. Labels are held by QPointer, so a page may delete them while they wait.
 */
#include "market/icon_slots.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "hub/app.h"
#include "market/icons.h"
#include "market/item_state.h"
#include "ui/platform_services.h"
#include "ui/widgets.h"

namespace dorzan {

QString icon_url(App& app) {
    return web_url(app.options().link.url.toString(), "/icons/");
}

std::shared_ptr<Icons> item_icons(const App& app) {
    return app.item_state().icons;
}

QLabel* icon_slot(App& app, QWidget* slot, const QString& file, int box, const QString& hint,
                  const QString& colour, int size) {
    const QPixmap pic = app.item_state().icons ? app.item_state().icons->load(file, box) : QPixmap();
    QLabel* l = label(slot, pic.isNull() ? hint : QString(), colour.isEmpty() ? T("#606880") : colour, size);
    l->setObjectName("icon_slot");
    l->setAlignment(Qt::AlignCenter);
    set_bg(l, T("#1e2234"));
    if (!pic.isNull())
        l->setPixmap(pic);
    else if (!file.isEmpty())
        app.item_state().icon_wait[file].append({QPointer<QLabel>(l), box});
    QLayout* lay = slot->layout();
    if (!lay) {
        lay = new QVBoxLayout(slot);
        lay->setContentsMargins(0, 0, 0, 0);
    }
    lay->addWidget(l);
    lay->setAlignment(l, Qt::AlignCenter);
    return l;
}

void icon_soon(App& app, const QString& file) {
    app.item_state().icon_new.insert(file);
    // A running timer is not restarted: arrivals at 0, 50 and 190 ms are all drawn at 200 ms, and
    // a steady flow cannot put the draw off.
    if (app.item_state().icon_job) return;
    auto* t = new QTimer(&app);
    t->setSingleShot(true);
    QObject::connect(t, &QTimer::timeout, &app, [&app, t] {
        t->deleteLater();
        icon_draw(app);
    });
    app.item_state().icon_job = t;
    t->start(ICON_DRAW_MS);
}

void icon_draw(App& app) {
    if (app.item_state().icon_job) {
        app.item_state().icon_job->stop();
        app.item_state().icon_job->deleteLater();
    }
    app.item_state().icon_job.clear();
    // Emptied before drawing, so a file noted during the draw belongs to the next batch.
    const QSet<QString> files = std::exchange(app.item_state().icon_new, {});
    for (const QString& file : files) {
        auto it = app.item_state().icon_wait.find(file);
        if (it == app.item_state().icon_wait.end()) continue;
        const auto waiting = std::move(*it);
        app.item_state().icon_wait.erase(it);
        QList<std::pair<QPointer<QLabel>, int>> left;
        for (const auto& [l, box] : waiting) {
            if (!l) continue;
            const QPixmap pic = app.item_state().icons ? app.item_state().icons->load(file, box) : QPixmap();
            // Arrived bytes may still fail to decode; the slot then goes back to waiting for the
            // file's next arrival.
            if (pic.isNull()) {
                left.append({l, box});
                continue;
            }
            l->setText({});
            l->setPixmap(pic);
        }
        if (!left.isEmpty()) app.item_state().icon_wait[file] += left;
    }
    if (app.hooks.pins_refill && !files.isEmpty()) {
        // An exception from the hook ends here, as it must not escape into Qt's event loop from
        // the timer.
        try {
            app.hooks.pins_refill(app, files);
        } catch (...) {
        }
    }
}

void icon_wait_prune(App& app) {
    for (auto it = app.item_state().icon_wait.begin(); it != app.item_state().icon_wait.end();) {
        it->removeIf([](const std::pair<QPointer<QLabel>, int>& s) { return s.first.isNull(); });
        it = it->isEmpty() ? app.item_state().icon_wait.erase(it) : std::next(it);
    }
}

}  // namespace dorzan
