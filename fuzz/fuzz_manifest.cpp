// Update manifests and their signatures: nothing passes that the key did not sign, and
// a signed manifest is either refused as malformed or gives a usable update.
//
// Input: a first byte, then
//   odd:  the manifest, signed here with the target's own key;
//   even: key text LF signature text LF manifest (a signature the fuzzer cannot forge).

#include "core/netmodule.h"
#include "core/signeddata.h"
#include "fuzzcheck.h"
#include "update/manifest.h"

#include <sodium.h>

using namespace launcher;

namespace launcher {

// The signature check of the network module, without loading the module (nothing else
// of it is needed here).
class SignatureModule : public NetModule
{
public:
    HttpTransport *createHttpTransport() override { return nullptr; }
    AddressProbe probeAddress(const QByteArray &, const HttpClient::Options &) override { return {}; }
    dl::Manager *createDownloadManager() override { return nullptr; }
    bool verifySignature(const QByteArray &message, const QByteArray &signature,
                         const QByteArray &publicKey) override
    {
        // The sizes are compared first because crypto_sign_verify_detached gets bare pointers and
        // reads a fixed number of bytes through them. With && a short key or signature gives false
        // before the call; without the size tests it would read past the end of the array.
        return publicKey.size() == crypto_sign_PUBLICKEYBYTES && signature.size() == crypto_sign_BYTES &&
               crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                           reinterpret_cast<const unsigned char *>(message.constData()),
                                           static_cast<unsigned long long>(message.size()),
                                           reinterpret_cast<const unsigned char *>(publicKey.constData())) ==
                   0;
    }
    HttpAnswer conditionalGet(const QByteArray &, const HttpClient::Options &, const QByteArray &,
                              const QByteArray &) override
    {
        return {};
    }
    bool waitForStoppedDownloads(int) override { return true; }
};

// The static object is built on the first call and lives until the process ends, so the pointer
// stays valid between inputs and callers must not delete it.
NetModule *netModule()
{
    static SignatureModule module;
    return &module;
}

} // namespace launcher

namespace {

// The three keys are filled once by LLVMFuzzerInitialize and only read afterwards, so the result
// for an input does not depend on the inputs run before it.
QByteArray publicKey;
QByteArray secretKey;
QByteArray otherPublicKey;

// Derives the pair from a seed of one repeated byte, so the same seedByte gives the same keys in
// every run and a failing input can be replayed.
void makeKey(unsigned char seedByte, QByteArray *pk, QByteArray *sk)
{
    unsigned char seed[crypto_sign_SEEDBYTES];
    for (unsigned char &b : seed)
        b = seedByte;
    // Both arrays need their full size before the call, since libsodium writes fixed lengths
    // through the pointers.
    pk->resize(crypto_sign_PUBLICKEYBYTES);
    sk->resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_seed_keypair(reinterpret_cast<unsigned char *>(pk->data()),
                             reinterpret_cast<unsigned char *>(sk->data()), seed);
}

// Returns the signature as base64 text because checkManifest takes it in that form: 64 raw bytes
// become 88 characters. The secret key must have been made before.
QByteArray sign(const QByteArray &message)
{
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(message.constData()),
                         static_cast<unsigned long long>(message.size()),
                         reinterpret_cast<const unsigned char *>(secretKey.constData()));
    return signature.toBase64();
}

// Holds for accepted manifests only: both branches of the test call it after the check gave
// ManifestError::None.
void checkUsable(const ManifestCheck &check, const QByteArray &manifest)
{
    const UpdateManifest &m = check.manifest;
    const QString scheme = m.url.trimmed().toLower();
    FUZZ_CHECK(scheme.startsWith(u"http://") || scheme.startsWith(u"https://") ||
                   scheme.startsWith(u"ftp://"),
               "address of no known kind: %s", manifest.constData());
    // Zero and negative sizes fail. The upper bound, 2^53 = 9007199254740992, is the limit up to
    // which a double holds every whole number exactly.
    FUZZ_CHECK(m.size >= 1 && m.size <= (qint64(1) << 53), "size %lld: %s", qlonglong(m.size),
               manifest.constData());
    // The digest is expected as 32 raw bytes, not as its 64 hexadecimal digits.
    FUZZ_CHECK(m.sha256.size() == 32, "digest of %lld bytes: %s", qlonglong(m.sha256.size()),
               manifest.constData());
    FUZZ_CHECK(!manifestErrorText(ManifestError::Malformed).isEmpty() &&
                   manifestErrorText(check.error).isEmpty(),
               "texts");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::quietLog();
    // sodium_init gives 0 the first time, 1 when the library is already set up and -1 on failure,
    // so only a negative result stops the run. It has to come before the keys are made.
    if (sodium_init() < 0)
        return 1;
    QByteArray unused;
    makeKey(7, &publicKey, &secretKey);
    // A different seed byte gives an unrelated key. Its secret half is dropped, as nothing is
    // signed with it.
    makeKey(8, &otherPublicKey, &unused);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte selects the branch, so an empty input has nothing to test and must not reach
    // data[0].
    if (size == 0)
        return 0;
    // Only the lowest bit counts: the character '1' (0x31) selects signing here, '0' (0x30) the
    // supplied signature.
    const bool signedHere = data[0] & 1;
    if (signedHere) {
        const QByteArray manifest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
        const QByteArray signature = sign(manifest);
        const ManifestCheck check = checkManifest(manifest, signature, publicKey);
        // The signature is genuine, so BadSignature or NoKey would be a wrong refusal. Only the
        // contents may still be at fault.
        FUZZ_CHECK(check.error == ManifestError::None || check.error == ManifestError::Malformed,
                   "signed manifest refused (%d): %s", int(check.error), manifest.constData());
        if (check.error == ManifestError::None)
            checkUsable(check, manifest);
        // White space around the signature text is allowed.
        const ManifestCheck padded = checkManifest(manifest, " \r\n" + signature + "\n\t", publicKey);
        // Compared with the first result instead of with None, because a malformed manifest has to
        // stay Malformed when its signature is padded.
        FUZZ_CHECK(padded.error == check.error, "white space around the signature changed the result");
        // Another key, one byte more or less: refused.
        FUZZ_CHECK(checkManifest(manifest, signature, otherPublicKey).error == ManifestError::BadSignature,
                   "passed with another key");
        FUZZ_CHECK(checkManifest(manifest + ' ', signature, publicKey).error == ManifestError::BadSignature,
                   "passed with a byte added");
        // An empty manifest has no byte to take away, and chopped(1) requires at least one.
        if (!manifest.isEmpty())
            FUZZ_CHECK(checkManifest(manifest.chopped(1), signature, publicKey).error ==
                           ManifestError::BadSignature,
                       "passed with a byte taken away");
        return 0;
    }

    // fields() returns exactly three entries even when line feeds are missing, so p[0] to p[2] can
    // be read. The manifest comes last and may therefore contain line feeds itself.
    const QList<QByteArray> p = fuzz::fields(data + 1, size - 1, 3);
    // Latin-1 turns each byte into one character, so bytes that are not valid UTF-8 reach the
    // decoder as distinct characters.
    const QByteArray key = decodeEd25519PublicKey(QString::fromLatin1(p[0]));
    FUZZ_CHECK(key.isEmpty() || key.size() == Ed25519PublicKeyBytes, "key of %lld bytes",
               qlonglong(key.size()));
    const ManifestCheck check = checkManifest(p[2], p[1], key);
    // An empty key means that the key text was refused. The check must then report NoKey, whatever
    // the signature and manifest hold.
    if (key.isEmpty()) {
        FUZZ_CHECK(check.error == ManifestError::NoKey, "no key, yet %d", int(check.error));
        return 0;
    }
    // Malformed is included because the contents may be judged only once the signature holds. That
    // verdict for an unsigned manifest would show that its text had been parsed first.
    if (check.error == ManifestError::None || check.error == ManifestError::Malformed) {
        // Only a real signature gets this far.
        const QByteArray signature = strictBase64(p[1].trimmed());
        FUZZ_CHECK(signature.size() == Ed25519SignatureBytes &&
                       netModule()->verifySignature(p[2], signature, key),
                   "accepted without a valid signature: %s", p[1].constData());
    }
    if (check.error == ManifestError::None)
        checkUsable(check, p[2]);
    return 0;
}
