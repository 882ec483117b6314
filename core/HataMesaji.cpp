// Error texts for the edges of the program (window, command line).
#include "core/HataMesaji.h"

#include "db/DbError.h"
#include "common/TextFile.h"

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

}  // namespace

QString hataMesaji(const std::exception& error) {
    if (const auto* db = dynamic_cast<const db::DbError*>(&error)) return db->message() + basaDonusOnerisi(*db);
    if (const auto* file = dynamic_cast<const common::FileError*>(&error)) return file->message();
    const QString text = QString::fromUtf8(error.what());
    return text.isEmpty() ? QStringLiteral("Beklenmeyen bir hata oluştu.") : text;
}
