#pragma once

// The control kinds every window is built from, one header per kind (or per group of
// kinds that differ from Qt's own only in their defaults). Each keeps the properties
// the handlers read and write; everything else is plain Qt.

#include "toolkit/widgets/buttons.h"
#include "toolkit/widgets/caption.h"
#include "toolkit/widgets/containers.h"
#include "toolkit/widgets/editbox.h"
#include "toolkit/widgets/htmlviewer.h"
#include "toolkit/widgets/hyperlinker.h"
#include "toolkit/widgets/kitinputs.h"
#include "toolkit/widgets/labels.h"
#include "toolkit/widgets/picbox.h"
#include "toolkit/widgets/processbar.h"
#include "toolkit/widgets/slidebuttonex.h"
#include "toolkit/widgets/timer.h"
#include "toolkit/widgets/windowex.h"

// Files that include this header have long had these from it.
#include <QUrl>

#include <memory>
