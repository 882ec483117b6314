// The kept log. Each line opens, appends and closes the file, so that a run that ends the
// process (DEGISENKAPAT) or is killed leaves everything written up to that point.
#include "core/Gunluk.h"

#include "common/Paths.h"
#include "common/TextFile.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <exception>

namespace {

const QString kOnEk = QStringLiteral("kavandb-");
const QString kUzanti = QStringLiteral(".log");
const QString kTarihBicimi = QStringLiteral("yyyy-MM-dd");

int saklamaGunuOku(const QString& klasor) {
    const QString ini = common::findFileIgnoringCase(klasor, QStringLiteral("gunluk.ini"));
    if (!QFileInfo(ini).isFile()) return Gunluk::kVarsayilanSaklamaGunu;
    try {
        for (const QString& satir : common::readLines(ini)) {
            const qsizetype esit = satir.indexOf(u'=');
            if (esit < 0 || satir.left(esit).trimmed().compare(QLatin1String("saklama_gunu"), Qt::CaseInsensitive) != 0)
                continue;
            bool ok = false;
            const int gun = satir.mid(esit + 1).trimmed().toInt(&ok);
            if (ok && gun > 0) return gun;
        }
    } catch (const common::FileError&) {
        // An unreadable settings file keeps the default: the log must not stop a run.
    }
    return Gunluk::kVarsayilanSaklamaGunu;
}

QString sureMetni(qint64 ms) { return QLocale().toString(double(ms) / 1000.0, 'f', 1) + QStringLiteral(" sn"); }

}  // namespace

Gunluk::Gunluk(const QString& toolFolder)
    : klasor_(common::withTrailingSeparator(toolFolder) + QStringLiteral("log")),
      saklamaGunu_(saklamaGunuOku(toolFolder)) {}

QString Gunluk::bugununDosyasi() const {
    return klasor_ + u'/' + kOnEk + QDate::currentDate().toString(kTarihBicimi) + kUzanti;
}

QString Gunluk::temizle(const QString& line) const {
    QString temiz = line;
    if (sirlar_)
        for (const QString& sir : sirlar_())
            if (!sir.isEmpty()) temiz.replace(sir, QStringLiteral("****"));
    // A connection string carries the server, the login and the password: from its first key on,
    // nothing of the line is kept.
    static const QRegularExpression anahtar(
        QStringLiteral("(Provider|Data Source|Password|Pwd|User ID|Initial Catalog|Persist Security Info|"
                       "Integrated Security|Server|Uid|Database|DSN|Driver)\\s*="),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = anahtar.match(temiz);
    if (m.hasMatch()) temiz = temiz.left(m.capturedStart()) + QStringLiteral("(bağlantı bilgisi gizlendi)");
    return temiz;
}

void Gunluk::basla(const QString& komut) {
    komut_ = komut;
    calismaVar_ = true;
    baslikYazildi_ = false;
    durmaNoktalari_.clear();
    sure_.start();
}

void Gunluk::baslikYaz() {
    if (!calismaVar_ || baslikYazildi_) return;
    baslikYazildi_ = true;
    yaz(QStringLiteral("==== Başladı: ") + komut_);
}

void Gunluk::satir(const QString& line) {
    baslikYaz();
    yaz(temizle(line));
}

void Gunluk::dosyaNotu(const QString& line) {
    baslikYaz();
    yaz(QStringLiteral("  [") + temizle(line) + u']');
}

void Gunluk::bitir(const Sonuc& sonuc, const QString& hata) {
    if (!calismaVar_) return;
    const bool iyi = hata.isEmpty() && sonuc.durum() == Sonuc::Durum::Tamam;
    if (iyi && !baslikYazildi_) {
        calismaVar_ = false;
        return;
    }
    baslikYaz();
    if (!hata.isEmpty()) {
        for (const QString& nokta : durmaNoktalari_) yaz(QStringLiteral("  [") + nokta + u']');
        yaz(QStringLiteral("==== Sonuç: HATA (") + temizle(hata) + QStringLiteral("), süre: ") +
            sureMetni(sure_.elapsed()));
    } else if (sonuc.durum() == Sonuc::Durum::Hata) {
        yaz(QStringLiteral("==== Sonuç: HATA (") + temizle(sonuc.neden()) + QStringLiteral("), süre: ") +
            sureMetni(sure_.elapsed()));
    } else if (sonuc.kismen()) {
        yaz(QStringLiteral("==== Sonuç: kısmen yapıldı (yapılan: ") + sonuc.yapilanlar().join(QStringLiteral(", ")) +
            QStringLiteral("; atlanan: ") + sonuc.atlananlar().join(QStringLiteral(", ")) +
            QStringLiteral("), süre: ") + sureMetni(sure_.elapsed()));
    } else if (sonuc.durum() == Sonuc::Durum::Iptal) {
        yaz(QStringLiteral("==== Sonuç: iptal edildi, süre: ") + sureMetni(sure_.elapsed()));
    } else {
        yaz(QStringLiteral("==== Sonuç: tamamlandı, süre: ") + sureMetni(sure_.elapsed()));
    }
    calismaVar_ = false;
    durmaNoktalari_.clear();
}

void Gunluk::durduruldu() {
    if (!calismaVar_) return;
    baslikYaz();
    for (const QString& nokta : durmaNoktalari_) yaz(QStringLiteral("  [") + nokta + u']');
    yaz(QStringLiteral("==== Sonuç: kullanıcı isteğiyle durduruldu, tamamlanmadı, süre: ") + sureMetni(sure_.elapsed()));
    calismaVar_ = false;
    durmaNoktalari_.clear();
}

Gunluk::Sira::Sira(Gunluk& gunluk, const QString& ad, const QStringList& adimlar)
    : gunluk_(gunluk), ad_(ad), adimlar_(adimlar), hatalar_(std::uncaught_exceptions()) {}

Gunluk::Sira::~Sira() {
    if (std::uncaught_exceptions() <= hatalar_) return;
    try {
        const QString yer = sira_ >= 0 && sira_ < adimlar_.size() ? QStringLiteral("%1 / %2 (%3. adım / %4)")
                                                                        .arg(ad_, adimlar_[sira_])
                                                                        .arg(sira_ + 1)
                                                                        .arg(adimlar_.size())
                                                                  : ad_;
        gunluk_.durmaNoktalari_.append(QStringLiteral("Durduğu yer: ") + yer);
        const QStringList kalan = adimlar_.mid(sira_ + 1);
        gunluk_.durmaNoktalari_.append(QStringLiteral("Ulaşılmayan (") + ad_ + QStringLiteral("): ") +
                                       (kalan.isEmpty() ? QStringLiteral("yok") : kalan.join(QStringLiteral(", "))));
    } catch (...) {
        // Never a second exception while one unwinds.
    }
}

void Gunluk::eskileriSil() {
    eskilerSilindi_ = true;
    const QDate sinir = QDate::currentDate().addDays(-saklamaGunu_);
    const QDir klasor(klasor_);
    for (const QString& ad : klasor.entryList({kOnEk + u'*' + kUzanti}, QDir::Files)) {
        const QDate tarih = QDate::fromString(ad.mid(kOnEk.size(), kTarihBicimi.size()), kTarihBicimi);
        if (tarih.isValid() && tarih < sinir) QFile::remove(klasor.filePath(ad));
    }
}

void Gunluk::yaz(const QString& text) {
    if (!QDir().mkpath(klasor_)) return;
    if (!eskilerSilindi_) eskileriSil();
    QFile dosya(bugununDosyasi());
    if (!dosya.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (!yazmaHatasiBildirildi_) qWarning("Günlük dosyası yazılamadı: %s", qUtf8Printable(dosya.fileName()));
        yazmaHatasiBildirildi_ = true;
        return;
    }
    QByteArray bytes;
    if (dosya.size() == 0) bytes = QByteArrayLiteral("\xEF\xBB\xBF");
    bytes += (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral("  ") +
              text + QStringLiteral("\r\n"))
                 .toUtf8();
    dosya.write(bytes);
}
