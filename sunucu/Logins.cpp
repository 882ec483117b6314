// sunucu.ini: an ini-style file with one section, "[girisler]", and one line per login:
// the login percent-encoded (so that any name fits on a line), "=", the hash record.
#include "sunucu/Logins.h"

#include "common/Turkce.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringDecoder>

namespace sunucu {

namespace {

// About a quarter of a second on this machine: slow for a guesser, quick for a login.
constexpr int kIterations = 150000;
const QString kScheme = QStringLiteral("pbkdf2-sha256");
const QByteArray kSection = "[girisler]";

QString foldedLogin(const QString& login) { return common::turkceBuyukHarf(login); }

bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i) diff |= uint8_t(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

Logins::Logins(const QString& path) : path_(path), cacheKey_(32, '\0') {
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(cacheKey_.data()), 8);
    load();
}

QString Logins::fileStamp() const {
    const QFileInfo info(path_);
    if (!info.exists()) return QString();
    return QStringLiteral("%1/%2/%3")
        .arg(info.lastModified().toMSecsSinceEpoch())
        .arg(info.size())
        .arg(info.birthTime().toMSecsSinceEpoch());
}

void Logins::load() {
    entries_.clear();
    loadedStamp_ = fileStamp();
    QFile file(path_);
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly))
        throw LoginError(QStringLiteral("%1 okunamadı: %2").arg(path_, file.errorString()));
    bool inSection = false;
    for (QByteArray line : file.readAll().split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
        if (line.startsWith('[')) {
            inSection = line.toLower() == kSection;
            continue;
        }
        const int eq = int(line.indexOf('='));
        if (!inSection || eq <= 0) continue;
        entries_.append({QString::fromUtf8(QByteArray::fromPercentEncoding(line.left(eq).trimmed())),
                         QString::fromLatin1(line.mid(eq + 1).trimmed())});
    }
}

QStringList Logins::names() const {
    QStringList result;
    for (const Entry& e : entries_) result.append(e.login);
    return result;
}

int Logins::find(const QString& login) const {
    const QString key = foldedLogin(login);
    for (int i = 0; i < entries_.size(); ++i)
        if (foldedLogin(entries_.at(i).login) == key) return i;
    return -1;
}

void Logins::add(const QString& login, const QString& password) {
    if (login.trimmed().isEmpty() || login.size() > 128)
        throw LoginError(QStringLiteral("giriş adı boş ya da 128 karakterden uzun olamaz"));
    for (QChar c : login)
        if (c.category() == QChar::Other_Control)
            throw LoginError(QStringLiteral("giriş adında denetim karakteri olamaz"));
    if (password.isEmpty()) throw LoginError(QStringLiteral("şifre boş olamaz"));
    QByteArray salt(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), 4);
    const QByteArray hash = pbkdf2(password.toUtf8(), salt, kIterations);
    const QString record = QStringLiteral("%1$%2$%3$%4")
                               .arg(kScheme)
                               .arg(kIterations)
                               .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(hash.toHex()));
    const int at = find(login);
    if (at >= 0)
        entries_[at] = {login, record};
    else
        entries_.append({login, record});
    write();
}

void Logins::remove(const QString& login) {
    const int at = find(login);
    if (at < 0) throw LoginError(QStringLiteral("'%1' adlı giriş yok").arg(login));
    entries_.removeAt(at);
    write();
}

bool Logins::verify(const QString& login, const QString& password) const {
    QString record;
    {
        // A login added or removed while the server runs counts from the next login on.
        QMutexLocker lock(&cacheMutex_);
        if (fileStamp() != loadedStamp_) {
            try {
                const_cast<Logins*>(this)->load();
            } catch (const LoginError&) {
                return false;
            }
        }
        const int at = find(login);
        if (at >= 0) record = entries_.at(at).record;
    }
    if (record.isEmpty()) {
        // An unknown name costs what a wrong password costs, so timing tells no names apart.
        const QByteArray dummySalt = cacheKey_.left(16);
        pbkdf2(password.toUtf8(), dummySalt, kIterations);
        return false;
    }
    const QStringList parts = record.split(u'$');
    if (parts.size() != 4 || parts.at(0) != kScheme) return false;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    if (!ok || iterations < 1 || iterations > 10000000) return false;
    const QByteArray seen = QMessageAuthenticationCode::hash(
        foldedLogin(login).toUtf8() + '\0' + password.toUtf8() + '\0' + record.toLatin1(), cacheKey_,
        QCryptographicHash::Sha256);
    {
        QMutexLocker lock(&cacheMutex_);
        if (verified_.contains(seen)) return true;
    }
    const QByteArray salt = QByteArray::fromHex(parts.at(2).toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts.at(3).toLatin1());
    if (!sameBytes(pbkdf2(password.toUtf8(), salt, iterations), expected)) return false;
    QMutexLocker lock(&cacheMutex_);
    verified_.insert(seen);
    return true;
}

QString Logins::typedAsUtf8(const QString& field) {
    bool high = false;
    for (const QChar c : field) {
        if (c.unicode() > 0xFF) return {};
        high = high || c.unicode() >= 0x80;
    }
    if (!high) return {};
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString typed = utf8.decode(field.toLatin1());
    if (utf8.hasError()) return {};
    return typed;
}

QByteArray Logins::pbkdf2(const QByteArray& password, const QByteArray& salt, int iterations) {
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    mac.addData(salt);
    mac.addData(QByteArray("\x00\x00\x00\x01", 4));
    QByteArray u = mac.result();
    QByteArray t = u;
    for (int i = 1; i < iterations; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (int j = 0; j < t.size(); ++j) t[j] = char(t[j] ^ u[j]);
    }
    return t;
}

void Logins::write() {
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        throw LoginError(QStringLiteral("%1 yazılamadı: %2").arg(path_, file.errorString()));
    QByteArray text = "; kavandb-sunucu girişleri: şifrelerin tuzlu özetleri (PBKDF2-HMAC-SHA256)\n";
    text += kSection + '\n';
    for (const Entry& e : entries_)
        text += e.login.toUtf8().toPercentEncoding(QByteArray(), "=;#[") + '=' + e.record.toLatin1() + '\n';
    file.write(text);
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!file.commit()) throw LoginError(QStringLiteral("%1 yazılamadı: %2").arg(path_, file.errorString()));
    loadedStamp_ = fileStamp();
}

}  // namespace sunucu
