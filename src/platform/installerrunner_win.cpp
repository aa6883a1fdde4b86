#include "platform/installers.h"
#include "platform/services_win.h"
#include "platform/win/winsystem.h"

#include <QDir>
#include <QPointer>
#include <QWinEventNotifier>

namespace launcher {

namespace {

// Through the shell's execute action, so that an installer whose manifest asks for
// administrator rights gets the system's prompt instead of failing to start, and a
// machine-wide install asks for them itself.
class ShellInstallerRunner : public InstallerRunner
{
public:
    void start(const QString &program, const QStringList &arguments, bool elevated, QObject *context,
               std::function<void(const InstallerExit &)> done) override
    {
        QString parameters;
        for (const QString &argument : arguments) {
            if (!parameters.isEmpty())
                parameters += u' ';
            parameters += quoteArgument(argument);
        }
        std::uint32_t error = 0;
        const std::uintptr_t process = win::startWithShell(QDir::toNativeSeparators(program).toStdString(),
                                                           parameters.toStdString(), elevated, &error);
        if (!process) {
            InstallerExit exit;
            // 1223: the user said no to the administrator prompt.
            exit.error = error == 1223 ? QStringLiteral("没有获得管理员权限")
                                       : QStringLiteral("无法启动安装程序（系统错误 %1）").arg(error);
            QMetaObject::invokeMethod(
                context, [done, exit] { done(exit); }, Qt::QueuedConnection);
            return;
        }
        auto *notifier = new QWinEventNotifier(reinterpret_cast<void *>(process), context);
        QObject::connect(notifier, &QWinEventNotifier::activated, notifier, [notifier, process, done] {
            notifier->setEnabled(false);
            notifier->deleteLater();
            InstallerExit exit;
            exit.started = true;
            exit.exitCode = win::takeExitCode(process);
            done(exit);
        });
    }
};

} // namespace

std::unique_ptr<InstallerRunner> createInstallerRunner()
{
    return std::make_unique<ShellInstallerRunner>();
}

} // namespace launcher
