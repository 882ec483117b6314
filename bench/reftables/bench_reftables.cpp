// Import speed of one scrambled data file of 20 000 lines: into an empty table and into a
// table that already holds every key (the monthly update), each against the floor of the
// same run: 20 000 parameterised INSERTs through the database layer in one transaction.
#include "core/Ayarlar.h"
#include "core/Modul.h"
#include "db/Command.h"
#include "cipher/Sifre.h"
#include "common/TextFile.h"
#include "reftables/Aktarim.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

class SessizPencere : public Pencere {
public:
    void appendLog(const QString&) override {}
    void clearLog() override {}
    void setProgressRange(int, int) override {}
    void setProgress(int) override {}
    void setStatus(const QString&) override {}
    void repaint() override {}
    void processEvents() override {}
    bool confirm(const QString&) override { return true; }
    void message(const QString&) override {}
    QStringList chooseFiles() override { return {}; }
    void setCommandsEnabled(bool) override {}
    void requestQuit() override {}
};

constexpr int kSatir = 20000;

QString kod(int i) { return QStringLiteral("%1").arg(i, 12, 10, QLatin1Char('0')); }
QString ad(int i) { return QStringLiteral("Gümrük müdürlüğü şube %1 İzmir Çeşme").arg(i); }

void tabloKur(Modul& modul, const QString& tablo) {
    db::Command c(modul.KavanDB);
    c.setText(QStringLiteral("create table %1 (KODU varchar(12) not null, ADI varchar(60) null, IPTAL bit null, "
                             "constraint PK_%1 primary key (KODU))").arg(tablo));
    c.execute();
}

double tabanSuresi(Modul& modul) {
    tabloKur(modul, QStringLiteral("TABAN"));
    db::Command c(modul.KavanDB);
    c.setText(QStringLiteral("INSERT INTO TABAN (KODU, ADI, IPTAL) VALUES (?, ?, ?)"));
    QElapsedTimer t;
    t.start();
    modul.KavanDB.beginTransaction();
    for (int i = 0; i < kSatir; ++i) c.execute({kod(i), ad(i), false});
    modul.KavanDB.commit();
    return t.nsecsElapsed() / 1e9;
}

double aktarimSuresi(Modul& modul) {
    QElapsedTimer t;
    t.start();
    reftables::DosyaAktar(modul, QStringLiteral("Olcum.txt"), QStringLiteral("OLCUM"),
                          {{{true, QStringLiteral("KODU"), 1, 12}, {true, QStringLiteral("ADI"), 13, 99999}}},
                          QString(), false);
    return t.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir klasor;
    SessizPencere pencere;
    Modul modul(klasor.path(), pencere);
    modul.Edit1 = QStringLiteral("(gömülü)");
    modul.Edit2 = QStringLiteral("OLCUMDB");
    modul.Edit3 = QStringLiteral("sa");
    masterBaglantisiniKur(modul);
    hedefBaglantisiniKur(modul);
    try {
        db::Command olustur(modul.DBMaster);
        olustur.setText(QStringLiteral("CREATE DATABASE [OLCUMDB]"));
        olustur.execute();

        QStringList satirlar;
        for (int i = 0; i < kSatir; ++i)
            satirlar.append(cipher::MetinSifrele(kod(i) + ad(i), modul.anahtarlar.veri, true));
        QDir(klasor.path()).mkpath(QStringLiteral("Tablolar"));
        common::writeLines(klasor.filePath(QStringLiteral("Tablolar/Olcum.txt")), satirlar);

        const double taban = tabanSuresi(modul);
        tabloKur(modul, QStringLiteral("OLCUM"));
        const double bos = aktarimSuresi(modul);
        const double guncelleme = aktarimSuresi(modul);

        const auto satir = [&](const char* ad, double sn) {
            out << QStringLiteral("%1 %2 s  %3 lines/s  %4x floor\n")
                       .arg(QLatin1String(ad), -34)
                       .arg(sn, 7, 'f', 3)
                       .arg(qRound(kSatir / sn), 8)
                       .arg(sn / taban, 5, 'f', 2);
        };
        out << kSatir << " lines per run\n";
        satir("floor: INSERT in one transaction", taban);
        satir("import into an empty table", bos);
        satir("import into a full table (update)", guncelleme);
    } catch (const db::DbError& e) {
        QTextStream(stderr) << "HATA: " << e.message() << '\n';
        return 1;
    } catch (const common::FileError& e) {
        QTextStream(stderr) << "HATA: " << e.message() << '\n';
        return 1;
    }
    return 0;
}
