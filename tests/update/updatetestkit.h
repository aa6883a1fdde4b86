#pragma once

// What the update window tests share: the services double and the settings that
// point the program at the test's update source.

#include "platform/config.h"
#include "platform/posix/services_posix.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <mutex>

// The real Linux services, except what would leave the machine or end the test:
// the browser, the script start, the program's end and the answers of boxes.
class TestServices : public launcher::PosixServices
{
public:
    using PosixServices::PosixServices;

    // The program's folder, for the cases that put the program elsewhere (empty: the real one).
    QString runDirectory() override
    {
        QMutexLocker lock(&m_mutex);
        return m_runDir.isEmpty() ? PosixServices::runDirectory() : m_runDir;
    }
    void setRunDirectory(const QString &folder)
    {
        QMutexLocker lock(&m_mutex);
        m_runDir = folder;
    }

    bool openAddress(const QString &url) override
    {
        QMutexLocker lock(&m_mutex);
        m_opened << url;
        return true;
    }
    bool runProgram(const QString &program, const QStringList &arguments) override
    {
        QMutexLocker lock(&m_mutex);
        m_runs << QStringList(program) + arguments;
        return true;
    }
    // Records the end; with holdEnd() the caller stays inside until releaseEnd(),
    // as it would while the GUI thread carries the end out.
    void endProgram(int code) override
    {
        {
            QMutexLocker lock(&m_mutex);
            m_ended << code;
        }
        std::unique_lock lock(m_endMutex);
        m_endReleased.wait_for(lock, std::chrono::seconds(60), [this] { return !m_holdEnd; });
    }
    int messageBox(const QString &text, launcher::MessageButtons buttons, const QString &caption,
                   QWidget *) override
    {
        QMutexLocker lock(&m_mutex);
        m_boxes << caption + u'|' + text + u'|' + QString::number(int(buttons));
        return m_answer;
    }

    void holdEnd()
    {
        std::lock_guard lock(m_endMutex);
        m_holdEnd = true;
    }
    void releaseEnd()
    {
        {
            std::lock_guard lock(m_endMutex);
            m_holdEnd = false;
        }
        m_endReleased.notify_all();
    }
    void setAnswer(int answer)
    {
        QMutexLocker lock(&m_mutex);
        m_answer = answer;
    }
    QStringList opened()
    {
        QMutexLocker lock(&m_mutex);
        return m_opened;
    }
    QList<QStringList> runs()
    {
        QMutexLocker lock(&m_mutex);
        return m_runs;
    }
    QList<int> ended()
    {
        QMutexLocker lock(&m_mutex);
        return m_ended;
    }
    QStringList boxes()
    {
        QMutexLocker lock(&m_mutex);
        return m_boxes;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_opened.clear();
        m_runs.clear();
        m_ended.clear();
        m_boxes.clear();
    }

private:
    QMutex m_mutex;
    QString m_runDir;
    QStringList m_opened;
    QList<QStringList> m_runs;
    QList<int> m_ended;
    QStringList m_boxes;
    int m_answer = launcher::AnswerNo;
    std::mutex m_endMutex;
    std::condition_variable m_endReleased;
    bool m_holdEnd = false;
};

inline launcher::Config updateConfig(const QString &manifestUrl, const QString &publicKey)
{
    QStringList errors;
    const QByteArray text = "[update]\nmanifest_url = \"" + manifestUrl.toUtf8() + "\"\npublic_key = \"" +
                            publicKey.toUtf8() +
                            "\"\n[http]\nca_file = \"" LAUNCHER_TEST_FIXTURES "/tls/ca.pem\"\n";
    launcher::Config config = launcher::Config::fromText(text, QStringLiteral("test"), &errors);
    if (!errors.isEmpty())
        qFatal("bad test settings: %s", qPrintable(errors.join(u'\n')));
    return config;
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}
