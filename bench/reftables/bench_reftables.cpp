// Import of one scrambled reference file against its floor, measured in the same run:
// raw SQLite putting the same rows into a keyed table with one prepared statement in one
// transaction, with the engine's journal and sync settings and the row strings made before
// the clock starts. For each size: the import into an empty table, the monthly update of a
// full one (every key again, so every row is an update), CPU time and peak memory. Every run
// is a child process of its own, so peak memory is that run's alone, and every run checks
// its result (row count, IPTAL marks, a decrypted name).
//   bench_reftables [--tur N] [lines...]   (default 10000 100000 1000000), N runs each (5)
#include "core/Ayarlar.h"
#include "core/Modul.h"
#include "tests/support/SessizPencere.h"
#include "db/Command.h"
#include "db/Query.h"
#include "cipher/Sifre.h"
#include "common/TextFile.h"
#include "reftables/Aktarim.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <string_view>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

QString kod(int i) { return QStringLiteral("%1").arg(i, 12, 10, QLatin1Char('0')); }
QString ad(int i) {
    return QStringLiteral("Gümrük müdürlüğü şube %1 İzmir Çeşme ıĞüŞöÇ %2").arg(i).arg(i * 7919 % 100000);
}

double cpuNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// The floor: the engine's settings on a plain keyed table.
double tabanCalistir(const QString& klasor, int satir) {
    std::vector<QByteArray> kodlar, adlar;
    for (int i = 0; i < satir; ++i) {
        kodlar.push_back(kod(i).toUtf8());
        adlar.push_back(ad(i).toUtf8());
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(QDir(klasor).filePath(QStringLiteral("taban.db")).toUtf8().constData(), &db) != SQLITE_OK)
        return -1;
    for (const char* p : {"PRAGMA page_size=1024", "PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL",
                          "PRAGMA wal_autocheckpoint=10000", "PRAGMA cache_size=-32768", "PRAGMA mmap_size=268435456",
                          "CREATE TABLE T (KODU TEXT NOT NULL PRIMARY KEY, ADI TEXT, IPTAL INTEGER)"})
        sqlite3_exec(db, p, nullptr, nullptr, nullptr);
    const double bas = cpuNow();
    sqlite3_stmt* st = nullptr;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO T (KODU, ADI, IPTAL) VALUES (?, ?, 0)", -1, &st, nullptr);
    for (int i = 0; i < satir; ++i) {
        sqlite3_bind_text(st, 1, kodlar[i].constData(), int(kodlar[i].size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, adlar[i].constData(), int(adlar[i].size()), SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_DONE) return -1;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double sure = cpuNow() - bas;
    sqlite3_stmt* say = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM T", -1, &say, nullptr);
    sqlite3_step(say);
    const int n = sqlite3_column_int(say, 0);
    sqlite3_finalize(say);
    sqlite3_close(db);
    return n == satir ? sure : -1;
}

const reftables::AlanDilimleri kAlanlar{
    {{true, QStringLiteral("KODU"), 1, 12}, {true, QStringLiteral("ADI"), 13, 99999}}};

// The import, twice: into an empty table, then the update of every row.
bool aktarimCalistir(const QString& klasor, int satir, double& bos, double& guncelleme) {
    SessizPencere pencere;
    Modul modul(klasor, pencere);
    modul.Edit1 = QStringLiteral("(gömülü)");
    modul.Edit2 = QStringLiteral("OLCUMDB");
    modul.Edit3 = QStringLiteral("sa");
    modul.ActiveDatabaseName = QStringLiteral("OLCUMDB");
    masterBaglantisiniKur(modul);
    hedefBaglantisiniKur(modul);
    db::Command olustur(modul.DBMaster);
    olustur.setText(QStringLiteral("CREATE DATABASE [OLCUMDB]"));
    olustur.execute();
    db::Command tablo(modul.KavanDB);
    tablo.setText(
        QStringLiteral("create table OLCUM (KODU varchar(12) not null, ADI varchar(60) null, IPTAL bit "
                       "null, constraint PK_OLCUM primary key (KODU))"));
    tablo.execute();
    modul.KavanDB.close();
    double bas = cpuNow();
    reftables::DosyaAktar(modul, QStringLiteral("Olcum.txt"), QStringLiteral("OLCUM"), kAlanlar, QString(), false);
    bos = cpuNow() - bas;
    bas = cpuNow();
    reftables::DosyaAktar(modul, QStringLiteral("Olcum.txt"), QStringLiteral("OLCUM"), kAlanlar, QString(), false);
    guncelleme = cpuNow() - bas;

    db::Query q(modul.KavanDB);
    q.setSql(QStringLiteral("SELECT COUNT(*) AS N FROM OLCUM WHERE IPTAL = 0"));
    q.open();
    const bool sayiDogru = q.asInteger(QStringLiteral("N")) == satir;
    q.setSql(QStringLiteral("SELECT ADI, IPTAL FROM OLCUM WHERE KODU = :K"));
    q.setParameter(QStringLiteral("K"), kod(satir / 2));
    q.open();
    return sayiDogru && q.asString(QStringLiteral("ADI")) == ad(satir / 2) && !q.asBoolean(QStringLiteral("IPTAL"));
}

struct Sonuc {
    double taban = -1, bos = -1, guncelleme = -1;
    long tabanKb = 0, aktarimKb = 0;
};

// Runs f in a child process; returns its doubles and its peak resident memory in KB.
template <typename F>
bool cocukta(F f, std::vector<double>& degerler, long& tepeKb) {
    int boru[2];
    if (pipe(boru) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0) {
        close(boru[0]);
        std::vector<double> v;
        bool tamam = false;
        try {
            tamam = f(v);
        } catch (...) {}
        if (tamam) (void)!write(boru[1], v.data(), v.size() * sizeof(double));
        _exit(tamam ? 0 : 1);
    }
    close(boru[1]);
    degerler.assign(4, -1);
    const ssize_t okunan = read(boru[0], degerler.data(), degerler.size() * sizeof(double));
    close(boru[0]);
    int durum = 0;
    rusage ru{};
    wait4(pid, &durum, 0, &ru);
    tepeKb = ru.ru_maxrss;
    return okunan > 0 && WIFEXITED(durum) && WEXITSTATUS(durum) == 0;
}

void yaz(const char* ad, std::vector<double> v, const char* birim) {
    std::sort(v.begin(), v.end());
    std::printf("    %-30s min %8.3f  median %8.3f  max %8.3f %s\n", ad, v.front(), v[v.size() / 2], v.back(), birim);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<int> boylar;
    int kTur = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--tur" && i + 1 < argc)
            kTur = std::max(1, atoi(argv[++i]));
        else
            boylar.push_back(atoi(argv[i]));
    }
    if (boylar.empty()) boylar = {10000, 100000, 1000000};
    double yuk[3] = {0, 0, 0};
    getloadavg(yuk, 3);
    std::printf("load average at start: %.2f %.2f %.2f; %d runs per size, CPU seconds\n", yuk[0], yuk[1], yuk[2], kTur);

    for (int satir : boylar) {
        QTemporaryDir kaynak;
        {
            QStringList satirlar;
            for (int i = 0; i < satir; ++i)
                satirlar.append(cipher::MetinSifrele(kod(i) + ad(i), QStringLiteral("MELVI"), true));
            common::writeLines(kaynak.filePath(QStringLiteral("Olcum.txt")), satirlar);
        }
        std::vector<double> taban, bos, guncelleme, oranBos, oranGuncelleme, tabanMb, aktarimMb;
        for (int tur = 0; tur < kTur; ++tur) {
            QTemporaryDir klasor;
            QDir(klasor.path()).mkpath(QStringLiteral("Tablolar"));
            QFile::copy(kaynak.filePath(QStringLiteral("Olcum.txt")),
                        klasor.filePath(QStringLiteral("Tablolar/Olcum.txt")));
            std::vector<double> v1, v2;
            long kb1 = 0, kb2 = 0;
            const bool t1 = cocukta(
                [&](std::vector<double>& v) {
                    v.push_back(tabanCalistir(klasor.path(), satir));
                    return v[0] >= 0;
                },
                v1, kb1);
            const bool t2 = cocukta(
                [&](std::vector<double>& v) {
                    double b = 0, g = 0;
                    const bool ok = aktarimCalistir(klasor.path(), satir, b, g);
                    v = {b, g};
                    return ok;
                },
                v2, kb2);
            if (!t1 || !t2) {
                std::fprintf(stderr, "bench_reftables: a run failed or its result was wrong (%d lines)\n", satir);
                return 1;
            }
            taban.push_back(v1[0]);
            bos.push_back(v2[0]);
            guncelleme.push_back(v2[1]);
            oranBos.push_back(v2[0] / v1[0]);
            oranGuncelleme.push_back(v2[1] / v1[0]);
            tabanMb.push_back(kb1 / 1024.0);
            aktarimMb.push_back(kb2 / 1024.0);
        }
        std::printf("%d lines:\n", satir);
        yaz("floor (raw SQLite)", taban, "s");
        yaz("import into an empty table", bos, "s");
        yaz("update of a full table", guncelleme, "s");
        yaz("import / floor", oranBos, "x");
        yaz("update / floor", oranGuncelleme, "x");
        yaz("floor peak memory", tabanMb, "MB");
        yaz("import peak memory", aktarimMb, "MB");
    }
    return 0;
}
