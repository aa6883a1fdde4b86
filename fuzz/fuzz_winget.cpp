// Manifests of the package manager's community repository: any text gives either a
// manifest or a reason, never a crash or undefined behaviour in the YAML reader or in
// ours. A manifest read is taken as the importer takes it: its installers, the one
// chosen and its silent switches, and its version against itself and the chosen
// installer's fields against the rules of a record.

#include "fuzzcheck.h"
#include "winget/winget.h"

#include <QRegularExpression>

using namespace launcher::winget;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    Manifest manifest;
    QString error;
    if (!readManifest(text, &manifest, &error)) {
        FUZZ_CHECK(!error.isEmpty(), "a refusal without a reason");
        return 0;
    }
    FUZZ_CHECK(!manifest.type.isEmpty() && !manifest.packageId.isEmpty() &&
                   !manifest.packageVersion.isEmpty(),
               "a manifest without its identity");
    FUZZ_CHECK(compareVersions(manifest.packageVersion, manifest.packageVersion) == 0,
               "a version unequal to itself: %s", fuzz::printable(manifest.packageVersion).constData());
    QString why;
    const Installer *chosen = chooseInstaller(manifest.installers, &why);
    if (!chosen) {
        FUZZ_CHECK(!why.isEmpty(), "no installer and no reason");
        return 0;
    }
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    FUZZ_CHECK(hex.match(chosen->sha256).hasMatch(), "an installer without its SHA-256 chosen");
    FUZZ_CHECK(chosen->architecture == u"x64" || chosen->architecture == u"x86" ||
                   chosen->architecture == u"neutral",
               "an installer for %s chosen", fuzz::printable(chosen->architecture).constData());
    FUZZ_CHECK(chosen->url.startsWith(u"https://", Qt::CaseInsensitive) ||
                   chosen->url.startsWith(u"http://", Qt::CaseInsensitive),
               "an address of another scheme chosen");
    (void)silentSwitches(*chosen);
    FUZZ_CHECK(!recordInstallerType(*chosen).isEmpty(), "an installer type the launcher does not run chosen");
    for (const Installer &other : manifest.installers)
        (void)compareVersions(other.locale, other.scope);
    return 0;
}
