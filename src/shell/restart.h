#pragma once
// Starting other programs: the restart of the client, the installation's launcher, and the
// environment they get.
#include <QProcessEnvironment>
#include <QString>

namespace dorzan {

class App;

// The folder the packaged program's shipped files live in; empty in a development run.
QString unpack_dir();

// The environment of a program the client starts, without the client's private runtime set-up.
QProcessEnvironment clean_env(bool reset = true);
// The same from a given environment and unpack folder (empty: none), for tests.
QProcessEnvironment clean_env_from(QProcessEnvironment env, const QString& unpack, bool reset = true);

// The installation's launcher beside its uninstaller in the folder above program_dir; empty when
// there is none (an unpacked copy without an uninstaller never names an unrelated program).
QString launcher_path_in(const QString& program_dir);

// Starts a program detached in a new process group with no arguments; false with the error's text.
bool start_detached(const QString& program, const QString& work_dir, const QProcessEnvironment& env,
                    QString* error);

// The program to start again for a restart: the own executable with no arguments.
QString restart_program();

// Starts the program again (with DORZAN_RESTART=1) and quits; on failure the client stays.
void restart(App& app);
// Saves the theme for the next start; an unknown key changes nothing.
void theme_set(App& app, const QString& key);
// The theme the next start takes (the one in use while none was chosen).
QString theme_next(const App& app);
// The same, writing to the given theme file; false with the error's text.
bool theme_write(const QString& path, const QString& key, QString* error);

}  // namespace dorzan
