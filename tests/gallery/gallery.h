#pragma once
// The widget gallery: every widget, window and prompt of the kit on one screen, in the current theme.
#include <QList>
#include <QPointer>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "ui/kit_host.h"
#include "ui/medal_state.h"
#include "ui/medals.h"
#include "ui/toasts.h"

namespace dorzan::gallery {

class GalleryHost : public KitHost {
  public:
    QWidget* root_window = nullptr;
    Toasts* shown_toasts = nullptr;
    QWidget* root() override { return root_window; }
    Toasts* toasts() override { return shown_toasts; }
};

// Everything the gallery opened; destroying it closes every window.
struct Gallery {
    std::unique_ptr<QWidget> main;
    QList<QPointer<QWidget>> windows;  // top-level extras, closed with the gallery
    GalleryHost host;
    MedalState medals;
    std::unique_ptr<QTemporaryDir> fonts;  // a stand-in Windows fonts folder for glowing names
    std::unique_ptr<Toasts> toasts;
    ~Gallery();
};

// Adds medals of both styles, name decorations and three toasts.
void medal_section(QWidget* col_w, QVBoxLayout* col, Gallery& g);

// Builds the gallery for the current theme (call palette_init() first) and shows it.
std::unique_ptr<Gallery> build_gallery();

}  // namespace dorzan::gallery
