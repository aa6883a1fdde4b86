#pragma once

#include <QString>

namespace launcher {

// The package manager's version ordering, shared by the importer of its manifests and
// by the installed programs' versions: a leading "v" is dropped, the text is split at
// dots, and parts compare one by one, each by its leading number as a number, then by
// the text after it (a part without text after its number is the newer: 1.0 over
// 1.0-beta; texts compare without regard to case). Missing parts count as 0, so 1.0
// equals 1.0.0. Negative when a is older than b, 0 when equal, positive when newer.
int compareVersionTexts(const QString &a, const QString &b);

} // namespace launcher
