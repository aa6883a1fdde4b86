#pragma once

#include "platform/form.h"

#include <QString>

class QWidget;

namespace launcher {

class App;

// The meme service's addresses after the host; {1} stands for the text of 编辑框1.
QString memeOpeningPath(const QString &defaultQq);
QString memeStylePattern(int style); // 0: ①, 1: ②

FormDesign memeFormDesign();

// The meme window with its handlers, not yet loaded. Opening asks for the meme of
// the configured default number, whatever the (empty) edit box says.
Form *createMemeWindow(App &app, QWidget *owner);

} // namespace launcher
