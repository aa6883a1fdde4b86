/*
 * Registers substitute families for one font name, then sets that name on a copy of the
 * application font, whose other properties carry over.
 */
#include "toolkit/interfacefont.h"

#include <QApplication>
#include <QFont>

namespace launcher {

void useInterfaceFont()
{
    QFont::insertSubstitutions(QStringLiteral("微软雅黑"),
                               {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")});
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("微软雅黑")});
    QApplication::setFont(font);
}

} // namespace launcher
