#include "pictures/desktopsave.h"

#include "core/services.h"
#include "toolkit/widgets.h"

using namespace Qt::StringLiterals;

namespace launcher {

void saveToDesktop(Services &services, const PicBox &box)
{
    services.seedRandom();
    const QString desktop = services.desktopFolder();
    const int number = services.randomNumber(1, 1000);
    const QString path = desktop + QString::number(number) + u"设计师图片.jpg"_s;
    // A failed write has no visible effect; there is nobody to tell.
    services.writeFile(path, box.picture());
}

} // namespace launcher
