#pragma once

#include "platform/qtservices.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <optional>

namespace launcher::test {

// The real services with what would leave the machine or end the test recorded
// instead: opening an address in the user's browser, starting a program, ending the
// program, and message boxes (answered with answer()). Everything else is carried out
// for real and also recorded. Safe to use from worker threads.
//
// log() holds every recorded call in order, as "open:<address>", "run:<program>",
// "end:<code>", "box:<text>", "sound", "save:<value>", "attributes:<flags>",
// "clipboard:<text>", and the test's own notes. Deleted files are in deleted().
class RecordingServices : public QtServices
{
public:
    using QtServices::QtServices;

    struct Box
    {
        QString caption;
        QString text;
        MessageButtons buttons;
    };

    // Recorded, not carried out.
    bool openAddress(const QString &url) override;
    bool runProgram(const QString &program, const QStringList &arguments) override;
    // Records the end; with holdEnd() the caller stays inside until releaseEnd(), as
    // it would while the GUI thread carries the end out.
    void endProgram(int code) override;
    int messageBox(const QString &text, MessageButtons buttons, const QString &caption,
                   QWidget *owner) override;

    // Carried out and recorded.
    bool deleteFile(const QString &path) override;
    void playSound(const QByteArray &wav) override;
    bool writeIni(const QString &path, const QString &section, const QString &key,
                  const QString &value) override;
    bool setFileAttributes(const QString &path, int flags) override;
    void setClipboardText(const QString &text) override;

    // Folders and names the real services would take from the system, once a test
    // has set them (an empty one included); the real ones until then.
    QString runDirectory() override;
    QString desktopFolder() override;
    QString programFileName() override;
    void setRunDirectory(const QString &folder);
    void setDesktopFolder(const QString &folder);
    void setProgramFileName(const QString &name);

    void setAnswer(int answer);             // of message boxes; AnswerOk at first
    void setRunProgramResult(bool started); // true at first
    void holdEnd();
    void releaseEnd();

    // A test's own events, in order with the recorded calls.
    void note(const QString &entry);

    QStringList log() const;
    QStringList opened() const;
    QList<QStringList> runs() const; // program, then its arguments
    QStringList started() const;     // the programs alone
    QList<int> ended() const;
    QStringList boxes() const; // their texts
    QList<Box> boxDetails() const;
    QStringList deleted() const;
    QList<QByteArray> sounds() const;
    void clear();

private:
    void record(const QString &entry);

    mutable QMutex m_mutex;
    QStringList m_log;
    QStringList m_opened;
    QList<QStringList> m_runs;
    QList<int> m_ended;
    QList<Box> m_boxes;
    QStringList m_deleted;
    QList<QByteArray> m_sounds;
    std::optional<QString> m_runDirectory;
    std::optional<QString> m_desktopFolder;
    std::optional<QString> m_programFileName;
    int m_answer = AnswerOk;
    bool m_runResult = true;

    std::mutex m_endMutex;
    std::condition_variable m_endReleased;
    bool m_holdEnd = false;
};

} // namespace launcher::test
