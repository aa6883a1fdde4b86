// Refresh of a picture viewer over TLS against a local HTTPS picture service:
// the viewer's second and later fetches ride on the connection its first fetch
// opened; a cold curl has to connect and shake hands every time.
//
// Prints the median of the viewer's refreshes (click to picture shown), the
// median of cold curl fetches of the same address, and their ratio.

#include "core/config.h"
#include "frame/app.h"
#include "pictures/viewers.h"
#include "platform/qtservices.h"
#include "toolkit/form.h"
#include "toolkit/widgets.h"

#include "../../tests/pictures/pictureserver.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace launcher;
using namespace Qt::StringLiterals;

namespace {

// Takes its samples by value, so sorting leaves the caller's vector in its order of measurement.
// An odd count gives the middle element and an even count the mean of the middle two: 4, 1, 10, 2
// sorts to 1, 2, 4, 10 and gives 3. An empty vector gives 0 instead of an out-of-range index.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0.0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

// Encodes a colour gradient as JPEG in memory. Red grows with x and green with y, and the integer
// division keeps both below 255: at side 200 the last column gets 199 * 255 / 200 = 253.
QByteArray samplePicture(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, qRgb(x * 255 / side, y * 255 / side, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("LAUNCHER_NO_WEB", "1");
    // Has to be set before the QApplication is built, because Qt picks its platform plugin there.
    // A platform already named in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList args = application.arguments();
    const int refreshes = args.size() > 1 ? args[1].toInt() : 50;
    const int curls = args.size() > 2 ? args[2].toInt() : 20;
    const int side = args.size() > 3 ? args[3].toInt() : 200;

    const QString certDir = QStringLiteral(LAUNCHER_BENCH_CERTS);
    PictureServer server(certDir);
    if (!server.isListening()) {
        std::fprintf(stderr, "local HTTPS server did not start\n");
        return 1;
    }
    const QByteArray picture = samplePicture(side);
    server.setAnswers("/api/mao.php", {picture});

    // Points the viewer at the local server and at the CA file in the same directory the server
    // was given; curl gets that CA file below, so both clients check the certificate against the
    // same root.
    const QByteArray toml = "[api]\nhost_a = \"" + server.hostA().toUtf8() + "\"\n[http]\nca_file = \"" +
                            QString(certDir + u"/ca.pem"_s).toUtf8() + "\"\n";
    QStringList errors;
    const Config config = Config::fromText(toml, u"bench"_s, &errors);
    QtServices services(config);
    App app(services, config);

    // The viewer's own opening fetch is the connection's first; refreshes follow.
    Form *form = new ViewerWindow(app, 0, nullptr);
    form->load(false);
    auto *box = form->get(viewerIds::picture);
    auto *refresh = form->get(viewerIds::refresh);
    std::vector<double> warm;
    QElapsedTimer clock;
    for (int i = 0; i < refreshes; ++i) {
        clock.start();
        refresh->click();
        // The time is taken as soon as click() returns, so comparing the pictures is not part of
        // the sample.
        warm.push_back(clock.nsecsElapsed() / 1e6);
        if (box->picture() != picture) {
            std::fprintf(stderr, "refresh %d did not show the served picture\n", i);
            return 1;
        }
    }
    // Taken before curl runs, since the connections curl opens would add their own requests and
    // ports to the log.
    const QList<LoggedRequest> log = server.requests();
    // A client connection keeps its source port for its lifetime, so the distinct ports stand for
    // the connections used: 51 requests from one port count as one.
    QSet<int> ports;
    for (const LoggedRequest &r : log)
        ports.insert(r.remotePort);
    form->destroyWindow();

    const QString url = u"https://"_s + server.hostA() + u"/api/mao.php"_s;
    std::vector<double> coldTotal;
    std::vector<double> coldProcess;
    for (int i = 0; i < curls; ++i) {
        QProcess curl;
        clock.start();
        // The body goes to /dev/null and -s silences the progress output, which leaves the time
        // written by -w as the only text on standard output.
        curl.start(u"curl"_s, {u"-s"_s, u"-o"_s, u"/dev/null"_s, u"--cacert"_s, certDir + u"/ca.pem"_s,
                               u"-w"_s, u"%{time_total}"_s, url});
        // A curl that cannot start, runs past 30 seconds or exits with an error ends the
        // benchmark, so no failed fetch enters the medians.
        if (!curl.waitForFinished(30000) || curl.exitCode() != 0) {
            std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
            return 1;
        }
        // Read before the output is parsed. This span also covers starting and ending the process,
        // which curl's own figure leaves out; that one comes in seconds and is scaled to
        // milliseconds.
        coldProcess.push_back(clock.nsecsElapsed() / 1e6);
        coldTotal.push_back(curl.readAllStandardOutput().trimmed().toDouble() * 1000.0);
    }

    const double warmMedian = median(warm);
    const double curlMedian = median(coldTotal);
    const double curlProcessMedian = median(coldProcess);
    std::printf("picture: %lld bytes (JPEG %dx%d)\n", qint64(picture.size()), side, side);
    std::printf("viewer fetches: %lld over %lld connection(s)\n", qint64(log.size()), qint64(ports.size()));
    std::printf("viewer refresh, median of %d (click to picture shown): %.3f ms\n", refreshes, warmMedian);
    std::printf("cold curl, median of %d, curl's time_total:            %.3f ms\n", curls, curlMedian);
    std::printf("cold curl, median of %d, whole process:                %.3f ms\n", curls, curlProcessMedian);
    std::printf("ratio refresh / cold curl (time_total): %.3f (target <= 0.5)\n", warmMedian / curlMedian);
    std::printf("ratio refresh / cold curl (process):    %.3f\n", warmMedian / curlProcessMedian);
    // Success needs both a ratio of at most 0.5 and a single port: 4 ms against 10 ms gives 0.4
    // and passes, but not if the fetches came over two connections. Status 2 marks a missed
    // target, 1 a run that broke off.
    return warmMedian / curlMedian <= 0.5 && ports.size() == 1 ? 0 : 2;
}
