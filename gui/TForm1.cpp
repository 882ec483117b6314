// The main window's controls, layout and the Pencere services. Only what a person sees lives
// here; the commands are in their own folders and reach this window through Pencere.
#include "gui/TForm1.h"

#include "core/Ayarlar.h"
#include "core/Baslangic.h"
#include "core/CalismaKipi.h"
#include "core/Durdurma.h"
#include "core/HataMesaji.h"
#include "core/KlasorKilidi.h"
#include "komutlar/Kancalar.h"
#include "provisioning/Veritabani.h"
#include "provisioning/Yedek.h"
#include "reftables/Katalog.h"
#include "reftables/Komutlar.h"
#include "reftables/Banka.h"
#include "reftables/OzelIzinler.h"
#include "reftables/Sifreleme.h"
#include "texts/Tamamlayici.h"
#include "texts/Yazilar.h"
#include "tariff/Guncelle.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <memory>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFocusEvent>
#include <QDir>
#include <QFontDatabase>
#include <QInputDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QTranslator>
#include <QToolButton>
#include <QVBoxLayout>

std::function<bool(TForm1::Kutu, const QString&)> TForm1::kutuKancasi;
std::function<QStringList()> TForm1::dosyaKancasi;
std::function<QString()> TForm1::yedekAdiKancasi;
int TForm1::tazelemeAraligiMs = 40;
std::function<qint64()> TForm1::saatKancasi;

namespace {

const QString kBaslik = QStringLiteral("KavanDB Veritabanı Oluşturma ve Güncelleme Modülü");
const QString kVeritabaniAdiKomutu = QStringLiteral("Veritabanı adı");
constexpr int kIstemciGenislik = 837;
constexpr int kIstemciYukseklik = 574;

// The password box shows "*" for every character, whatever the platform's style would draw.
class YildizStili : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return u'*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Qt's own texts (standard buttons, context menus, the file dialog) in Turkish, from Qt's
// translation files (Debian: qt6-translations-l10n); once per application.
void qtCevirisiniYukle() {
    static bool yuklendi = false;
    if (yuklendi || !QCoreApplication::instance()) return;
    yuklendi = true;
    auto* ceviri = new QTranslator(QCoreApplication::instance());
    if (ceviri->load(QLocale(QLocale::Turkish, QLocale::Turkey), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(ceviri);
    else
        delete ceviri;
}

// The tool's emblem (window icon and the picture of the action panel): a database drum.
QPixmap amblem(int boyut) {
    QPixmap resim(boyut, boyut);
    resim.fill(Qt::transparent);
    QPainter p(&resim);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = boyut * 0.7, x = (boyut - w) / 2, eh = boyut * 0.18, h = boyut * 0.72;
    const qreal y = (boyut - h - eh) / 2;
    QLinearGradient g(x, 0, x + w, 0);
    g.setColorAt(0, QColor(30, 70, 140));
    g.setColorAt(0.5, QColor(80, 140, 220));
    g.setColorAt(1, QColor(30, 70, 140));
    QPainterPath govde;
    govde.moveTo(x, y + eh / 2);
    govde.lineTo(x, y + h + eh / 2);
    govde.arcTo(x, y + h, w, eh, 180, 180);
    govde.lineTo(x + w, y + eh / 2);
    govde.closeSubpath();
    p.setPen(QPen(QColor(20, 40, 90), qMax(1.0, boyut / 48.0)));
    p.setBrush(g);
    p.drawPath(govde);
    for (int i = 1; i <= 2; ++i) p.drawArc(QRectF(x, y + h * i / 3, w, eh), 180 * 16, 180 * 16);
    p.setBrush(QColor(150, 190, 240));
    p.drawEllipse(QRectF(x, y, w, eh));
    return resim;
}

QPushButton* dugme(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    if (!hint.isEmpty()) b->setToolTip(hint);
    return b;
}

QLabel* serit(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setAutoFillBackground(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::Window, QColor(40, 60, 100));
    pal.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(pal);
    l->setContentsMargins(6, 2, 6, 2);
    return l;
}

// Red only while the button can be pressed: the disabled group keeps the style's grey.
void kirmiziYazi(QPushButton* b) {
    QPalette pal = b->palette();
    for (const QPalette::ColorGroup grup : {QPalette::Active, QPalette::Inactive})
        pal.setColor(grup, QPalette::ButtonText, Qt::red);
    b->setPalette(pal);
}

}  // namespace

TForm1::TForm1(const QString& toolFolder, const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), modul_(toolFolder, *this) {
    saat_.start();
    qtCevirisiniYukle();
    komutlar::kancalariKur(modul_);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kBaslik);
    setWindowIcon(QIcon(amblem(64)));

    auto* merkez = new QWidget(this);
    auto* dikey = new QVBoxLayout(merkez);
    dikey->setContentsMargins(4, 4, 4, 4);
    PageControl1 = new QTabWidget(merkez);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(tabloSayfasiKur(), QStringLiteral("Tablo Güncellemeleri"));
    PageControl1->addTab(ayarSayfasiKur(), QStringLiteral("Bağlantı Ayarları"));
    PageControl1->setCurrentIndex(0);
    dikey->addWidget(PageControl1, 1);

    auto* altSerit = new QHBoxLayout;
    BitBtn4 = dugme(merkez, "BitBtn4", QStringLiteral("&Kapat"), QString());
    BitBtn4->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    BitBtn4->setMinimumWidth(100);
    altSerit->addStretch(1);
    altSerit->addWidget(BitBtn4);
    dikey->addLayout(altSerit);
    setCentralWidget(merkez);

    menuKur();
    // Short confirmations (the settings saved) that must be seen from either page.
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));

    OpenDialog1 = new QFileDialog(this, QStringLiteral("Format Dosyası Yükleme..."), QString(),
                                  QStringLiteral("Format Dosyaları (*.rtf)"));
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setFileMode(QFileDialog::ExistingFiles);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setDefaultSuffix(QStringLiteral("rtf"));

    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(TabloGuncelle1, &QAction::triggered, this, [this] { BitBtn3Click(); });
    connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    connect(Button8, &QPushButton::clicked, this, [this] { Button8Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
    connect(Button7, &QPushButton::clicked, this, [this] { Button7Click(); });
    connect(Button9, &QPushButton::clicked, this, [this] { TamamlaycBilgiYkle1Click(); });
    connect(TamamlaycBilgiYkle1, &QAction::triggered, this, [this] { TamamlaycBilgiYkle1Click(); });
    connect(Button10, &QPushButton::clicked, this, [this] { Button10Click(); });
    connect(TumSerbestFormatYazilariniYukle1, &QAction::triggered, this, [this] { Button10Click(); });
    connect(SerbestYazYkle1, &QAction::triggered, this, [this] { SerbestYazYkle1Click(); });
    Edit2->installEventFilter(this);
    // Esc presses the close button, as the form's cancel button, but only while no drop-down
    // list is open: then it closes the list (a window manager may hand the key to the window).
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, [this] {
        if (ComboBox1->view()->isVisible()) {
            ComboBox1->hidePopup();
            return;
        }
        if (!listeYeniKapandi_) BitBtn4->click();
    });
    // The list may close on the same Esc before the shortcut is tried.
    ComboBox1->view()->installEventFilter(this);
    // Enter on a focused button presses it, as Space does.
    for (QAbstractButton* b : dugmeler()) b->installEventFilter(this);

    resize(kIstemciGenislik,
           kIstemciYukseklik + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    if (const QScreen* ekran = screen()) {
        QRect alan = ekran->availableGeometry();
        move(alan.center() - QPoint(width() / 2, height() / 2));
    }

    FormCreate(arguments);
}

TForm1::~TForm1() {
    // Tearing the window down moves the focus too; that is not the person leaving the box.
    Edit2->removeEventFilter(this);
    ComboBox1->view()->removeEventFilter(this);
    for (QAbstractButton* b : dugmeler()) b->removeEventFilter(this);
}

QWidget* TForm1::tabloSayfasiKur() {
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    auto* dikey = new QVBoxLayout(TabSheet1);
    dikey->setContentsMargins(4, 4, 4, 4);
    dikey->setSpacing(0);
    dikey->addWidget(eylemPaneliKur());

    Memo1 = new QPlainTextEdit(TabSheet1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    // Named families first: some systems' default monospace family is not reported as fixed pitch.
    QFont sabit = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    sabit.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
                       QStringLiteral("Courier New"), sabit.family()});
    sabit.setStyleHint(QFont::TypeWriter);
    sabit.setFixedPitch(true);
    Memo1->setFont(sabit);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setWordWrapMode(QTextOption::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The selection stays visible when the log loses focus.
    QPalette pal = Memo1->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    Memo1->setPalette(pal);
    dikey->addSpacing(2);
    dikey->addWidget(Memo1, 1);

    // Developer controls sit on the log area but are never shown.
    Button1 = dugme(Memo1, "Button1", QStringLiteral("&Aktar"), QString());
    Button2 = dugme(Memo1, "Button2", QStringLiteral("BankaDosyası  Düzenle"), QString());
    Button3 = dugme(Memo1, "Button3", QStringLiteral("Özel İzinler Dosyası Aktarımı"), QString());
    Button6 = dugme(Memo1, "Button6", QStringLiteral("Dosya Sifrele"), QString());
    Button4 = dugme(Memo1, "Button4", QStringLiteral("GTIP Tablosu Aktarımı"), QString());
    Memo2 = new QPlainTextEdit(Memo1);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    for (QWidget* w : {static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button2), static_cast<QWidget*>(Button3),
                       static_cast<QWidget*>(Button6), static_cast<QWidget*>(Button4), static_cast<QWidget*>(Memo2)})
        w->hide();

    auto* alt = new QHBoxLayout;
    alt->setContentsMargins(0, 2, 0, 0);
    Panel3 = new QLabel(QStringLiteral(". . . . ."), TabSheet1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    QFont kalin = Panel3->font();
    kalin.setBold(true);
    Panel3->setFont(kalin);
    // Wide enough for a whole tariff code, which the tariff update shows here.
    Panel3->setText(QStringLiteral("0000.00.00.00.00"));
    Panel3->setFixedWidth(qMax(112, Panel3->sizeHint().width()));
    Panel3->setText(QStringLiteral(". . . . ."));
    ProgressBar1 = new QProgressBar(TabSheet1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    alt->addWidget(Panel3);
    alt->addWidget(ProgressBar1, 1);
    dikey->addLayout(alt);
    return TabSheet1;
}

QWidget* TForm1::eylemPaneliKur() {
    auto* panel = new QWidget(TabSheet1);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* dikey = new QVBoxLayout(panel);
    dikey->setContentsMargins(0, 0, 0, 0);
    dikey->setSpacing(0);
    auto* yatay = new QHBoxLayout;
    yatay->setSpacing(8);

    auto* vtDugmeleri = new QVBoxLayout;
    BitBtn1 = dugme(panel, "BitBtn1", QStringLiteral("KavanDB Kontrol"),
                    QStringLiteral("Kavan veritabanının daha önceden oluşturulup oluşturulmadığını kontrol et"));
    BitBtn2 = dugme(panel, "BitBtn2", QStringLiteral("KavanDB Oluştur"), QStringLiteral("Kavan veritabanını oluştur"));
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    for (QPushButton* b : {BitBtn1, BitBtn2}) {
        b->setMinimumSize(130, 56);
        vtDugmeleri->addWidget(b);
    }
    vtDugmeleri->addStretch(1);
    yatay->addLayout(vtDugmeleri);

    GroupBox1 = new QGroupBox(QStringLiteral("Tek Tablo Güncelleme"), panel);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* grup = new QVBoxLayout(GroupBox1);
    Label1 = new QLabel(QStringLiteral("Güncellenecek Tablo"), GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    ComboBox1->setMaxVisibleItems(10);
    // A list popup, not the style's menu-like one that ignores the number of visible rows.
    ComboBox1->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    ComboBox1->addItems(reftables::TabloKatalogu::basliklar());
    // No entry is chosen at start: the single-table button then does nothing at all.
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setMinimumWidth(230);
    BitBtn3 = dugme(GroupBox1, "BitBtn3", QStringLiteral(" Tek Tablo Güncelle"),
                    QStringLiteral("Sadece sol tarafta seçilen tablo güncellemesini yap"));
    BitBtn3->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    grup->addWidget(Label1);
    grup->addWidget(ComboBox1);
    grup->addSpacing(8);
    grup->addWidget(BitBtn3);
    grup->addStretch(1);
    yatay->addWidget(GroupBox1);

    auto* komutlar = new QVBoxLayout;
    komutlar->setSpacing(3);
    Button5 = dugme(panel, "Button5", QStringLiteral("Tüm Tabloları Güncelle"),
                    QStringLiteral("Bütün tablo güncellemelerini yeniden yap"));
    Button8 = dugme(panel, "Button8", QStringLiteral("En Son Değişen Tabloları Güncelle"),
                    QStringLiteral("Sadece en son güncellemede değişmiş olan tablo güncellemelerini yap"));
    Button9 = dugme(panel, "Button9", QStringLiteral("Tamamlayıcı Bilgi Güncelle"),
                    QStringLiteral("Sadece tamamlayıcı bilgi güncellemelerini yap"));
    Button7 = dugme(panel, "Button7", QStringLiteral("GTIP 2026 Tablosu Güncelle"),
                    QStringLiteral("GTIP tablosu güncellemesini yap"));
    Button10 = dugme(panel, "Button10", QStringLiteral("Tüm Serbest Format Yazılarını Yükle"),
                     QStringLiteral("Sadece tamamlayıcı bilgi güncellemelerini yap"));
    QFont kalin = Button7->font();
    kalin.setBold(true);
    Button7->setFont(kalin);
    Button7->setMinimumHeight(42);
    kirmiziYazi(Button9);
    kirmiziYazi(Button10);
    for (QPushButton* b : {Button5, Button8, Button9, Button7, Button10}) {
        b->setMinimumWidth(240);
        komutlar->addWidget(b);
    }
    komutlar->addStretch(1);
    yatay->addLayout(komutlar);

    yatay->addStretch(1);
    Image1 = new QLabel(panel);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(amblem(110));
    Image1->setAlignment(Qt::AlignCenter);
    yatay->addWidget(Image1);
    dikey->addLayout(yatay);

    dikey->addSpacing(4);
    Panel2 = serit(panel, "Panel2", QStringLiteral("En Son Değişen Tablolar"));
    dikey->addWidget(Panel2);
    Memo5 = new QPlainTextEdit(panel);
    Memo5->setObjectName(QStringLiteral("Memo5"));
    Memo5->setReadOnly(true);
    Memo5->setPlainText(QStringLiteral("Muafiyet Kodları, Belge Kodları, Gümrükler"));
    Memo5->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo5->setFixedHeight(Memo5->fontMetrics().lineSpacing() * 2 + 6);
    dikey->addWidget(Memo5);

    Panel4 = new QWidget(panel);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setAutoFillBackground(true);
    QPalette koyu = Panel4->palette();
    koyu.setColor(QPalette::Window, QColor(40, 40, 48));
    koyu.setColor(QPalette::WindowText, Qt::white);
    Panel4->setPalette(koyu);
    auto* seritDuzen = new QHBoxLayout(Panel4);
    seritDuzen->setContentsMargins(6, 2, 6, 2);
    Label2 = new QLabel(QStringLiteral("İşlemler"), Panel4);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3 = new QLabel(QStringLiteral("Uyarlama 6.20c (06.Ocak.2026)"), Panel4);
    Label3->setObjectName(QStringLiteral("Label3"));
    QFont seritYazi = Label2->font();
    seritYazi.setBold(true);
    Label2->setFont(seritYazi);
    seritDuzen->addWidget(Label2);
    seritDuzen->addStretch(1);
    seritDuzen->addWidget(Label3);
    dikey->addSpacing(2);
    dikey->addWidget(Panel4);
    return panel;
}

QWidget* TForm1::ayarSayfasiKur() {
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    auto* sayfa = new QVBoxLayout(TabSheet2);
    GroupBox2 = new QGroupBox(QStringLiteral(" Veritabanı Bağlantı Bilgileri "), TabSheet2);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setMaximumWidth(360);
    auto* grup = new QVBoxLayout(GroupBox2);
    const struct {
        const char* etiketAdi;
        QString etiket;
        QLineEdit** kutu;
        const char* kutuAdi;
    } alanlar[] = {
        {"Label4", QStringLiteral("Sunucu"), &Edit1, "Edit1"},
        {"Label5", QStringLiteral("Veritabanı"), &Edit2, "Edit2"},
        {"Label6", QStringLiteral("Kullanıcı"), &Edit3, "Edit3"},
        {"Label7", QStringLiteral("Şifre"), &Edit4, "Edit4"},
    };
    for (const auto& a : alanlar) {
        auto* etiket = new QLabel(a.etiket, GroupBox2);
        etiket->setObjectName(QLatin1String(a.etiketAdi));
        *a.kutu = new QLineEdit(GroupBox2);
        (*a.kutu)->setObjectName(QLatin1String(a.kutuAdi));
        (*a.kutu)->setMinimumWidth(280);
        etiket->setBuddy(*a.kutu);
        grup->addWidget(etiket);
        grup->addWidget(*a.kutu);
        grup->addSpacing(4);
    }
    auto* yildiz = new YildizStili;
    yildiz->setParent(Edit4);
    Edit4->setStyle(yildiz);
    Edit4->setEchoMode(QLineEdit::Password);

    SpeedButton1 = new QToolButton(GroupBox2);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("Ayarları Kaydet"));
    SpeedButton1->setToolTip(QStringLiteral("Veritabanı bağlantı ayarlarını kaydet"));
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SpeedButton1->setMinimumHeight(30);
    grup->addSpacing(6);
    grup->addWidget(SpeedButton1, 0, Qt::AlignLeft);

    sayfa->addWidget(GroupBox2, 0, Qt::AlignLeft | Qt::AlignTop);
    sayfa->addStretch(1);
    return TabSheet2;
}

void TForm1::menuKur() {
    Islemler1 = menuBar()->addMenu(QStringLiteral("İşle&mler"));
    Islemler1->setObjectName(QStringLiteral("Islemler1"));
    SerbestYazYkle1 = Islemler1->addAction(QStringLiteral("Serbest Yazı Yükle"));
    SerbestYazYkle1->setObjectName(QStringLiteral("SerbestYazYkle1"));
    TumSerbestFormatYazilariniYukle1 = Islemler1->addAction(QStringLiteral("Tüm Serbest Format Yazılarını Yükle"));
    TumSerbestFormatYazilariniYukle1->setObjectName(QStringLiteral("TumSerbestFormatYazilariniYukle1"));
    TumSerbestFormatYazilariniYukle1->setEnabled(false);
    Islemler1->addSeparator();
    TamamlaycBilgiYkle1 = Islemler1->addAction(QStringLiteral("Tamamlayıcı Bilgi Yükle"));
    TamamlaycBilgiYkle1->setObjectName(QStringLiteral("TamamlaycBilgiYkle1"));
    Islemler1->addSeparator();
    TabloGuncelle1 = Islemler1->addAction(QStringLiteral("Tablo Güncelle"));
    TabloGuncelle1->setObjectName(QStringLiteral("TabloGuncelle1"));
    // The window's own items stay closed for good; only the backup items can be chosen.
    for (QAction* a : {SerbestYazYkle1, TumSerbestFormatYazilariniYukle1, TamamlaycBilgiYkle1, TabloGuncelle1})
        a->setEnabled(false);
    Islemler1->addSeparator();
    Yedekle1 = Islemler1->addAction(QStringLiteral("Veritabanını Yedekle"));
    Yedekle1->setObjectName(QStringLiteral("Yedekle1"));
    GeriYukle1 = Islemler1->addAction(QStringLiteral("Yedekten Geri Yükle..."));
    GeriYukle1->setObjectName(QStringLiteral("GeriYukle1"));
    connect(Yedekle1, &QAction::triggered, this, [this] { Yedekle1Click(); });
    connect(GeriYukle1, &QAction::triggered, this, [this] { GeriYukle1Click(); });
}

void TForm1::guncelle(const std::function<void()>& komut, const QString& ad) {
    calistir(
        [&] {
            provisioning::GuncellemedenOnceYedekle(modul_, QStringLiteral("\"%1\"").arg(ad));
            komut();
        },
        ad);
}

void TForm1::Yedekle1Click() {
    calistir([this] { provisioning::VeritabaniniYedekle(modul_, QString()); }, Yedekle1->text());
}

void TForm1::GeriYukle1Click() {
    // The newest file of the embedded server's backup folder is offered; on a real server the
    // files are on its machine, so the name is typed.
    QString oneri;
    const QFileInfoList dosyalar = QDir(modul_.yol(QStringLiteral("data/yedek")))
                                       .entryInfoList({QStringLiteral("*.bak")}, QDir::Files, QDir::Time);
    if (!dosyalar.isEmpty()) oneri = dosyalar.first().fileName();
    QString dosya;
    if (yedekAdiKancasi) {
        dosya = yedekAdiKancasi();
    } else {
        bool tamam = false;
        dosya = QInputDialog::getText(this, GeriYukle1->text(), QStringLiteral("Yedek dosyasının adı:"), QLineEdit::Normal,
                                      oneri, &tamam);
        if (!tamam) dosya.clear();
    }
    if (dosya.trimmed().isEmpty()) return;
    calistir([this, dosya] { provisioning::VeritabaniniGeriYukle(modul_, dosya.trimmed()); }, GeriYukle1->text());
}

void TForm1::FormCreate(const QStringList& arguments) {
    calistir([&] { baslangic(modul_, arguments); }, QStringLiteral("Başlangıç"));
    moduldenKutulara();
}

bool TForm1::calistir(const std::function<void()>& komut, const QString& ad) {
    // A handler reached while a command runs (a click that slipped through, a shortcut) starts
    // nothing: neither inside the running command nor queued for afterwards.
    if (calisiyor_) return false;
    kutulariModuleYaz();
    modul_.sonuc.sifirla();
    statusBar()->clearMessage();
    QString kayitAdi = QStringLiteral("Pencere: ") + (ad.isEmpty() ? QStringLiteral("komut") : ad);
    if (!modul_.PARAMETRE.isEmpty()) kayitAdi += QStringLiteral(" [") + modul_.PARAMETRE + u']';
    modul_.gunluk().basla(kayitAdi);

    calisiyor_ = true;
    calisanAd_ = ad.isEmpty() ? QStringLiteral("komut") : ad;
    durdurmaIstendi_ = false;
    sonNefes_ = -1;
    // Disabling moves the focus away (out of the database box too, which the guard above then
    // ignores); it is given back afterwards, as if it had never left.
    const QPointer<QWidget> odak = QApplication::focusWidget();
    denetimleriKilitle();
    ProgressBar1->setValue(ProgressBar1->minimum());
    QString hata;
    bool durdu = false;
    try {
        // Start-up, the check and a new database name only read; every other command holds the
        // folder's lock.
        std::unique_ptr<KlasorKilidi> kilit;
        if (ad != QStringLiteral("Başlangıç") && ad != BitBtn1->text() && ad != kVeritabaniAdiKomutu)
            kilit = std::make_unique<KlasorKilidi>(modul_.klasor(), kayitAdi);
        komut();
    } catch (const KomutDurduruldu&) {
        durdu = true;
    } catch (const std::exception& e) {
        hata = hataMesaji(e);
    } catch (...) {
        hata = QStringLiteral("Beklenmeyen bir hata oluştu.");
    }
    if (durdu) {
        modul_.pencere.appendLog(QStringLiteral("UYARI: İşlem kullanıcı isteğiyle durduruldu; üzerinde çalışılan "
                                                "tablo işlemden önceki haliyle bırakıldı."));
        modul_.gunluk().durduruldu();
    } else {
        modul_.gunluk().bitir(modul_.sonuc, hata);
    }
    denetimleriAc();
    calisiyor_ = false;
    if (odak && odak->isEnabled() && odak->isVisible()) odak->setFocus();
    // The person closed the window during the run and chose to stop: it closes now, after the
    // outcome is in the kept log.
    const bool kapat = durdurmaIstendi_;
    durdurmaIstendi_ = false;
    if (!hata.isEmpty()) kutuGoster(Kutu::Hata, hata);
    if (kapat) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    return !durdu && hata.isEmpty() && modul_.sonuc.durum() == Sonuc::Durum::Tamam;
}

QList<QAbstractButton*> TForm1::dugmeler() const {
    return {BitBtn1, BitBtn2, BitBtn3, BitBtn4, Button1, Button2, Button3, Button4,  Button5,
            Button6, Button7, Button8, Button9, Button10, SpeedButton1};
}

void TForm1::denetimleriKilitle() {
    kilitliDenetimler_.clear();
    kilitliEylemler_.clear();
    QList<QWidget*> denetimler{ComboBox1, Edit1, Edit2, Edit3, Edit4};
    for (QAbstractButton* b : dugmeler()) denetimler.append(b);
    for (QWidget* w : denetimler) {
        kilitliDenetimler_.append({w, !w->testAttribute(Qt::WA_Disabled)});
        w->setEnabled(false);
    }
    QList<QAction*> eylemler = Islemler1->actions();
    eylemler.append(Islemler1->menuAction());
    for (QAction* a : eylemler) {
        kilitliEylemler_.append({a, a->isEnabled()});
        a->setEnabled(false);
    }
}

void TForm1::denetimleriAc() {
    for (const auto& [w, acik] : kilitliDenetimler_)
        if (w) w->setEnabled(acik);
    for (const auto& [a, acik] : kilitliEylemler_)
        if (a) a->setEnabled(acik);
    kilitliDenetimler_.clear();
    kilitliEylemler_.clear();
}

void TForm1::nefesAl() {
    // A hidden window has nothing to show, and a pump inside a pump (the stop question) none to add.
    if (!calisiyor_ || nefesAliyor_ || !isVisible()) return;
    const qint64 simdi = saatKancasi ? saatKancasi() : saat_.elapsed();
    if (sonNefes_ >= 0 && simdi - sonNefes_ < tazelemeAraligiMs) return;
    // Input is taken, not held back: every control it could reach is disabled, so a click
    // made now is dropped instead of running once the command has ended.
    nefesAliyor_ = true;
    QApplication::processEvents();
    nefesAliyor_ = false;
    sonNefes_ = simdi;
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (!calisiyor_) {
        QMainWindow::closeEvent(event);
        return;
    }
    // Closing now would hide the window while the work goes on unseen: the person decides.
    event->ignore();
    if (durdurmaIstendi_ || soruAcik_) return;
    soruAcik_ = true;
    const bool dur = kutuGoster(
        Kutu::Soru, QStringLiteral("\"%1\" sürüyor.\n\nİşlem durdurulup pencere kapatılsın mı?\n\n"
                                   "Evet: işlem güvenli bir noktada durur; üzerinde çalışılan tablo işlemden önceki "
                                   "haline döner, bitmiş tablolar güncel kalır.\nHayır: işlem sürer.")
                        .arg(calisanAd_));
    soruAcik_ = false;
    durdurmaIstendi_ = dur && calisiyor_;
}

void TForm1::kutulariModuleYaz() {
    modul_.Edit1 = Edit1->text();
    modul_.Edit2 = Edit2->text();
    modul_.Edit3 = Edit3->text();
    modul_.Edit4 = Edit4->text();
}

void TForm1::moduldenKutulara() {
    Edit1->setText(modul_.Edit1);
    Edit2->setText(modul_.Edit2);
    Edit3->setText(modul_.Edit3);
    Edit4->setText(modul_.Edit4);
}

void TForm1::SpeedButton1Click() {
    if (calistir([this] { ::AyarlariKaydet(modul_); }, SpeedButton1->text()))
        statusBar()->showMessage(QStringLiteral("Ayarlar kaydedildi."));
}

void TForm1::Edit2Exit() {
    calistir([this] { ::VeritabaniAdiDegisti(modul_); }, kVeritabaniAdiKomutu);
}

void TForm1::Button4Click() {
    guncelle([this] { tariff::GtipTablosuAktarimi(modul_); }, Button4->text());
}

void TForm1::BitBtn4Click() { close(); }

void TForm1::BitBtn1Click() {
    calistir([this] { provisioning::VeritabaniKontrol(modul_); }, BitBtn1->text());
}

void TForm1::BitBtn2Click() {
    calistir([this] { provisioning::VeritabaniOlustur(modul_); }, BitBtn2->text());
}

void TForm1::BitBtn3Click() {
    guncelle([this] { reftables::TekTabloGuncelle(modul_, ComboBox1->currentText(), ComboBox1->currentIndex()); },
             BitBtn3->text().trimmed() + QStringLiteral(": ") + ComboBox1->currentText());
}

void TForm1::Button5Click() {
    guncelle([this] { reftables::TumTablolariGuncelle(modul_); }, Button5->text());
}

void TForm1::Button8Click() {
    guncelle([this] { reftables::DegisenTablolariGuncelle(modul_); }, Button8->text());
}

void TForm1::Button1Click() {
    guncelle([this] { reftables::TopluAktar(modul_); }, Button1->text());
}

void TForm1::Button7Click() {
    guncelle([this] { TarifeKomutu(modul_); }, Button7->text());
}

void TForm1::TamamlaycBilgiYkle1Click() {
    guncelle([this] { texts::TamamlayiciBilgiYukle(modul_); }, Button9->text());
}

void TForm1::Button10Click() {
    guncelle([this] { texts::TumSerbestYazilariYukle(modul_); }, Button10->text());
}

void TForm1::SerbestYazYkle1Click() {
    guncelle([this] { texts::SecilenSerbestYazilariYukle(modul_); }, SerbestYazYkle1->text());
}

void TForm1::FormActivate() {
    if (etkinlestirildi_) return;
    etkinlestirildi_ = true;
    QApplication::processEvents();
    QMainWindow::repaint();
    switch (kipKomutu(modul_.PARAMETRE)) {
    case KipKomutu::Tarife: Button7Click(); break;
    case KipKomutu::Degisen: Button8Click(); break;
    case KipKomutu::Tum: Button5Click(); break;
    case KipKomutu::Tamamlayici: TamamlaycBilgiYkle1Click(); break;
    case KipKomutu::Yok: break;
    }
}

void TForm1::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TForm1::Button2Click() {
    calistir([this] { reftables::BankaDosyasiDuzenle(modul_); }, Button2->text());
}

void TForm1::Button3Click() {
    calistir([this] { reftables::OzelIzinleriAktar(modul_); }, Button3->text());
}

void TForm1::Button6Click() {
    calistir([this] { reftables::VeriDosyalariniSifrele(modul_); }, Button6->text());
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ComboBox1->view() && event->type() == QEvent::Hide) {
        listeYeniKapandi_ = true;
        QTimer::singleShot(0, this, [this] { listeYeniKapandi_ = false; });
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* tus = static_cast<QKeyEvent*>(event);
        auto* dugme = qobject_cast<QAbstractButton*>(watched);
        if ((tus->key() == Qt::Key_Return || tus->key() == Qt::Key_Enter) &&
            (tus->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && dugme && dugmeler().contains(dugme)) {
            // A held key presses once.
            if (!tus->isAutoRepeat() && dugme->isEnabled()) dugme->click();
            return true;
        }
    }
    if (watched == Edit2 && event->type() == QEvent::FocusOut) {
        // Leaving the box for another control counts; the whole window losing focus does not.
        const Qt::FocusReason neden = static_cast<QFocusEvent*>(event)->reason();
        if (neden != Qt::ActiveWindowFocusReason && neden != Qt::PopupFocusReason) Edit2Exit();
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TForm1::kutuGoster(Kutu kind, const QString& text) {
    if (kutuKancasi) return kutuKancasi(kind, text);
    QMessageBox kutu(this);
    kutu.setText(text);
    if (kind == Kutu::Soru) {
        kutu.setIcon(QMessageBox::Question);
        kutu.setWindowTitle(kBaslik);
        kutu.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        kutu.button(QMessageBox::Yes)->setText(QStringLiteral("Evet"));
        kutu.button(QMessageBox::No)->setText(QStringLiteral("Hayır"));
        kutu.setDefaultButton(QMessageBox::No);
        return kutu.exec() == QMessageBox::Yes;
    }
    switch (kind) {
    case Kutu::Onay:
        kutu.setIcon(QMessageBox::Question);
        kutu.setWindowTitle(QStringLiteral("Onay"));
        kutu.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        kutu.button(QMessageBox::Cancel)->setText(QStringLiteral("İptal"));
        break;
    case Kutu::Bilgi:
        kutu.setIcon(QMessageBox::Information);
        kutu.setWindowTitle(kBaslik);
        kutu.setStandardButtons(QMessageBox::Ok);
        break;
    case Kutu::Hata:
        kutu.setIcon(QMessageBox::Critical);
        kutu.setWindowTitle(QStringLiteral("Hata"));
        kutu.setStandardButtons(QMessageBox::Ok);
        break;
    case Kutu::Soru: break;
    }
    kutu.button(QMessageBox::Ok)->setText(QStringLiteral("Tamam"));
    return kutu.exec() == QMessageBox::Ok;
}

QStringList TForm1::logSatirlari() const {
    if (logSatirSayisi_ == 0) return {};
    QStringList satirlar;
    for (QTextBlock b = Memo1->document()->begin(); b.isValid(); b = b.next()) satirlar.append(b.text());
    return satirlar;
}

void TForm1::appendLog(const QString& line) {
    QTextCursor imlec(Memo1->document());
    imlec.movePosition(QTextCursor::End);
    // An empty document holds one empty line except right after a clear.
    if (logSatirSayisi_ > 0) imlec.insertBlock();
    imlec.insertText(line);
    logSatirSayisi_ = Memo1->document()->blockCount();
    Memo1->setTextCursor(imlec);
    Memo1->ensureCursorVisible();
    nefesAl();
}

void TForm1::clearLog() {
    Memo1->clear();
    logSatirSayisi_ = 0;
    nefesAl();
}

void TForm1::setProgressRange(int minimum, int maximum) {
    const int konum = ProgressBar1->value();
    ProgressBar1->setRange(minimum, maximum);
    // A position outside the new range is pulled to its nearest end, never reset.
    ProgressBar1->setValue(qBound(minimum, konum, qMax(minimum, maximum)));
    nefesAl();
}

void TForm1::setProgress(int position) {
    ProgressBar1->setValue(qBound(ProgressBar1->minimum(), position, ProgressBar1->maximum()));
    nefesAl();
}

void TForm1::setStatus(const QString& text) {
    Panel3->setText(text);
    nefesAl();
}

void TForm1::repaint() {
    if (calisiyor_)
        nefesAl();
    else
        QMainWindow::repaint();
}

void TForm1::processEvents() {
    if (calisiyor_)
        nefesAl();
    else
        QApplication::processEvents();
}

bool TForm1::durdurulsunMu() {
    nefesAl();
    return durdurmaIstendi_;
}

bool TForm1::confirm(const QString& text) { return kutuGoster(Kutu::Onay, text); }

void TForm1::message(const QString& text) { kutuGoster(Kutu::Bilgi, text); }

QStringList TForm1::chooseFiles() {
    OpenDialog1->setDirectory(modul_.yol(QStringLiteral("Tablolar")));
    if (dosyaKancasi) return dosyaKancasi();
    if (OpenDialog1->exec() != QDialog::Accepted) return {};
    return OpenDialog1->selectedFiles();
}

void TForm1::setCommandsEnabled(bool enabled) {
    // A run has disabled every control already and gives each its state back at the end.
    if (calisiyor_) return;
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4, Button5, Button7, Button8, Button9, Button10})
        b->setEnabled(enabled);
}

void TForm1::requestQuit() {
    // Queued, so that it takes effect once the running handler has returned.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}
