// Error texts for the edges of the program (window, command line).
#include "core/HataMesaji.h"

#include "db/DbError.h"
#include "common/TextFile.h"

#include <QRegularExpression>

namespace {

// The server's own text stays as it is; what a person can do about it is added in Turkish.
QString basaDonusOnerisi(const db::DbError& error) {
    for (const db::ErrorRecord& r : error.errors())
        if (r.number == 5120 || r.number == 5172)
            return QStringLiteral(
                "\nVeritabanının dosyası eksik ya da bozuk. Baştan başlamak için veritabanını master'da "
                "DROP DATABASE ile kaldırın (kavandb-cli sorgu --master \"DROP DATABASE [KavanDB]\"), "
                "sonra yeniden oluşturun.");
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

QString hataMesaji(const std::exception& error) {
    if (const auto* db = dynamic_cast<const db::DbError*>(&error))
        return turkceBasi(*db) + db->message() + basaDonusOnerisi(*db);
    if (const auto* file = dynamic_cast<const common::FileError*>(&error)) return file->message();
    const QString text = QString::fromUtf8(error.what());
    return text.isEmpty() ? QStringLiteral("Beklenmeyen bir hata oluştu.") : text;
}
