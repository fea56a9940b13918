#pragma once
// The friends page (four lists) and the inbox page (received and sent notes with a reading pane).
class QWidget;

namespace dorzan {

class App;

void build_friends(App& app, QWidget* page);
void build_inbox(App& app, QWidget* page);

}  // namespace dorzan
