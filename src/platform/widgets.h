#pragma once

// The control kinds every window is built from, one header per kind (or per group of
// kinds that differ from Qt's own only in their defaults). Each keeps the properties
// the handlers read and write; everything else is plain Qt.

#include "platform/widgets/buttons.h"
#include "platform/widgets/containers.h"
#include "platform/widgets/editbox.h"
#include "platform/widgets/htmlviewer.h"
#include "platform/widgets/hyperlinker.h"
#include "platform/widgets/kitinputs.h"
#include "platform/widgets/labels.h"
#include "platform/widgets/picbox.h"
#include "platform/widgets/processbar.h"
#include "platform/widgets/slidebuttonex.h"
#include "platform/widgets/timer.h"
#include "platform/widgets/windowex.h"

// Files that include this header have long had these from it.
#include <QUrl>

#include <memory>
