#pragma once

#include "toolkit/form.h"

class QLabel;

namespace launcher {

// The picture tools' window sizes were designed as outer sizes, frame included,
// and their bottom button rows (some also a picture or button edge) reach a few
// pixels past them or start a few pixels before the left or top edge; the old
// window cut those pixels off. Here the system draws the frame around the client
// area, so the client area grows just enough to hold every shown control of the
// window, and a control that starts before the left or top edge starts at it.
// Places inside the window stay as designed.
void fitWindowToControls(FormDesign &design);

// Shows the label's lines from its top edge, in its own font made smaller where
// needed, so that all of them lie in the label's upper visibleHeight pixels (the
// part no other control covers) and within its width.
void fitLinesInto(QLabel *label, int visibleHeight);

} // namespace launcher
