#pragma once
// Every feature registers its router branches and hub hooks from one function of its own;
// install_features calls them all once, when the hub is built.
namespace dorzan {

class App;

void install_features(App& app);
// The hub's own branches: the event `me`, `done`, the split of `notes`, the last result rows.
void register_hub_routes(App& app);

}  // namespace dorzan
