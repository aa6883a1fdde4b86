#pragma once

// What the update window tests share: the services double and the settings that
// point the program at the test's update source.

#include "core/config.h"
#include "platform/qtservices.h"
#include "recordingservices.h"

#include <QFile>
#include <QStringList>

#include <functional>

// The recording services, with the answer of boxes "No" unless a test says otherwise
// and boxes listed as "caption|text|buttons".
class TestServices : public launcher::test::RecordingServices
{
public:
    explicit TestServices(const launcher::Config &config = launcher::Config()) : RecordingServices(config)
    {
        setAnswer(launcher::AnswerNo);
    }

    // Runs first in every writeFile, on the writer's thread: a test can hold a writer there.
    std::function<void()> onWrite;
    bool writeFile(const QString &path, const QByteArray &bytes) override
    {
        if (onWrite)
            onWrite();
        return RecordingServices::writeFile(path, bytes);
    }

    QStringList boxes() const
    {
        QStringList list;
        for (const Box &box : boxDetails())
            list << box.caption + u'|' + box.text + u'|' + QString::number(int(box.buttons));
        return list;
    }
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
