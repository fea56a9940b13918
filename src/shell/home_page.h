#pragma once
// The home page, the page title most pages start with, and leaving profile editing on home.
class QWidget;

#include <QString>

namespace dorzan {

class App;

inline const QString HOME_CARD = QStringLiteral("#12151f");  // card colour before the theme maps it

void build_home(App& app, QWidget* page);
// Draws the title into page (laid out top to bottom) and returns the empty frame for the tabs.
QWidget* page_head(QWidget* page, const QString& title);
void home_edit_cancel(App& app);
// Opens the home page's profile form: edit mode, the home page shown (rebuilt when shown), and the
// own profile asked for when none is stored.
void profile_edit_open(App& app);

}  // namespace dorzan
