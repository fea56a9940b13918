#pragma once
// The widget gallery: every widget, window and prompt of the kit on one screen, in the current theme.
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "ui/kit_host.h"

namespace dorzan::gallery {

class GalleryHost : public KitHost {
public:
    QWidget* root_window = nullptr;
    QWidget* root() override { return root_window; }
};

// Everything the gallery opened; destroying it closes every window.
struct Gallery {
    std::unique_ptr<QWidget> main;
    QList<QPointer<QWidget>> windows;  // top-level extras, closed with the gallery
    GalleryHost host;
    ~Gallery();
};

// Builds the gallery for the current theme (call palette_init() first) and shows it.
std::unique_ptr<Gallery> build_gallery();

}  // namespace dorzan::gallery
