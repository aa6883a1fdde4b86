#pragma once

#include "core/config.h"

#include <QString>
#include <QStringList>
#include <QStringView>

class QWidget;

namespace launcher {

// What is wrong with the user's settings file: errors, for which the whole file
// was left unused; unknown keys and numbers out of range, which leave the rest of
// the file in force (an out-of-range number is brought into its range).
struct ConfigProblems
{
    QStringList errors;
    QStringList warnings;
    QStringList outOfRange;
    bool isEmpty() const { return errors.isEmpty() && warnings.isEmpty() && outOfRange.isEmpty(); }
};

inline constexpr char16_t ConfigProblemsTitle[] = u"配置文件有误";

// Config::load, which also names the keys of the user file that the program does
// not read as warnings.
Config loadUserConfig(const QString &userFile, ConfigProblems *problems);

// Whether the program reads a key (dotted, as in Config) that the built-in defaults
// do not list: a catalogue entry's address, kind, SHA-256, size or version, keyed
// by the entry.
bool isUnlistedSetting(QStringView key);

// One line per problem on standard error.
void printConfigProblems(const ConfigProblems &problems);

// The text of the warning box: what the program did about the problems, then the
// messages, each naming the file, the line and the key.
QString configProblemsText(const ConfigProblems &problems);

// Once mainWindow has first been painted, opens a warning box over it (its child,
// not modal, object name "configProblems") with configProblemsText; nothing when
// there are no problems. Start-up never waits for the box.
void showConfigProblemsWhenShown(QWidget *mainWindow, const ConfigProblems &problems);

} // namespace launcher
