// The 9-digit prefix is the only thing every scrambled line shares; checking it is how a file
// scrambled with another key, or never scrambled, is told from a good one.
#include "reftables/VeriDosyasi.h"

#include "cipher/Sifre.h"
#include "common/TextFile.h"
#include "reftables/Metin.h"

namespace reftables {

QString VeriSatiriniCoz(const QString& satir, const QString& key, const QString& dosyaAdi, int satirNo) {
    if (kirp(satir).isEmpty()) return {};
    if (auto duz = cipher::OnEkliCoz(satir, key)) return *duz;
    throw common::FileError(
        QStringLiteral("%1 dosyasının %2. satırı bu aracın veri anahtarıyla şifrelenmiş bir satır değil "
                       "(çözülen ilk dokuz karakteri rakam değil). Dosya başka bir anahtarla şifrelenmiş "
                       "ya da hiç şifrelenmemiş olabilir; tabloya dokunulmadı.")
            .arg(dosyaAdi)
            .arg(satirNo),
        dosyaAdi);
}

QStringList VeriSatirlariniCoz(const QStringList& satirlar, const QString& key, const QString& dosyaAdi) {
    QStringList duz;
    duz.reserve(satirlar.size());
    for (qsizetype i = 0; i < satirlar.size(); ++i)
        duz.append(VeriSatiriniCoz(satirlar[i], key, dosyaAdi, int(i + 1)));
    return duz;
}

}  // namespace reftables
