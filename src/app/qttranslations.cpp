#include "app/qttranslations.h"

#include <QCoreApplication>
#include <QTranslator>

#include <cstdio>

namespace launcher {

bool installQtTranslations()
{
    // Carried in the program (see src/app/CMakeLists.txt): the Windows build ships no
    // folder of Qt translations, and the program's texts are Chinese whatever the
    // system's language is.
    static const QString file = QStringLiteral(":/translations/qtbase_zh_CN.qm");
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(file) || !QCoreApplication::installTranslator(translator)) {
        std::fprintf(stderr, "launcher: Qt's own texts stay in English (%s not loaded)\n", qPrintable(file));
        delete translator;
        return false;
    }
    return true;
}

} // namespace launcher
