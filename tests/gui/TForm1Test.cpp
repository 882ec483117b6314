// The main window on the offscreen platform: its controls and captions after start-up, the
// log's conventions, Esc, the menu and its backup items, the number format and errors shown in a box.
#include "gui/TForm1.h"

#include "core/Modul.h"
#include "reftables/Katalog.h"
#include "db/DbError.h"
#include "common/TextFile.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct Kutu {
    TForm1::Kutu tur;
    QString metin;
};

class TForm1Test : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QList<Kutu> kutular;
    QList<bool> yanitlar;  // answers to confirmation boxes; empty: Cancel
    std::unique_ptr<TForm1> form;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        TForm1::kutuKancasi = [this](TForm1::Kutu tur, const QString& metin) {
            kutular.append({tur, metin});
            return tur == TForm1::Kutu::Onay ? (!yanitlar.isEmpty() && yanitlar.takeFirst()) : true;
        };
    }
    void TearDown() override {
        form.reset();
        TForm1::kutuKancasi = nullptr;
    }
    TForm1& ac(const QString& folder = {}, const QStringList& arguments = {}) {
        form = std::make_unique<TForm1>(folder.isEmpty() ? dir.path() : folder, arguments);
        return *form;
    }
    TForm1& gosterVeEtkinlestir() {
        TForm1& f = ac();
        f.show();
        f.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        return f;
    }
    template <class T>
    T* bul(const char* name) {
        T* w = form->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
};

struct Dugme {
    const char* ad;
    const char* baslik;
    const char* ipucu;
};

TEST_F(TForm1Test, StartsWithEveryControlCaptionedAndTheSettingsLoaded) {
    TForm1& f = ac(QString(), {QStringLiteral("GTIP"), QStringLiteral("fazla")});
    EXPECT_EQ(f.windowTitle(), QStringLiteral("KavanDB Veritabanı Oluşturma ve Güncelleme Modülü"));
    EXPECT_EQ(f.modul().PARAMETRE, QStringLiteral("GTIP"));

    const Dugme dugmeler[] = {
        {"BitBtn1", "KavanDB Kontrol", "Kavan veritabanının daha önceden oluşturulup oluşturulmadığını kontrol et"},
        {"BitBtn2", "KavanDB Oluştur", "Kavan veritabanını oluştur"},
        {"BitBtn3", " Tek Tablo Güncelle", "Sadece sol tarafta seçilen tablo güncellemesini yap"},
        {"Button5", "Tüm Tabloları Güncelle", "Bütün tablo güncellemelerini yeniden yap"},
        {"Button8", "En Son Değişen Tabloları Güncelle",
         "Sadece en son güncellemede değişmiş olan tablo güncellemelerini yap"},
        {"Button9", "Tamamlayıcı Bilgi Güncelle", "Sadece tamamlayıcı bilgi güncellemelerini yap"},
        {"Button7", "GTIP 2026 Tablosu Güncelle", "GTIP tablosu güncellemesini yap"},
        {"Button10", "Tüm Serbest Format Yazılarını Yükle", "Sadece tamamlayıcı bilgi güncellemelerini yap"},
        {"SpeedButton1", "Ayarları Kaydet", "Veritabanı bağlantı ayarlarını kaydet"},
        {"BitBtn4", "&Kapat", ""},
        {"Button1", "&Aktar", ""},
        {"Button2", "BankaDosyası  Düzenle", ""},
        {"Button3", "Özel İzinler Dosyası Aktarımı", ""},
        {"Button6", "Dosya Sifrele", ""},
        {"Button4", "GTIP Tablosu Aktarımı", ""},
    };
    for (const auto& d : dugmeler) {
        auto* b = bul<QAbstractButton>(d.ad);
        if (!b) continue;
        EXPECT_EQ(b->text(), QString::fromUtf8(d.baslik)) << d.ad;
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(d.ipucu)) << d.ad;
    }
    EXPECT_TRUE(f.Button7->font().bold());

    EXPECT_EQ(f.PageControl1->count(), 2);
    EXPECT_EQ(f.PageControl1->currentIndex(), 0);
    EXPECT_EQ(f.PageControl1->tabText(0), QStringLiteral("Tablo Güncellemeleri"));
    EXPECT_EQ(f.PageControl1->tabText(1), QStringLiteral("Bağlantı Ayarları"));
    EXPECT_EQ(f.GroupBox1->title(), QStringLiteral("Tek Tablo Güncelleme"));
    EXPECT_EQ(f.Label1->text(), QStringLiteral("Güncellenecek Tablo"));
    EXPECT_EQ(f.GroupBox2->title(), QStringLiteral(" Veritabanı Bağlantı Bilgileri "));
    EXPECT_EQ(f.Panel2->text(), QStringLiteral("En Son Değişen Tablolar"));
    EXPECT_EQ(f.Memo5->toPlainText(), QStringLiteral("Muafiyet Kodları, Belge Kodları, Gümrükler"));
    EXPECT_TRUE(f.Memo5->isReadOnly());
    EXPECT_EQ(f.Label2->text(), QStringLiteral("İşlemler"));
    EXPECT_EQ(f.Label3->text(), QStringLiteral("Uyarlama 6.20c (06.Ocak.2026)"));
    EXPECT_EQ(f.Panel3->text(), QStringLiteral(". . . . ."));
    EXPECT_GE(f.Panel3->width(), 112);
    EXPECT_TRUE(f.Panel3->font().bold());
    EXPECT_EQ(f.ProgressBar1->value(), 0);
    for (const char* etiket : {"Sunucu", "Veritabanı", "Kullanıcı", "Şifre"}) {
        bool var = false;
        for (QLabel* l : f.GroupBox2->findChildren<QLabel*>()) var |= l->text() == QString::fromUtf8(etiket);
        EXPECT_TRUE(var) << etiket;
    }

    EXPECT_EQ(f.ComboBox1->count(), 62);
    QStringList captions;
    for (int i = 0; i < f.ComboBox1->count(); ++i) captions.append(f.ComboBox1->itemText(i));
    EXPECT_EQ(captions, reftables::TabloKatalogu::basliklar());
    EXPECT_EQ(captions.value(0), QStringLiteral("Alıcı Satıcı İlişkileri Tablosu"));
    EXPECT_EQ(captions.value(61), QStringLiteral("Sipariş Türleri"));
    EXPECT_EQ(captions.value(26), QStringLiteral("GTIP Tablosu"));
    EXPECT_FALSE(f.ComboBox1->isEditable());
    EXPECT_EQ(f.ComboBox1->maxVisibleItems(), 10);

    EXPECT_EQ(f.logSatirlari(), QStringList{QString()});
    EXPECT_TRUE(f.Memo1->isReadOnly());
    EXPECT_TRUE(QFontInfo(f.Memo1->font()).fixedPitch());
    EXPECT_EQ(f.Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);

    // The settings file of an empty folder, in the boxes; the password masked with "*".
    EXPECT_EQ(f.Edit1->text(), QStringLiteral("(gömülü)"));
    EXPECT_EQ(f.Edit2->text(), QStringLiteral("KavanDB"));
    EXPECT_EQ(f.Edit3->text(), QStringLiteral("sa"));
    EXPECT_EQ(f.Edit4->text(), QString());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("imcconnect.fle"))));
    f.Edit4->setText(QStringLiteral("abc"));
    EXPECT_EQ(f.Edit4->echoMode(), QLineEdit::Password);
    EXPECT_EQ(f.Edit4->displayText(), QStringLiteral("***"));

    EXPECT_EQ(f.OpenDialog1->windowTitle(), QStringLiteral("Format Dosyası Yükleme..."));
    EXPECT_EQ(f.OpenDialog1->nameFilters(), QStringList{QStringLiteral("Format Dosyaları (*.rtf)")});
    EXPECT_EQ(f.OpenDialog1->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(f.OpenDialog1->defaultSuffix(), QStringLiteral("rtf"));
    EXPECT_TRUE(kutular.isEmpty());
}

TEST_F(TForm1Test, ShownWithItsClientAreaAndDeveloperControlsHidden) {
    TForm1& f = gosterVeEtkinlestir();
    EXPECT_EQ(f.centralWidget()->size(), QSize(837, 574));
    for (QWidget* w :
         {static_cast<QWidget*>(f.Button1), static_cast<QWidget*>(f.Button2), static_cast<QWidget*>(f.Button3),
          static_cast<QWidget*>(f.Button4), static_cast<QWidget*>(f.Button6), static_cast<QWidget*>(f.Memo2)})
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    for (QWidget* w :
         {static_cast<QWidget*>(f.BitBtn1), static_cast<QWidget*>(f.ComboBox1), static_cast<QWidget*>(f.Button10),
          static_cast<QWidget*>(f.Memo1), static_cast<QWidget*>(f.ProgressBar1), static_cast<QWidget*>(f.BitBtn4)})
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();

    f.ComboBox1->showPopup();
    const QAbstractItemView* liste = f.ComboBox1->view();
    ASSERT_GT(liste->sizeHintForRow(0), 0);
    EXPECT_EQ(liste->viewport()->height() / liste->sizeHintForRow(0), 10) << "rows visible when open";
    f.ComboBox1->hidePopup();
}

TEST_F(TForm1Test, EscClosesTheWindowLikeTheCloseButton) {
    TForm1& f = gosterVeEtkinlestir();
    ASSERT_TRUE(f.isVisible());
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &f, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(kutular.isEmpty()) << "closing asks nothing";
}

// With the table list open, Esc closes the list only (Esc with no list open: the test above).
TEST_F(TForm1Test, EscWithTheTableListOpenClosesOnlyTheList) {
    TForm1& f = gosterVeEtkinlestir();
    f.ComboBox1->setFocus();
    f.ComboBox1->showPopup();
    QWidget* liste = f.ComboBox1->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return liste->isVisible(); }));
    QWidget* hedef = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : liste;
    QTest::keyClick(QApplication::focusWidget() && QApplication::focusWidget()->window() == hedef->window()
                        ? QApplication::focusWidget()
                        : hedef,
                    Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !liste->isVisible(); }));
    EXPECT_TRUE(f.isVisible()) << "Esc on the open list must not close the window";

    // The key handed to the window itself while the list is open, as a window manager may.
    f.ComboBox1->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return liste->isVisible(); }));
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_TRUE(f.isVisible()) << "Esc on the window with the list open must not close it";
    f.ComboBox1->hidePopup();
}

// Qt's own texts (standard buttons, the edit boxes' context menus) are Turkish.
TEST_F(TForm1Test, QtOwnTextsAreTurkish) {
    ac();
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("İptal"));
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Copy"), QStringLiteral("&Kopyala"));
}

TEST_F(TForm1Test, MenuOffersOnlyTheBackupItems) {
    TForm1& f = gosterVeEtkinlestir();
    QAction* menu = f.Islemler1->menuAction();
    EXPECT_EQ(menu->text(), QStringLiteral("İşle&mler"));
    EXPECT_TRUE(f.menuBar()->actions().contains(menu));
    EXPECT_TRUE(menu->isEnabled());

    QStringList items;
    for (QAction* a : f.Islemler1->actions()) items.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items, (QStringList{"Serbest Yazı Yükle", "Tüm Serbest Format Yazılarını Yükle", "-",
                                  "Tamamlayıcı Bilgi Yükle", "-", "Tablo Güncelle", "-", "Veritabanını Yedekle",
                                  "Yedekten Geri Yükle..."}));
    for (QAction* a : {f.SerbestYazYkle1, f.TumSerbestFormatYazilariniYukle1, f.TamamlaycBilgiYkle1, f.TabloGuncelle1})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(f.Yedekle1->isEnabled());
    EXPECT_TRUE(f.GeriYukle1->isEnabled());
}

// The backup items on the folder's embedded server: a dated backup, then a restore after the
// question (Cancel changes nothing) that brings the rows of the backup back.
TEST_F(TForm1Test, BackupItemsBackUpAndRestoreAfterTheQuestion) {
    TForm1& f = ac();
    Modul& m = f.modul();
    m.DBMaster.execute(QStringLiteral("CREATE DATABASE [KavanDB]"));
    m.KavanDB.execute(QStringLiteral("create table T (A int null) insert into T values (1)"));
    f.Yedekle1->trigger();
    ASSERT_TRUE(kutular.isEmpty()) << kutular.value(0).metin.toStdString();
    const QStringList satirlar = f.logSatirlari();
    ASSERT_FALSE(satirlar.isEmpty());
    ASSERT_TRUE(satirlar.last().startsWith(QStringLiteral("Yedek alındı: KavanDB_"))) << satirlar.join(u'\n').toStdString();
    const QString dosya = satirlar.last().section(QStringLiteral(": "), 1);
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("data/yedek/") + dosya)));

    m.KavanDB.execute(QStringLiteral("insert into T values (2)"));
    const auto sayi = [&] { return m.KavanDB.execute(QStringLiteral("select count(*) from T")).first().rows.first().at(0).toInt(); };
    TForm1::yedekAdiKancasi = [&] { return dosya; };
    f.GeriYukle1->trigger();  // answered Cancel
    ASSERT_EQ(kutular.size(), 1);
    EXPECT_EQ(kutular[0].tur, TForm1::Kutu::Onay);
    EXPECT_EQ(sayi(), 2);
    yanitlar = {true};
    f.GeriYukle1->trigger();
    TForm1::yedekAdiKancasi = nullptr;
    EXPECT_EQ(kutular.size(), 2) << kutular.last().metin.toStdString();
    EXPECT_EQ(f.logSatirlari().last(), QStringLiteral("Geri yüklendi: ") + dosya);
    EXPECT_EQ(sayi(), 1);
}

TEST_F(TForm1Test, LogStartsWithAnEmptyLineAndKeepsItsLines) {
    TForm1& f = ac();
    f.Button4->click();
    EXPECT_EQ(f.logSatirlari(), (QStringList{"", "GTIP tablosu verileri işleniyor (2002 Öncesi) ..."}));
    f.clearLog();
    EXPECT_TRUE(f.logSatirlari().isEmpty());
    f.appendLog(QStringLiteral("bir"));
    f.appendLog(QString());
    f.appendLog(QStringLiteral("üç"));
    EXPECT_EQ(f.logSatirlari(), (QStringList{"bir", "", "üç"}));
}

TEST_F(TForm1Test, ProgressStatusAndCommandButtonsFollowTheCommands) {
    TForm1& f = ac();
    f.setProgress(40);
    f.setProgressRange(0, 10);
    EXPECT_EQ(f.ProgressBar1->value(), 10) << "a position beyond the new range is pulled in, not reset";
    f.setProgress(25);
    EXPECT_EQ(f.ProgressBar1->value(), 10);
    f.setProgress(3);
    EXPECT_EQ(f.ProgressBar1->value(), 3);
    f.setStatus(QStringLiteral("0101.10"));
    EXPECT_EQ(f.Panel3->text(), QStringLiteral("0101.10"));

    f.setCommandsEnabled(false);
    for (QWidget* b :
         {static_cast<QWidget*>(f.BitBtn1), static_cast<QWidget*>(f.BitBtn2), static_cast<QWidget*>(f.BitBtn3),
          static_cast<QWidget*>(f.BitBtn4), static_cast<QWidget*>(f.Button5), static_cast<QWidget*>(f.Button7),
          static_cast<QWidget*>(f.Button8), static_cast<QWidget*>(f.Button9), static_cast<QWidget*>(f.Button10)})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(f.SpeedButton1->isEnabled());
    EXPECT_TRUE(f.ComboBox1->isEnabled());
    f.setCommandsEnabled(true);
    EXPECT_TRUE(f.Button7->isEnabled());

    yanitlar = {true};
    EXPECT_TRUE(f.confirm(QStringLiteral("Emin misiniz?")));
    EXPECT_FALSE(f.confirm(QStringLiteral("Yine?")));
    ASSERT_EQ(kutular.size(), 2);
    EXPECT_EQ(kutular[0].tur, TForm1::Kutu::Onay);
    EXPECT_EQ(kutular[1].metin, QStringLiteral("Yine?"));
}

TEST_F(TForm1Test, SettingsPageSavesAndLeavingTheDatabaseBoxTakesTheName) {
    TForm1& f = gosterVeEtkinlestir();
    f.PageControl1->setCurrentIndex(1);
    f.Edit1->setText(QStringLiteral("SRV"));
    f.Edit2->setText(QStringLiteral("YeniDB"));
    f.Edit4->setText(QStringLiteral("gizli"));
    f.SpeedButton1->click();
    const QStringList lines = common::readLines(dir.filePath(QStringLiteral("imcconnect.fle")));
    EXPECT_EQ(lines.mid(0, 3), (QStringList{"SRV", "YeniDB", "sa"}));
    EXPECT_EQ(f.modul().ActiveDatabaseName, QStringLiteral("KavanDB"));
    EXPECT_TRUE(f.modul().KavanDB.connectionString().contains(QStringLiteral("Initial Catalog=YeniDB;")));

    f.Edit2->setFocus();
    ASSERT_TRUE(f.Edit2->hasFocus());
    f.Edit3->setFocus();
    EXPECT_EQ(f.modul().ActiveDatabaseName, QStringLiteral("YeniDB"));

    f.Edit2->setFocus();
    f.Edit2->clear();
    f.Edit1->setFocus();
    EXPECT_EQ(f.modul().ActiveDatabaseName, QStringLiteral("KavanDB"));
    EXPECT_TRUE(f.logSatirlari() == QStringList{QString()}) << "no log line, no password shown";
    EXPECT_TRUE(kutular.isEmpty());

    // Saved with the box empty: refused in a box, the file keeps the name it had.
    f.SpeedButton1->click();
    ASSERT_EQ(kutular.size(), 1);
    EXPECT_EQ(kutular[0].tur, TForm1::Kutu::Hata);
    EXPECT_TRUE(kutular[0].metin.startsWith(QStringLiteral("Veritabanı adı boş: "))) << kutular[0].metin.toStdString();
    EXPECT_EQ(common::readLines(dir.filePath(QStringLiteral("imcconnect.fle"))).value(1), QStringLiteral("YeniDB"));
}

TEST_F(TForm1Test, ErrorOfAHandlerIsShownAndTheWindowStaysUsable) {
    TForm1& f = ac();
    f.Button4->click();
    // The settings file turned into a folder: saving fails in the real file layer.
    const QString ayar = dir.filePath(QStringLiteral("imcconnect.fle"));
    ASSERT_TRUE(QFile::remove(ayar));
    ASSERT_TRUE(QDir().mkdir(ayar));
    f.SpeedButton1->click();
    ASSERT_EQ(kutular.size(), 1);
    EXPECT_EQ(kutular[0].tur, TForm1::Kutu::Hata);
    EXPECT_TRUE(kutular[0].metin.startsWith(QStringLiteral("Dosya yazılamadı"))) << kutular[0].metin.toStdString();

    db::ErrorRecord r;
    r.description = QStringLiteral("Geçersiz nesne adı 'GUMRUKLER'.");
    r.number = 208;
    f.calistir([r] { throw db::DbError({r}); });
    ASSERT_EQ(kutular.size(), 2);
    EXPECT_EQ(kutular[1].metin, QStringLiteral("Geçersiz nesne adı 'GUMRUKLER'."));

    f.Button4->click();
    EXPECT_EQ(f.logSatirlari().size(), 3) << "earlier lines kept, the next handler runs";
    EXPECT_TRUE(f.BitBtn1->isEnabled());
}

TEST_F(TForm1Test, SettingsThatCannotBeWrittenAtStartAreShownAndTheWindowOpens) {
    QFile dosya(dir.filePath(QStringLiteral("dosya")));
    ASSERT_TRUE(dosya.open(QIODevice::WriteOnly));
    dosya.close();
    TForm1& f = ac(dir.filePath(QStringLiteral("dosya/arac")));
    ASSERT_EQ(kutular.size(), 1);
    EXPECT_EQ(kutular[0].tur, TForm1::Kutu::Hata);
    EXPECT_TRUE(kutular[0].metin.contains(QStringLiteral("imcconnect.fle")));
    f.Button4->click();
    EXPECT_EQ(f.logSatirlari().size(), 2);
}

// Run once more by ctest under an English locale: the format must not follow it.
TEST_F(TForm1Test, NumberFormatIsCommaDecimalsAndDotThousandsWhateverTheLocale) {
    if (qEnvironmentVariable("LC_ALL").startsWith(QStringLiteral("en_US"))) {
        EXPECT_EQ(QLocale::system().decimalPoint(), QStringLiteral(".")) << "the run's premise";
    }
    ac();
    const QLocale bicim;
    EXPECT_EQ(bicim.decimalPoint(), QStringLiteral(","));
    EXPECT_EQ(bicim.groupSeparator(), QStringLiteral("."));
    EXPECT_EQ(bicim.toString(1234567.5, 'f', 2), QStringLiteral("1.234.567,50"));
    bool ok = false;
    EXPECT_DOUBLE_EQ(bicim.toDouble(QStringLiteral("1.234,5"), &ok), 1234.5);
    EXPECT_TRUE(ok);
}

}  // namespace

// The command buttons run their commands in the window: the check, the single-table update
// with nothing chosen, with Cancel, and with OK, on the embedded engine in the tool's folder.
TEST_F(TForm1Test, CommandButtonsRunTheirCommands) {
    TForm1& f = ac();
    EXPECT_EQ(f.ComboBox1->currentIndex(), -1);
    f.BitBtn3->click();
    EXPECT_TRUE(kutular.isEmpty());
    EXPECT_EQ(f.logSatirlari(), QStringList{QString()}) << "no entry chosen: nothing at all";

    f.BitBtn1->click();
    EXPECT_EQ(f.logSatirlari(), QStringList{QStringLiteral("KavanDB daha önceden oluşturulmamış")});

    f.ComboBox1->setCurrentIndex(8);
    f.BitBtn3->click();
    EXPECT_EQ(f.logSatirlari(),
              QStringList{QStringLiteral("KavanDB veritabanı oluşturulmamış! Tablo güncelleme yapılamaz...")});
    EXPECT_TRUE(kutular.isEmpty());

    // No delivery in the folder: nothing is created, the refusal is logged.
    f.BitBtn2->click();
    ASSERT_EQ(f.logSatirlari().size(), 1);
    EXPECT_TRUE(f.logSatirlari()[0].startsWith(QStringLiteral("HATA: Tablolar klasörü bulunamadı: ")));
    EXPECT_TRUE(kutular.isEmpty());

    // An empty schema script and no data files: created, then the population stops at its
    // first data file with the error in a box.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Tablolar")));
    QFile betik(QDir(dir.path()).filePath(QStringLiteral("Tablolar/KavanDB.sql")));
    ASSERT_TRUE(betik.open(QIODevice::WriteOnly));
    betik.close();
    f.BitBtn2->click();
    EXPECT_EQ(
        f.logSatirlari().mid(0, 3),
        (QStringList{"KavanDB veritabanı oluşturuldu...", "KavanDB veritabanı tabloları başarılı bir şekilde oluşturuldu...",
                     "UYARI: Tablo veri aktarım işlemleri uzun sürebilir.Lütfen İŞLEM TAMAM a kadar bekleyiniz..."}));
    ASSERT_EQ(kutular.size(), 1);
    EXPECT_EQ(kutular[0].tur, TForm1::Kutu::Hata);
    kutular.clear();

    f.BitBtn3->click();  // answered Cancel
    ASSERT_EQ(kutular.size(), 1);
    EXPECT_EQ(kutular[0].metin, QStringLiteral("Gümrükler Tablosu' nu güncellemek istiyor musunuz?"));
    EXPECT_TRUE(f.logSatirlari().isEmpty());

    // OK, but the data file is missing: the error is shown in a box and the window goes on.
    yanitlar = {true};
    f.BitBtn3->click();
    ASSERT_EQ(kutular.size(), 3);
    EXPECT_EQ(kutular[2].tur, TForm1::Kutu::Hata);
    EXPECT_TRUE(kutular[2].metin.contains(QStringLiteral("Gumrukler.txt"))) << kutular[2].metin.toStdString();
    // The creation above stopped on its error: Kontrol says the set-up did not finish.
    f.BitBtn1->click();
    ASSERT_EQ(f.logSatirlari().size(), 1);
    EXPECT_TRUE(f.logSatirlari()[0].startsWith(QStringLiteral("KavanDB oluşturulmuş ama kurulumu tamamlanmamış: ")))
        << f.logSatirlari()[0].toStdString();
}

TEST_F(TForm1Test, HiddenDeveloperButtonsRunTheirCommands) {
    TForm1& f = ac();
    QTemporaryDir calisma;
    ASSERT_TRUE(calisma.isValid());
    const QString eski = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(calisma.path()));
    common::writeLines(calisma.filePath(QStringLiteral("Bankalar.txt")), {QStringLiteral("000000000001Banka-şube")});
    f.Button2->click();
    QDir::setCurrent(eski);
    EXPECT_EQ(f.logSatirlari(), QStringList{QStringLiteral("000000000001BANKA") + QString(30, u' ') +
                                            QStringLiteral("ŞUBE") + QString(31, u' ')});
    EXPECT_TRUE(QFile::exists(calisma.filePath(QStringLiteral("Bankalar2.txt"))));

    // No plain sources: the first file stops the button, shown in a box, the log cleared.
    f.Button6->click();
    ASSERT_EQ(kutular.size(), 1);
    EXPECT_EQ(kutular[0].tur, TForm1::Kutu::Hata);
    EXPECT_TRUE(kutular[0].metin.contains(QStringLiteral("BelgeKodlari.txt"))) << kutular[0].metin.toStdString();
    EXPECT_TRUE(f.logSatirlari().isEmpty());

    // No database: the connection fails before the log line, shown in a box.
    f.Button3->click();
    ASSERT_EQ(kutular.size(), 2);
    EXPECT_EQ(kutular[1].tur, TForm1::Kutu::Hata);
    EXPECT_TRUE(f.logSatirlari().isEmpty());
    for (QPushButton* b : {f.Button1, f.Button2, f.Button3, f.Button4, f.Button6}) EXPECT_FALSE(b->isVisible());
}

// "GTIP 2026 Tablosu Güncelle" on the sample delivery: the nine command buttons are off at every
// step of the progress bar, the codes' and the documents', and on again once the run has ended.
TEST_F(TForm1Test, TariffButtonRefillsWithTheCommandButtonsOffForTheWholeRun) {
    QDir hedef(dir.path());
    ASSERT_TRUE(hedef.mkdir(QStringLiteral("Tablolar")));
    const QString kaynak = QStringLiteral(KAVANDB_SAMPLE);
    for (const QString& ad : QDir(kaynak).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(kaynak + u'/' + ad, hedef.filePath(QStringLiteral("Tablolar/") + ad)));
    TForm1& f = ac();
    f.BitBtn2->click();
    // The creation goes on into the population, which asks the tariff question once.
    ASSERT_EQ(kutular.size(), 1) << kutular.value(1).metin.toStdString();
    kutular.clear();

    QList<QPair<int, bool>> adimlar;  // progress position, every command button enabled
    QObject::connect(f.ProgressBar1, &QProgressBar::valueChanged, [&](int deger) {
        bool acik = true;
        for (QWidget* b :
             {static_cast<QWidget*>(f.BitBtn1), static_cast<QWidget*>(f.BitBtn2), static_cast<QWidget*>(f.BitBtn3),
              static_cast<QWidget*>(f.BitBtn4), static_cast<QWidget*>(f.Button5), static_cast<QWidget*>(f.Button7),
              static_cast<QWidget*>(f.Button8), static_cast<QWidget*>(f.Button9), static_cast<QWidget*>(f.Button10)})
            acik = acik && b->isEnabled();
        adimlar.append({deger, acik});
    });
    yanitlar = {true};
    f.Button7->click();
    ASSERT_EQ(kutular.size(), 1) << kutular.last().metin.toStdString();
    EXPECT_EQ(kutular[0].metin, QStringLiteral("GTIP2026 Tablosunu güncellemek istiyor musunuz?"));
    EXPECT_TRUE(f.logSatirlari().contains(QStringLiteral("GTIP2026 tablosu başarılı bir şekilde yüklenmiştir...")));
    EXPECT_EQ(f.Panel3->text(), QStringLiteral("......"));
    EXPECT_EQ(f.ProgressBar1->maximum(), 16);
    int kapali = 0;
    for (const auto& [deger, acik] : adimlar) {
        EXPECT_FALSE(acik) << "a button was on at position " << deger;
        if (!acik) ++kapali;
    }
    EXPECT_GE(kapali, 200 + 16) << "the copy and the documents moved the bar";
    EXPECT_TRUE(f.Button7->isEnabled());
    EXPECT_TRUE(f.BitBtn4->isEnabled());

    // The table list's entry reaches the same update and asks its own question too.
    kutular.clear();
    yanitlar = {true, false};
    f.ComboBox1->setCurrentIndex(26);
    f.BitBtn3->click();
    ASSERT_EQ(kutular.size(), 2);
    EXPECT_EQ(kutular[1].metin, QStringLiteral("GTIP2026 Tablosunu güncellemek istiyor musunuz?"));
    EXPECT_EQ(f.logSatirlari(), QStringList{QStringLiteral("Aktarım işlemi tamamlandı...")});
}
