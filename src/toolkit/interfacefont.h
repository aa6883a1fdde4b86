#pragma once

namespace launcher {

// The program's texts are Chinese and name one Windows font, 微软雅黑. Maps that name to
// what this system has and makes it every control's font at the system's size, so that
// each text is drawn by that one face: in the system's default face, a Chinese text would
// need a fallback font looked up for it, a second face behind a Latin one. Call once,
// after the application object exists and before any window is built.
void useInterfaceFont();

} // namespace launcher
