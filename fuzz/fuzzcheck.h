#pragma once

// What the fuzz targets share: a check that stops the run with the input's finding, and
// the log kept quiet (the parsers log every bad input they refuse).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, ...)                                                                           \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);               \
            std::fprintf(stderr, __VA_ARGS__);                                                               \
            std::fprintf(stderr, "\n");                                                                      \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

namespace fuzz {

inline void quietLog()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}

// The input cut at its first `count - 1` line feeds into `count` fields (the last keeps
// the rest; missing fields are empty).
inline QList<QByteArray> fields(const uint8_t *data, size_t size, int count)
{
    const QByteArray all(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<QByteArray> out;
    qsizetype from = 0;
    for (int i = 0; i + 1 < count; ++i) {
        const qsizetype lf = from <= all.size() ? all.indexOf('\n', from) : -1;
        if (lf < 0) {
            out.append(all.mid(from));
            from = all.size() + 1;
        } else {
            out.append(all.mid(from, lf - from));
            from = lf + 1;
        }
    }
    out.append(from <= all.size() ? all.mid(from) : QByteArray());
    return out;
}

inline QByteArray printable(const QString &text)
{
    return text.toUtf8().toPercentEncoding(" !\"#$&'()*+,/:;<=>?@[\\]^`{|}~");
}

} // namespace fuzz
