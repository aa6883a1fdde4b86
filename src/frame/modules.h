#pragma once

namespace launcher {

class App;

// Each feature area hooks itself into the program here: tool windows, menu
// entries, main-window hooks.
void installCatalogue(App &app);
void installPictures(App &app);
void installVideoParse(App &app);
void installMusic(App &app);
void installUpdate(App &app);

inline void installAllModules(App &app)
{
    installCatalogue(app);
    installPictures(app);
    installVideoParse(app);
    installMusic(app);
    installUpdate(app);
}

} // namespace launcher
