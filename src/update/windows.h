#pragma once

// The update, feedback and about windows. Each create function builds the window
// and connects its handlers without loading it.

#include "platform/form.h"

class QWidget;

namespace launcher {

class App;

FormDesign updateWindowDesign();
FormDesign feedbackWindowDesign();
FormDesign aboutWindowDesign(const QString &authorName, const QString &copyrightLine);

Form *createUpdateWindow(App &app, QWidget *owner);
Form *createFeedbackWindow(App &app, QWidget *owner);
Form *createAboutWindow(App &app, QWidget *owner);

// Shows text in the status line of every open update window (any thread).
void reportToUpdateWindows(const QString &text);

} // namespace launcher
