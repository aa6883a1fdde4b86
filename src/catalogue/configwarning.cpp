/*
 * Reads the user's settings, collects what is wrong with them and reports it on standard error or
 * in a warning box. loadUserConfig fills a ConfigProblems, which printConfigProblems and
 * showConfigProblemsWhenShown then take. The box waits for the main window's first paint, so the
 * latter must be called before that paint and needs a running event loop.
 */
#include "catalogue/configwarning.h"

#include "catalogue/catalogue.h"
#include "core/settings.h"

#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace launcher {

namespace {

// Opens the box on the main window's first paint, after that paint is done.
class FirstPaintWatcher : public QObject
{
public:
    FirstPaintWatcher(QWidget *window, QString text)
        : QObject(window), m_window(window), m_text(std::move(text))
    {
        // The window is also the parent, so the watcher lives no longer than the window it
        // filters.
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // More paints can arrive before the queued call deletes the watcher; m_seen keeps them
        // from opening a second box.
        if (watched == m_window && event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // A zero timer fires only once control is back in the event loop, when this paint has
            // ended. With the watcher as context, the call is dropped if the window is destroyed
            // first.
            QTimer::singleShot(0, this, [this] {
                openBox(m_window, m_text);
                deleteLater();
            });
        }
        // False lets the window handle the event, the paint included.
        return false;
    }

private:
    static void openBox(QWidget *window, const QString &text)
    {
        auto *box = new QMessageBox(QMessageBox::Warning, QString::fromUtf16(ConfigProblemsTitle), text,
                                    QMessageBox::Ok, window);
        box->setObjectName(QStringLiteral("configProblems"));
        box->setTextFormat(Qt::PlainText);
        // QMessageBox makes itself application modal; this one must block nothing.
        box->setWindowModality(Qt::NonModal);
        // show() returns at once and no caller keeps the pointer, so the box deletes itself when
        // closed.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    }

    QWidget *m_window;
    QString m_text;
    bool m_seen = false;
};

} // namespace

bool isUnlistedSetting(QStringView key)
{
    // Every key of the catalogue tables is the key of an entry; the defaults list
    // the addresses and kinds, but no checksum, size, version, page or install key.
    for (const QStringView table :
         {QStringView(u"catalogue."), QStringView(u"catalogue.sha256."), QStringView(u"catalogue.kind."),
          QStringView(u"catalogue.size."), QStringView(u"catalogue.version."),
          QStringView(u"catalogue.page."), QStringView(u"catalogue.installer_type."),
          QStringView(u"catalogue.silent."), QStringView(u"catalogue.scope."),
          QStringView(u"catalogue.architecture."), QStringView(u"catalogue.product_code."),
          QStringView(u"catalogue.display_name.")}) {
        // "catalogue." is a prefix of the other tables too: "catalogue.sha256.x" first gives the
        // entry key "sha256.x", which fits no entry unless one is so named, and the next table
        // then gives "x". Hence a miss goes on to the next table.
        if (!key.startsWith(table))
            continue;
        const QStringView entryKey = key.mid(table.size());
        for (const CatalogueEntry &entry : catalogueEntries()) {
            // Entries without a configKey hold a null pointer here.
            if (entry.configKey && entryKey == QStringView(entry.configKey))
                return true;
        }
    }
    return false;
}

Config loadUserConfig(const QString &userFile, ConfigProblems *problems)
{
    QStringList errors;
    Config config = Config::load(userFile, &errors);
    if (problems) {
        problems->errors = errors;
        problems->warnings = config.unknownKeys(isUnlistedSetting);
        const QString path = userFile.isEmpty() ? Config::defaultUserFile() : userFile;
        for (const QString &message : settings::outOfRange(config))
            problems->outOfRange.append(path + u": " + message);
    }
    return config;
}

void printConfigProblems(const ConfigProblems &problems)
{
    for (const QString &error : problems.errors)
        std::fprintf(stderr, "%s\n", qPrintable(error));
    for (const QString &warning : problems.warnings + problems.outOfRange)
        std::fprintf(stderr, "warning: %s\n", qPrintable(warning));
}

QString configProblemsText(const ConfigProblems &problems)
{
    QStringList parts;
    if (!problems.errors.isEmpty())
        parts << QStringLiteral("设置文件有错误，没有采用，程序使用默认设置：\n") +
                     problems.errors.join(u'\n');
    if (!problems.warnings.isEmpty())
        parts << QStringLiteral("设置文件中有程序不认识的键（已忽略，其余设置照常生效）：\n") +
                     problems.warnings.join(u'\n');
    if (!problems.outOfRange.isEmpty())
        parts << QStringLiteral("设置文件中有超出范围的数值（已按范围内最近的值处理）：\n") +
                     problems.outOfRange.join(u'\n');
    return parts.join(QStringLiteral("\n\n"));
}

void showConfigProblemsWhenShown(QWidget *mainWindow, const ConfigProblems &problems)
{
    if (!mainWindow || problems.isEmpty())
        return;
    // The text is built now, so the problems need not outlive this call.
    new FirstPaintWatcher(mainWindow, configProblemsText(problems));
}

} // namespace launcher
