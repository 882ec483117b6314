// The file side of the data file encryption tool.
#include "cipher/VeriDosyasi.h"

#include "cipher/Sifre.h"
#include "common/TextFile.h"

#include <QFileInfo>

namespace cipher {

namespace {

bool bos(const QString& satir) {
    for (QChar c : satir)
        if (c.unicode() > 32) return false;
    return true;
}

}  // namespace

QStringList veriSatirlariSifrele(const QStringList& duzSatirlar, const QString& anahtar) {
    QStringList sifreli;
    sifreli.reserve(duzSatirlar.size());
    for (const QString& satir : duzSatirlar)
        if (!bos(satir)) sifreli.append(MetinSifrele(satir, anahtar, true));
    return sifreli;
}

bool yalinDosyaAdi(const QString& ad) {
    if (ad.isEmpty() || ad == u"." || ad == u"..") return false;
    for (QChar c : ad)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 32) return false;
    return true;
}

void veriDosyasiSifrele(const QString& kaynak, const QStringList& hedefler, const QString& anahtar) {
    const QStringList sifreli = veriSatirlariSifrele(common::readLines(kaynak), anahtar);
    for (const QString& hedef : hedefler) {
        // Said in Turkish here: the save layer's own reason for a missing folder is not.
        const QString klasor = QFileInfo(hedef).absolutePath();
        if (!QFileInfo(klasor).isDir())
            throw common::FileError(QStringLiteral("Klasör bulunamadı: %1").arg(klasor), hedef);
        common::writeLines(hedef, sifreli);
    }
}

}  // namespace cipher
