// Prepares the sample delivery beside the built programs: every plain source in
// Tablolar/Acik is scrambled line by line into Tablolar/, as the delivery's encryption tool
// writes data files (code page 1254, CR LF, blank lines left out). The plain sources, the
// sample schema script, the plain supplementary information files and the RTF templates are
// copied along, and the client program's stand-in Kavan.Exe beside the tool.
// Usage: OrnekHazirla <source Tablolar> <tool folder>
#include "cipher/Anahtarlar.h"
#include "cipher/Sifre.h"
#include "common/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

namespace {

bool bos(const QString& satir) {
    for (QChar c : satir)
        if (c.unicode() > 32) return false;
    return true;
}

void kopyala(const QString& kaynak, const QString& hedef) {
    QFile::remove(hedef);
    if (!QFile::copy(kaynak, hedef))
        throw common::FileError(QStringLiteral("Dosya kopyalanamadı: %1").arg(hedef), hedef);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() != 3) {
        err << "Kullanım: OrnekHazirla <kaynak Tablolar klasörü> <araç klasörü>\n";
        return 2;
    }
    const QDir kaynak(args[1]);
    const QDir arac(args[2]);
    const QString hedef = arac.filePath(QStringLiteral("Tablolar"));
    const QString acikHedef = hedef + QStringLiteral("/Acik");
    try {
        if (!QDir().mkpath(acikHedef))
            throw common::FileError(QStringLiteral("Klasör oluşturulamadı: %1").arg(acikHedef), acikHedef);
        const QString anahtar = cipher::Anahtarlar::yukle(arac.path()).veri;
        const QDir acik(kaynak.filePath(QStringLiteral("Acik")));
        for (const QString& ad : acik.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
            QStringList sifreli;
            for (const QString& satir : common::readLines(acik.filePath(ad)))
                if (!bos(satir)) sifreli.append(cipher::MetinSifrele(satir, anahtar, true));
            common::writeLines(hedef + u'/' + ad, sifreli);
            kopyala(acik.filePath(ad), acikHedef + u'/' + ad);
        }
        for (const QString& ad :
             kaynak.entryList({QStringLiteral("*.sql"), QStringLiteral("*.txt"), QStringLiteral("*.rtf")}, QDir::Files))
            kopyala(kaynak.filePath(ad), hedef + u'/' + ad);
        const QString exe = kaynak.filePath(QStringLiteral("../Kavan.Exe"));
        if (QFile::exists(exe)) kopyala(exe, arac.filePath(QStringLiteral("Kavan.Exe")));
    } catch (const common::FileError& e) {
        err << "HATA: " << e.message() << '\n';
        return 1;
    }
    return 0;
}
