// Reads a list of installed programs as large as a well-used Windows machine's (300
// uninstall entries) through the reader of a system without a registry: a registry
// store file. Prints the time of each read; the reader runs off the GUI thread, so
// this is what a catalogue waits for its marks.
//
//   bench_installed_read [entries] [runs]

#include "core/installedprograms.h"
#include "core/registrystore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace launcher;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int entries = args.size() > 1 ? args[1].toInt() : 300;
    const int runs = args.size() > 2 ? args[2].toInt() : 21;
    QTemporaryDir dir;
    if (!dir.isValid() || entries <= 0 || runs <= 0)
        return 2;
    const QString file = dir.filePath(QStringLiteral("registry.reg"));
    {
        RegistryStore store(file);
        const QString key = QString::fromUtf16(UninstallKeyPath) + u'\\';
        for (int i = 0; i < entries; ++i) {
            const QString name =
                i % 3 == 0 ? QStringLiteral("{%1-8C4A-3267-88EA-C3B7C656B903}").arg(i, 8, 10, QChar(u'0'))
                           : QStringLiteral("Program %1").arg(i);
            store.setString(key + name, QStringLiteral("DisplayName"),
                            QStringLiteral("程序 %1 (x64)").arg(i));
            store.setString(key + name, QStringLiteral("DisplayVersion"),
                            QStringLiteral("%1.2.%2").arg(i).arg(i * 7));
        }
    }
    StoredInstalledPrograms reader(file);
    std::vector<double> ms;
    std::size_t read = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        read = reader.read().size();
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("registry store: %zu entries read %d times: min %.2f ms, median %.2f ms, max %.2f ms\n", read,
                runs, ms.front(), ms[ms.size() / 2], ms.back());
    return read == std::size_t(entries) ? 0 : 1;
}
