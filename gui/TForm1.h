// TForm1: the main window. It holds the controls under their component names, owns the Modul
// and is its Pencere. Handlers are one-line calls into the commands, each wrapped so that an
// error is shown in a message box and the window stays usable.
#pragma once

#include "core/Modul.h"
#include "core/Pencere.h"

#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QPointer>
#include <functional>

class QAbstractButton;
class QAction;
class QCloseEvent;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;

class TForm1 : public QMainWindow, public Pencere {
    Q_OBJECT

public:
    // toolFolder: the folder of the executable; arguments: the command line without the
    // program name. Runs FormCreate; an error there is shown and the window still opens.
    TForm1(const QString& toolFolder, const QStringList& arguments, QWidget* parent = nullptr);
    ~TForm1() override;

    Modul& modul() { return modul_; }

    // Runs a command as every handler does: edit boxes copied into the Modul first, the run
    // recorded in the kept log under ad, any exception shown in an error box with its message.
    // While it runs the window stays alive (repainted, a close request answered with a
    // question) and every other control is disabled; a handler reached meanwhile starts
    // nothing. True when the command ended without an error, a refusal, a Cancel or a stop.
    bool calistir(const std::function<void()>& komut, const QString& ad = QString());
    bool calisiyor() const { return calisiyor_; }

    // How often at most a running command lets the window repaint and take its events, by
    // saatKancasi (milliseconds) when set, else by the real clock. Tests set their own clock,
    // or 0 so that every Pencere call does.
    static int tazelemeAraligiMs;
    static std::function<qint64()> saatKancasi;

    // Message boxes go here instead of to a person when set (tests). kind: the box shown;
    // the result is the answer (true = OK, or Evet for Soru).
    enum class Kutu { Onay, Bilgi, Hata, Soru };
    static std::function<bool(Kutu kind, const QString& text)> kutuKancasi;
    // The file dialog's choice comes from here instead of a person when set (tests).
    static std::function<QStringList()> dosyaKancasi;
    // The backup file name asked for a restore comes from here when set (tests); empty = Cancel.
    static std::function<QString()> yedekAdiKancasi;

    // The log as its lines stand (Memo1 starts with one empty line; clearing leaves none).
    QStringList logSatirlari() const;

    // Pencere
    void appendLog(const QString& line) override;
    void clearLog() override;
    void setProgressRange(int minimum, int maximum) override;
    void setProgress(int position) override;
    void setStatus(const QString& text) override;
    void repaint() override;
    void processEvents() override;
    bool durdurulsunMu() override;
    bool confirm(const QString& text) override;
    void message(const QString& text) override;
    QStringList chooseFiles() override;
    void setCommandsEnabled(bool enabled) override;
    void requestQuit() override;

    // Handlers that are complete here.
    void FormCreate(const QStringList& arguments);
    void SpeedButton1Click();
    void Edit2Exit();
    void Button4Click();
    void BitBtn4Click();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void Button5Click();
    void Button8Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button6Click();
    void Button7Click();
    void TamamlaycBilgiYkle1Click();
    void Button10Click();
    void SerbestYazYkle1Click();
    // "İşlemler": a backup under a dated name, and a restore from a file the person names.
    void Yedekle1Click();
    void GeriYukle1Click();
    // First activation: the command of the run-mode word, if any (later activations start nothing).
    void FormActivate();

    // Controls, under their component names.
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button8 = nullptr;
    QPushButton* Button9 = nullptr;
    QPushButton* Button7 = nullptr;
    QPushButton* Button10 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Panel2 = nullptr;  // header bar over Memo5
    QPlainTextEdit* Memo5 = nullptr;
    QWidget* Panel4 = nullptr;  // dark strip
    QLabel* Label2 = nullptr;   // "İşlemler"
    QLabel* Label3 = nullptr;   // version
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* Panel3 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    // Developer controls: on the form, never shown.
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button6 = nullptr;
    QPushButton* Button4 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    // Settings page.
    QGroupBox* GroupBox2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    // Menu "İşle&mler": its first four items disabled for good, the backup items usable.
    QMenu* Islemler1 = nullptr;
    QAction* SerbestYazYkle1 = nullptr;
    QAction* TumSerbestFormatYazilariniYukle1 = nullptr;
    QAction* TamamlaycBilgiYkle1 = nullptr;
    QAction* TabloGuncelle1 = nullptr;
    QAction* Yedekle1 = nullptr;
    QAction* GeriYukle1 = nullptr;
    QFileDialog* OpenDialog1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* tabloSayfasiKur();
    QWidget* eylemPaneliKur();
    QWidget* ayarSayfasiKur();
    void menuKur();
    // A command that changes tables: under yedek=guncellemeden-once a backup comes first.
    void guncelle(const std::function<void()>& komut, const QString& ad);
    void kutulariModuleYaz();
    void moduldenKutulara();
    bool kutuGoster(Kutu kind, const QString& text);
    // The buttons a person can press (Enter presses the focused one).
    QList<QAbstractButton*> dugmeler() const;
    // Every control that starts something: disabled for a run, each given its own state back.
    void denetimleriKilitle();
    void denetimleriAc();
    // Lets a running command's window repaint and take its events, at most every
    // tazelemeAraligiMs.
    void nefesAl();

    Modul modul_;
    // Memo1's lines as the log knows them: at start one empty line, none after a clear.
    int logSatirSayisi_ = 1;
    // The table list closed during the key event being handled: that Esc was the list's.
    bool listeYeniKapandi_ = false;
    bool etkinlestirildi_ = false;

    // The running command: its name, whether the person asked it to stop (by closing the
    // window, which then closes once it has stopped), and the last time the window breathed.
    bool calisiyor_ = false;
    QString calisanAd_;
    bool durdurmaIstendi_ = false;
    bool soruAcik_ = false;
    bool nefesAliyor_ = false;
    QElapsedTimer saat_;
    qint64 sonNefes_ = -1;
    QList<QPair<QPointer<QWidget>, bool>> kilitliDenetimler_;
    QList<QPair<QPointer<QAction>, bool>> kilitliEylemler_;
};
