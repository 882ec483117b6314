// The window while a command runs, on the offscreen platform with the sample delivery and a
// real database in the tool's folder: it repaints, keeps every other control disabled, drops
// clicks made meanwhile, and a close request asks whether to stop (a stop leaves the table
// as it was). Also the small looks of the window: Enter on buttons, the disabled red
// captions, the status panel, the settings confirmation and the progress bar's start.
#include "gui/TForm1.h"

#include "core/Ayarlar.h"
#include "common/TextFile.h"
#include "db/Command.h"
#include "provisioning/Veritabani.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

const QString kGumruklerSatiri = QStringLiteral("GUMRUKLER tablosu verileri işleniyor...");  // of the changed tables

// Calls a function for every event of one type that reaches an object.
class Gozcu : public QObject {
public:
    Gozcu(QObject* hedef, QEvent::Type tur, std::function<void()> gordu) : tur_(tur), gordu_(std::move(gordu)) {
        hedef->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == tur_) gordu_();
        return false;
    }

private:
    QEvent::Type tur_;
    std::function<void()> gordu_;
};

class CalisirkenTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QList<QPair<TForm1::Kutu, QString>> kutular;
    QList<bool> onaylar;  // answers to OK/Cancel boxes; empty: Cancel
    QList<bool> sorular;  // answers to the stop question; empty: Hayır
    std::unique_ptr<TForm1> form;
    int kAsilAralik = 0;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        kAsilAralik = TForm1::tazelemeAraligiMs;
        TForm1::tazelemeAraligiMs = 0;
        TForm1::kutuKancasi = [this](TForm1::Kutu tur, const QString& metin) {
            kutular.append({tur, metin});
            QList<bool>& yanitlar = tur == TForm1::Kutu::Soru ? sorular : onaylar;
            if (tur == TForm1::Kutu::Onay || tur == TForm1::Kutu::Soru)
                return !yanitlar.isEmpty() && yanitlar.takeFirst();
            return true;
        };
    }
    void TearDown() override {
        form.reset();
        TForm1::kutuKancasi = nullptr;
        TForm1::saatKancasi = nullptr;
        TForm1::tazelemeAraligiMs = kAsilAralik;
    }

    // The sample delivery in Tablolar and the sample schema in a database on the folder's server.
    void veritabaniHazirla() {
        const QDir kaynak(QStringLiteral(KAVANDB_SAMPLE));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Tablolar")));
        for (const QString& ad : kaynak.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(kaynak.filePath(ad), dir.filePath(QStringLiteral("Tablolar/") + ad)));
        TForm1 hazirlik(dir.path(), {});
        masterBaglantisiniKur(hazirlik.modul());
        db::Command c(hazirlik.modul().DBMaster);
        c.setText(QStringLiteral("CREATE DATABASE [KavanDB]"));
        c.execute();
        hazirlik.modul().DBMaster.close();
        ASSERT_TRUE(provisioning::CreateTables(hazirlik.modul()));
    }
    TForm1& goster() {
        form = std::make_unique<TForm1>(dir.path(), QStringList());
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        return *form;
    }
    QStringList tablo(const QString& sql) {
        QStringList satirlar;
        for (const db::ResultSet& rs : form->modul().KavanDB.execute(sql))
            for (const auto& row : rs.rows) {
                QStringList alanlar;
                for (const QVariant& v : row) alanlar.append(v.isNull() ? QStringLiteral("NULL") : v.toString());
                satirlar.append(alanlar.join(u'|'));
            }
        form->modul().KavanDB.close();
        return satirlar;
    }
    // Every control a person could start something with, and whether it is enabled.
    QList<QPair<QString, bool>> denetimler() const {
        TForm1& f = *form;
        QList<QPair<QString, bool>> liste;
        for (QWidget* w : std::initializer_list<QWidget*>{f.BitBtn1, f.BitBtn2, f.BitBtn3, f.BitBtn4, f.Button5,
                                                          f.Button7, f.Button8, f.Button9, f.Button10, f.SpeedButton1,
                                                          f.ComboBox1, f.Edit1, f.Edit2, f.Edit3, f.Edit4})
            liste.append({w->objectName(), w->isEnabled()});
        for (QAction* a : {f.Yedekle1, f.GeriYukle1, f.Islemler1->menuAction()})
            liste.append({a->text(), a->isEnabled()});
        return liste;
    }
    // The last outcome line of the kept log.
    QString sonSonuc() {
        const QStringList satirlar = common::readLines(form->modul().gunluk().bugununDosyasi());
        for (qsizetype i = satirlar.size() - 1; i >= 0; --i)
            if (satirlar[i].contains(QStringLiteral("==== Sonuç: "))) return satirlar[i];
        return {};
    }
};

// A click reaches the window as a person's would: at the button's place, through the event
// queue, taken whenever the window next handles events.
void tiklamaGonder(QWidget* dugme) {
    QWidget* pencere = dugme->window();
    const QPointF yer = dugme->mapTo(pencere, dugme->rect().center());
    const QPointF genel = dugme->mapToGlobal(dugme->rect().center());
    QCoreApplication::postEvent(pencere->windowHandle(), new QMouseEvent(QEvent::MouseButtonPress, yer, genel,
                                                                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(pencere->windowHandle(), new QMouseEvent(QEvent::MouseButtonRelease, yer, genel,
                                                                         Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

TEST_F(CalisirkenTest, ChangedTablesRunRepaintsDisablesTheOtherControlsAndDropsClicksMadeMeanwhile) {
    veritabaniHazirla();
    TForm1& f = goster();

    // At the first moment the window handles events during the run: what is enabled, and a
    // click on "KavanDB Kontrol", which would clear the log and write its own line.
    bool calisirkenGoruldu = false;
    QList<QPair<QString, bool>> calisirken;
    QTimer::singleShot(0, &f, [&] {
        calisirkenGoruldu = f.calisiyor();
        calisirken = denetimler();
        tiklamaGonder(f.BitBtn1);
    });
    // The log painted while the command still ran, with a line of this run in it.
    bool logBoyandi = false;
    const Gozcu boya(f.Memo1->viewport(), QEvent::Paint, [&] {
        logBoyandi = logBoyandi || (f.calisiyor() && f.logSatirlari().contains(kGumruklerSatiri));
    });
    QList<int> ilerleme;
    QObject::connect(f.ProgressBar1, &QProgressBar::valueChanged, &f, [&](int deger) { ilerleme.append(deger); });

    f.Button8->click();
    QCoreApplication::processEvents();  // anything still queued from the run

    ASSERT_TRUE(calisirkenGoruldu) << "the window took no events during the run";
    for (const auto& [ad, acik] : calisirken) EXPECT_FALSE(acik) << ad.toStdString() << " was enabled during the run";
    for (const auto& [ad, acik] : denetimler()) EXPECT_TRUE(acik) << ad.toStdString() << " stayed disabled";
    EXPECT_TRUE(logBoyandi);
    const QStringList log = f.logSatirlari();
    EXPECT_EQ(log.last(), QStringLiteral("İşlem tamamlandı...")) << log.join(u'\n').toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("KavanDB daha önceden oluşturulmuş"))) << "the click ran afterwards";
    EXPECT_EQ(ilerleme, (QList<int>{1, 2, 3})) << "one step per table";
    EXPECT_TRUE(kutular.isEmpty()) << kutular.value(0).second.toStdString();
}

// A close request during a long command, posted as the window manager posts it once the
// command begins to write a table: "Hayır" lets it finish and the window stays; "Evet" stops it
// inside that table's transaction (rows already written in it go back), the kept log says
// stopped, never completed, and the window closes. Each command runs twice: to the end, then,
// after some rows were taken out by hand, stopped; the rows taken out must stay out.
TEST_F(CalisirkenTest, CloseDuringARunAsksAndAStopLeavesTheTableAsItWas) {
    veritabaniHazirla();
    const struct {
        const char* ad;
        int tablo;             // entry of the table list, or -1
        int aralik;            // the window breathes at every aralik-th Pencere call
        QPushButton* TForm1::*dugme;
        const char* satir;     // the log line after which the window is asked to close
        const char* sonSatir;  // the last line of a run that ends well
        const char* degistir;  // rows taken out by hand before the stopped run
        const char* sorgu;     // what the stopped run must leave as it was
    } durumlar[] = {
        {"Gümrükler", 8, 0, &TForm1::BitBtn3, "GUMRUKLER tablosu verileri işleniyor...", "Aktarım işlemi tamamlandı...",
         "DELETE FROM GUMRUKLER WHERE KODU IN (SELECT TOP 3 KODU FROM GUMRUKLER ORDER BY KODU)",
         "SELECT KODU, ADI, IPTAL FROM GUMRUKLER ORDER BY KODU"},
        {"GTIP", -1, 200, &TForm1::Button7, "GTIP2026 tablosu aktarılıyor. Lütfen bekleyiniz...", "",
         "DELETE FROM GTIP2002 WHERE GTIP LIKE '01%'", "SELECT COUNT(*), MIN(GTIP), MAX(GTIP) FROM GTIP2002"},
        {"Tamamlayıcı bilgi", -1, 200, &TForm1::Button9, "Tamamlayıcı bilgi tabloları yükleniyor...",
         " Adet tamamlayıcı tablo bilgisi yüklendi...",
         "DELETE FROM TAMAMLAYICIBILGI WHERE TAMAMLAYICIBILGIKODU IN (SELECT TOP 3 TAMAMLAYICIBILGIKODU FROM "
         "TAMAMLAYICIBILGI ORDER BY TAMAMLAYICIBILGIKODU)",
         "SELECT COUNT(*), MIN(TAMAMLAYICIBILGIKODU) FROM TAMAMLAYICIBILGI"},
    };
    for (const auto& d : durumlar) {
        // A clock that moves one millisecond per Pencere call: the window repaints at every
        // aralik-th call, so that the long copies do not spend their time painting.
        qint64 an = 0;
        TForm1::saatKancasi = [&an] { return ++an; };
        TForm1::tazelemeAraligiMs = d.aralik;
        TForm1& f = goster();
        if (d.tablo >= 0) f.ComboBox1->setCurrentIndex(d.tablo);
        const QString kapatSatiri = QString::fromUtf8(d.satir);
        bool istendi = false;
        QObject::connect(f.Memo1, &QPlainTextEdit::textChanged, &f, [&] {
            if (istendi || f.Memo1->document()->lastBlock().text() != kapatSatiri) return;
            istendi = true;
            QCoreApplication::postEvent(f.windowHandle(), new QCloseEvent);
        });
        for (const bool dur : {false, true}) {
            SCOPED_TRACE(std::string(d.ad) + (dur ? ": Evet" : ": Hayır"));
            if (dur) tablo(QString::fromUtf8(d.degistir));
            const QStringList once = dur ? tablo(QString::fromUtf8(d.sorgu)) : QStringList();
            kutular.clear();
            istendi = false;
            onaylar = {true};
            sorular = {dur};
            (f.*d.dugme)->click();
            ASSERT_TRUE(istendi) << f.logSatirlari().join(u'\n').toStdString();
            int soru = 0;
            for (const auto& [tur, metin] : kutular) {
                EXPECT_NE(tur, TForm1::Kutu::Hata) << metin.toStdString();
                if (tur != TForm1::Kutu::Soru) continue;
                ++soru;
                EXPECT_TRUE(metin.contains(QStringLiteral("İşlem durdurulup pencere kapatılsın mı?"))) << metin.toStdString();
            }
            EXPECT_EQ(soru, 1);
            const QString sonSatir = f.logSatirlari().value(f.logSatirlari().size() - 1);
            if (!dur) {
                EXPECT_TRUE(sonSatir.endsWith(QString::fromUtf8(d.sonSatir))) << sonSatir.toStdString();
                EXPECT_TRUE(sonSonuc().contains(QStringLiteral("==== Sonuç: tamamlandı"))) << sonSonuc().toStdString();
                QCoreApplication::processEvents();
                EXPECT_TRUE(f.isVisible());
                continue;
            }
            EXPECT_EQ(tablo(QString::fromUtf8(d.sorgu)), once);
            EXPECT_TRUE(sonSatir.startsWith(QStringLiteral("UYARI: İşlem kullanıcı isteğiyle durduruldu")))
                << f.logSatirlari().join(u'\n').toStdString();
            EXPECT_TRUE(sonSonuc().contains(QStringLiteral("==== Sonuç: kullanıcı isteğiyle durduruldu, tamamlanmadı")))
                << sonSonuc().toStdString();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !f.isVisible(); })) << "the window closes once stopped";
        }
    }
}

// Enter presses the focused button as Space does, the keypad's Enter too; "Ayarları Kaydet"
// confirms in the status bar.
TEST_F(CalisirkenTest, EnterPressesTheFocusedButton) {
    TForm1& f = goster();
    const struct {
        const char* ad;
        int tus;
        Qt::KeyboardModifiers degistirici;
    } durumlar[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier},
        {"Enter", Qt::Key_Enter, Qt::KeypadModifier},
    };
    for (const auto& d : durumlar) {
        SCOPED_TRACE(d.ad);
        f.clearLog();
        f.PageControl1->setCurrentIndex(0);
        f.BitBtn1->setFocus();
        ASSERT_TRUE(f.BitBtn1->hasFocus());
        QTest::keyClick(f.BitBtn1, Qt::Key(d.tus), d.degistirici);
        EXPECT_EQ(f.logSatirlari(), QStringList{QStringLiteral("KavanDB daha önceden oluşturulmamış")});

        f.statusBar()->clearMessage();
        f.PageControl1->setCurrentIndex(1);
        f.SpeedButton1->setFocus();
        ASSERT_TRUE(f.SpeedButton1->hasFocus());
        QTest::keyClick(f.SpeedButton1, Qt::Key(d.tus), d.degistirici);
        EXPECT_EQ(f.statusBar()->currentMessage(), QStringLiteral("Ayarlar kaydedildi."));
    }
    EXPECT_TRUE(kutular.isEmpty()) << kutular.value(0).second.toStdString();
}

bool kirmiziVar(QWidget* w) {
    const QImage resim = w->grab().toImage();
    for (int y = 0; y < resim.height(); ++y)
        for (int x = 0; x < resim.width(); ++x) {
            const QColor c = resim.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90) return true;
        }
    return false;
}

// The red captions turn grey when disabled; the status panel holds a whole tariff code; every
// command starts with the progress bar at 0; a failed save confirms nothing.
TEST_F(CalisirkenTest, DisabledRedButtonsStatusPanelAndProgressStart) {
    TForm1& f = goster();
    for (QPushButton* b : {f.Button9, f.Button10}) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_TRUE(kirmiziVar(b)) << "enabled, the caption is red";
        b->setEnabled(false);
        EXPECT_FALSE(kirmiziVar(b)) << "disabled, it must look so";
        EXPECT_EQ(b->palette().color(QPalette::Disabled, QPalette::ButtonText),
                  f.Button5->palette().color(QPalette::Disabled, QPalette::ButtonText));
        b->setEnabled(true);
    }

    f.setStatus(QStringLiteral("0101.10.10.00.00"));
    EXPECT_LE(f.Panel3->sizeHint().width(), f.Panel3->width()) << "the code is cut";

    f.setProgressRange(0, 16);
    f.setProgress(16);
    f.BitBtn1->click();
    EXPECT_EQ(f.ProgressBar1->value(), 0);

    // The settings file turned into a folder: the save fails, and the status bar says nothing.
    const QString ayar = dir.filePath(QStringLiteral("imcconnect.fle"));
    ASSERT_TRUE(QFile::remove(ayar));
    ASSERT_TRUE(QDir().mkdir(ayar));
    f.SpeedButton1->click();
    EXPECT_TRUE(f.statusBar()->currentMessage().isEmpty());
    ASSERT_EQ(kutular.size(), 1);
    EXPECT_EQ(kutular[0].first, TForm1::Kutu::Hata);
}

}  // namespace
