#include "ui/ssl.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>

#include "ui/platform_services.h"

namespace dorzan {

namespace {
const char ISRG_PEM[] =
#include "isrg_roots.inc"
    ;
}  // namespace

QList<QSslCertificate> isrg_roots() {
    return QSslCertificate::fromData(QByteArray(ISRG_PEM), QSsl::Pem);
}

QSslConfiguration make_ssl() {
    // Reading the system store costs tens of milliseconds: once per process.
    static const QSslConfiguration made = [] {
        if (!QSslSocket::supportsSsl()) return QSslConfiguration::defaultConfiguration();
        QSslConfiguration cfg = QSslConfiguration::defaultConfiguration();
        cfg.setPeerVerifyMode(QSslSocket::VerifyPeer);
        // The system roots first; the carried roots and a bundle shipped with the program only add to them.
        QList<QSslCertificate> cas = QSslConfiguration::systemCaCertificates();
        cas += isrg_roots();
        const QString bundle = res_path("cacert.pem");
        if (!bundle.isEmpty()) cas += QSslCertificate::fromPath(bundle, QSsl::Pem);
        cfg.setCaCertificates(cas);
        QSslConfiguration::setDefaultConfiguration(cfg);
        return cfg;
    }();
    return made;
}

QSslConfiguration ssl_or_own(const std::optional<QSslConfiguration>& given) {
    return given ? *given : make_ssl();
}

}  // namespace dorzan
