// Error texts for the edges of the program (window, command line).
#include "core/HataMesaji.h"

#include "db/DbError.h"
#include "db/EmbeddedDriver.h"
#include "common/TextFile.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

namespace {

// Below this a write of the engine (a page, its log) cannot be counted on.
constexpr qint64 kAzBosYer = 1024 * 1024;

bool diskDolu(const QString& klasor, const QString& sunucununMetni) {
    if (sunucununMetni.contains(QStringLiteral("disk is full"), Qt::CaseInsensitive)) return true;
    if (klasor.isEmpty()) return false;
    const QStorageInfo disk(klasor);
    return disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < kAzBosYer;
}

QString katalogTanisi(const QString& dosya, const QString& ayrinti) {
    return QStringLiteral(
               " Sunucu kataloğu (%1) kullanılamıyor: %2. Bu dosya bütün veritabanlarının kaydını tutar; master'da "
               "DROP DATABASE de bu yüzden çalışmaz, veritabanı dosyaları ise büyük olasılıkla sağlamdır. Kataloğu "
               "yeniden kurmak için: önce data klasörünün tamamını yedekleyin; sonra master.db'yi (yanındaki "
               "master.db-wal ve master.db-shm ile) ve veritabanı dosyalarını (*_Dat.mdf, *_Log.ldf) data "
               "klasöründen başka bir klasöre taşıyın; sunucu ilk komutta yeni bir katalog kurar ve "
               "\"kavandb-cli olustur\" veritabanını teslimattan yeniden oluşturur. Taşınan dosyalar yedek olarak "
               "kalır.")
        .arg(dosya, ayrinti);
}

// The creation names the primary file "<database>_Dat.mdf".
QString veritabaniAdi(const QString& dosya) {
    const QString ad = QFileInfo(dosya).completeBaseName();
    return ad.endsWith(QStringLiteral("_Dat")) ? ad.chopped(4) : ad;
}

// The server's text names the file it could not use; the number says how it is quoted.
QString dosyaAdi(const db::ErrorRecord& r) {
    static const QRegularExpression tirnakli(QStringLiteral("file \"([^\"]+)\""));
    static const QRegularExpression tekTirnakli(QStringLiteral("'([^']+)'"));
    static const QRegularExpression katalog(QStringLiteral("açılamadı: (.+?) \\("));
    const QRegularExpression& desen =
        r.description.contains(QStringLiteral("ana veri dosyası")) ? katalog
        : r.number == 5120                                         ? tirnakli
                                                                   : tekTirnakli;
    const QRegularExpressionMatch m = desen.match(r.description);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString dosyaOnerisi(const db::DbError& error) {
    for (const db::ErrorRecord& r : error.errors()) {
        if (r.number == 5120 || r.number == 5172 || r.number == 50002) {
            const QString dosya = dosyaAdi(r);
            if (dosya.isEmpty()) continue;
            const bool katalog = r.description.contains(QStringLiteral("ana veri dosyası"));
            const QString tani = dosyaTanisi(dosya, katalog, r.description);
            return tani.isEmpty() ? QStringLiteral(" Veritabanı dosyası sağlam görünüyor (bütünlük denetimi geçti); "
                                                   "dosyayı silmeyin, kaldırmayın.")
                                  : tani;
        }
        if (r.number == 50001 && diskDolu({}, r.description))
            return QStringLiteral(" Disk dolu: veritabanının bulunduğu diskte yer kalmadı. Yer açıp komutu yeniden "
                                  "çalıştırın; veritabanını kaldırmayın, dosyalarını silmeyin.");
    }
    return {};
}

// The server's English texts that reach a person get a Turkish sentence before them.
QString turkceBasi(const db::DbError& error) {
    const QList<db::ErrorRecord>& kayitlar = error.errors();
    // Over ODBC the layer already heads a refused login with its own Turkish line.
    if (!kayitlar.isEmpty() && kayitlar.first().number == 4060) {
        static const QRegularExpression ad(QStringLiteral("Cannot open database \"([^\"]*)\""));
        const QString veritabani = ad.match(kayitlar.first().description).captured(1);
        return QStringLiteral(
                   "%1 veritabanı açılamadı: sunucuda bu adla bir veritabanı yok ya da bu giriş onu "
                   "açamıyor. Veritabanı henüz oluşturulmadıysa önce \"Veritabanı Oluştur\" "
                   "(kavandb-cli olustur) çalıştırılmalı.\n")
            .arg(veritabani.isEmpty() ? QStringLiteral("Hedef") : veritabani);
    }
    for (const db::ErrorRecord& r : kayitlar)
        if (r.number == 1205)
            return QStringLiteral(
                "Aynı veritabanında aynı anda çalışan başka bir işlemle kilitlenme oldu; sunucu bu "
                "komutun o anda açık olan işlemini geri aldı. Öteki işlem bitince komutu yeniden "
                "çalıştırın.\n");
    return {};
}

}  // namespace

QString dosyaTanisi(const QString& dosya, bool sunucuKatalogu, const QString& sunucununMetni) {
    using Tur = db::EmbeddedDriver::FileCheck::Kind;
    const QString klasor = QFileInfo(dosya).absolutePath();
    if (diskDolu(QFileInfo(klasor).exists() ? klasor : QString(), sunucununMetni))
        return QStringLiteral(" Disk dolu: %1 klasörünün bulunduğu diskte yer kalmadı. Yer açıp komutu yeniden "
                              "çalıştırın; veritabanını kaldırmayın, dosyalarını silmeyin.")
            .arg(klasor);
    const db::EmbeddedDriver::FileCheck c = db::EmbeddedDriver::checkFile(dosya);
    if (c.kind == Tur::Sound) return {};
    if (sunucuKatalogu) return katalogTanisi(dosya, c.detail);
    switch (c.kind) {
    case Tur::Missing:
        return QStringLiteral(" Veritabanı dosyası bulunamadı: %1. Taşındıysa ya da silindiyse bu yola (yedeğinden "
                              "ya da taşındığı yerden) geri koyun; dosya sağlamsa veritabanı olduğu gibi açılır.")
            .arg(dosya);
    case Tur::NoPermission:
        return QStringLiteral(" İzin yok: %1. Aracı çalıştıran kullanıcıya bu dosya ve data klasörü için okuma ve "
                              "yazma izni verin (ya da aracı dosyaların sahibi olan kullanıcıyla çalıştırın); "
                              "dosya sağlam olabilir, silmeyin.")
            .arg(c.detail);
    case Tur::Empty:
    case Tur::Damaged:
        return QStringLiteral(" Veritabanı dosyası bozuk: %1. Önce bu dosyanın (ve yanında varsa -wal dosyasının) bir "
                              "yedeğini alın; sağlam bir yedeği varsa onu geri koyun. Yoksa veritabanını master'da "
                              "kaldırıp (kavandb-cli sorgu --master \"DROP DATABASE [%2]\") yeniden oluşturun.")
            .arg(c.detail, veritabaniAdi(dosya));
    case Tur::Sound: break;
    }
    return {};
}

QString hataMesaji(const std::exception& error) {
    if (const auto* db = dynamic_cast<const db::DbError*>(&error)) {
        // The advice goes on a line of its own, after the server's text.
        const QString oneri = dosyaOnerisi(*db).trimmed();
        return turkceBasi(*db) + db->message() + (oneri.isEmpty() ? QString() : u'\n' + oneri);
    }
    if (const auto* file = dynamic_cast<const common::FileError*>(&error)) return file->message();
    const QString text = QString::fromUtf8(error.what());
    return text.isEmpty() ? QStringLiteral("Beklenmeyen bir hata oluştu.") : text;
}
