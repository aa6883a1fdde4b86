#pragma once

#include <functional>

class QWidget;

namespace launcher {

// Runs work once, delayMs after window's first paint (0: on the next turn of the event loop
// after it), so that work which the first frame does not need never delays it. Nothing runs
// if the window goes first.
void runAfterFirstPaint(QWidget *window, int delayMs, std::function<void()> work);

} // namespace launcher
