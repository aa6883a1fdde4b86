/*
 * Appends an entry to in-memory lists for each intercepted call, then either returns a preset
 * result or passes the call on to QtServices. One mutex guards the lists and the preset answers,
 * and it is released before any QtServices call, so a slow real operation does not block other
 * threads that record or read. A second mutex with a condition variable guards only the hold on
 * ending, so the lists stay readable while a caller waits there. Readers return copies, which
 * later calls do not change.
 */
#include "recordingservices.h"

#include <chrono>

namespace launcher::test {

// Takes m_mutex itself, and a QMutex is not recursive by default: calling this with the lock
// already held would deadlock.
void RecordingServices::record(const QString &entry)
{
    QMutexLocker lock(&m_mutex);
    m_log << entry;
}

bool RecordingServices::openAddress(const QString &url)
{
    QMutexLocker lock(&m_mutex);
    m_log << QStringLiteral("open:") + url;
    m_opened << url;
    return true;
}

bool RecordingServices::runProgram(const QString &program, const QStringList &arguments)
{
    QMutexLocker lock(&m_mutex);
    m_log << QStringLiteral("run:") + program;
    // The program becomes element 0 of the run: "a.exe" with {"/s"} is stored as {"a.exe", "/s"}.
    m_runs << QStringList(program) + arguments;
    return m_runResult;
}

void RecordingServices::endProgram(int code)
{
    {
        // This scope ends before the wait, so a test can see the end in ended() while the caller
        // is still held.
        QMutexLocker lock(&m_mutex);
        m_log << QStringLiteral("end:") + QString::number(code);
        m_ended << code;
    }
    std::unique_lock lock(m_endMutex);
    // Returns at once when no hold is set. Otherwise the wait gives up after 60 seconds, so a
    // forgotten releaseEnd() cannot hang the caller for ever.
    m_endReleased.wait_for(lock, std::chrono::seconds(60), [this] { return !m_holdEnd; });
}

int RecordingServices::messageBox(const QString &text, MessageButtons buttons, const QString &caption,
                                  QWidget *)
{
    QMutexLocker lock(&m_mutex);
    m_log << QStringLiteral("box:") + text;
    m_boxes << Box{caption, text, buttons};
    return m_answer;
}

bool RecordingServices::deleteFile(const QString &path)
{
    {
        QMutexLocker lock(&m_mutex);
        // Noted before the attempt, so a deletion that fails is listed too; log() gets no entry
        // for it.
        m_deleted << path;
    }
    return QtServices::deleteFile(path);
}

void RecordingServices::playSound(const QByteArray &wav)
{
    {
        QMutexLocker lock(&m_mutex);
        m_log << QStringLiteral("sound");
        m_sounds << wav;
    }
    QtServices::playSound(wav);
}

bool RecordingServices::writeIni(const QString &path, const QString &section, const QString &key,
                                 const QString &value)
{
    // Only the value reaches the log, not the path, section or key, and it is there even if the
    // write then fails.
    record(QStringLiteral("save:") + value);
    return QtServices::writeIni(path, section, key, value);
}

bool RecordingServices::setFileAttributes(const QString &path, int flags)
{
    record(QStringLiteral("attributes:") + QString::number(flags));
    return QtServices::setFileAttributes(path, flags);
}

void RecordingServices::setClipboardText(const QString &text)
{
    record(QStringLiteral("clipboard:") + text);
    QtServices::setClipboardText(text);
}

QString RecordingServices::runDirectory()
{
    QMutexLocker lock(&m_mutex);
    if (!m_runDirectory) {
        // Unlocked early because the locker would otherwise hold the mutex until the real lookup
        // returned.
        lock.unlock();
        return QtServices::runDirectory();
    }
    return *m_runDirectory;
}

QString RecordingServices::desktopFolder()
{
    QMutexLocker lock(&m_mutex);
    if (!m_desktopFolder) {
        lock.unlock();
        return QtServices::desktopFolder();
    }
    return *m_desktopFolder;
}

QString RecordingServices::programFileName()
{
    QMutexLocker lock(&m_mutex);
    if (!m_programFileName) {
        lock.unlock();
        return QtServices::programFileName();
    }
    return *m_programFileName;
}

void RecordingServices::setRunDirectory(const QString &folder)
{
    QMutexLocker lock(&m_mutex);
    m_runDirectory = folder;
}

void RecordingServices::setDesktopFolder(const QString &folder)
{
    QMutexLocker lock(&m_mutex);
    m_desktopFolder = folder;
}

void RecordingServices::setProgramFileName(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    m_programFileName = name;
}

void RecordingServices::setAnswer(int answer)
{
    QMutexLocker lock(&m_mutex);
    m_answer = answer;
}

void RecordingServices::setRunProgramResult(bool started)
{
    QMutexLocker lock(&m_mutex);
    m_runResult = started;
}

void RecordingServices::holdEnd()
{
    // A hold affects only calls that reach the wait after it, so set it before the code under test
    // ends the program.
    std::lock_guard lock(m_endMutex);
    m_holdEnd = true;
}

void RecordingServices::releaseEnd()
{
    {
        std::lock_guard lock(m_endMutex);
        // Changed under the mutex the waiter checks it with; otherwise the wake-up could fall
        // between its check and its sleep and be lost.
        m_holdEnd = false;
    }
    m_endReleased.notify_all();
}

void RecordingServices::note(const QString &entry)
{
    record(entry);
}

QStringList RecordingServices::log() const
{
    QMutexLocker lock(&m_mutex);
    return m_log;
}

QStringList RecordingServices::opened() const
{
    QMutexLocker lock(&m_mutex);
    return m_opened;
}

QList<QStringList> RecordingServices::runs() const
{
    QMutexLocker lock(&m_mutex);
    return m_runs;
}

QStringList RecordingServices::started() const
{
    QMutexLocker lock(&m_mutex);
    QStringList programs;
    for (const QStringList &run : m_runs)
        programs << run.value(0);
    return programs;
}

QList<int> RecordingServices::ended() const
{
    QMutexLocker lock(&m_mutex);
    return m_ended;
}

QStringList RecordingServices::boxes() const
{
    QMutexLocker lock(&m_mutex);
    QStringList texts;
    for (const Box &box : m_boxes)
        texts << box.text;
    return texts;
}

QList<RecordingServices::Box> RecordingServices::boxDetails() const
{
    QMutexLocker lock(&m_mutex);
    return m_boxes;
}

QStringList RecordingServices::deleted() const
{
    QMutexLocker lock(&m_mutex);
    return m_deleted;
}

QList<QByteArray> RecordingServices::sounds() const
{
    QMutexLocker lock(&m_mutex);
    return m_sounds;
}

void RecordingServices::clear()
{
    // Empties the records only: the answer, run result, folders, program name and any hold stay as
    // set.
    QMutexLocker lock(&m_mutex);
    m_log.clear();
    m_opened.clear();
    m_runs.clear();
    m_ended.clear();
    m_boxes.clear();
    m_deleted.clear();
    m_sounds.clear();
}

} // namespace launcher::test
