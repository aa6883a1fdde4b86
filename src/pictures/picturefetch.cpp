#include "pictures/picturefetch.h"

#include "core/config.h"
#include "core/services.h"
#include "core/settings.h"
#include "toolkit/widgets.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace launcher {

QString apiAddress(const Config &config, ApiHost host, const QString &pathAndQuery)
{
    const QString name = (host == ApiHost::A ? settings::apiHostA : settings::apiHostB).in(config);
    if (name.trimmed().isEmpty())
        return QString();
    return u"https://"_s + name + pathAndQuery;
}

QString fillPattern(const QString &pattern, const std::function<QString(int)> &value)
{
    QString out;
    out.reserve(pattern.size() + 32);
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'{' && i + 2 < pattern.size() && pattern[i + 1] >= u'1' &&
            pattern[i + 1] <= u'9' && pattern[i + 2] == u'}') {
            out += value(pattern[i + 1].unicode() - u'0');
            i += 2;
            continue;
        }
        out += pattern[i];
    }
    return out;
}

QString missingServiceHint()
{
    return u"图片服务未配置"_s;
}

QString missingVideoServiceHint()
{
    return u"视频服务未配置"_s;
}

void loadPicture(Services &services, PicBox *box, const QString &address)
{
    if (!box)
        return;
    if (address.isEmpty()) {
        // Without a host there is nothing to ask; an empty box alone would look
        // like a service that answered nothing.
        box->setHint(missingServiceHint());
        box->setPicture(QByteArray());
        box->setDisplayMode(1);
        return;
    }
    QPointer<PicBox> guard(box);
    const QByteArray bytes = services.httpRead(address);
    // The user may have closed the window through its frame while waiting.
    if (!guard)
        return;
    guard->setPicture(bytes);
    guard->setDisplayMode(1);
}

} // namespace launcher
