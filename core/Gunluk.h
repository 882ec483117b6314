// Gunluk: the kept log. The window's log is gone when the tool closes; this one stays. Every
// log line of a run goes, with its date and time, into log/kavandb-yyyy-MM-dd.log beside the
// tool (UTF-8 with a byte-order mark), the window and kavandb-cli alike. Notes that the
// window's log must not show (what each imported file changed) go into the file only, and so
// does the end of every run: its outcome, its duration and, when it failed, where it stopped
// and which entries it did not reach. Passwords and connection strings never reach the file.
#pragma once

#include "core/Pencere.h"
#include "core/Sonuc.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Gunluk {
public:
    // toolFolder: the files go into its "log" folder. The number of days files are kept
    // comes from "gunluk.ini" there ("saklama_gunu=N"), 90 when absent.
    explicit Gunluk(const QString& toolFolder);

    static constexpr int kVarsayilanSaklamaGunu = 90;
    int saklamaGunu() const { return saklamaGunu_; }

    // Texts that must never be written (the password as typed and as read); replaced by "****".
    void setSirlar(std::function<QStringList()> sirlar) { sirlar_ = std::move(sirlar); }

    // A run begins: one command of a front, named as the person knows it.
    void basla(const QString& komut);
    // A line of the window's log.
    void satir(const QString& line);
    // A line for this file only.
    void dosyaNotu(const QString& line);
    // The run ends: outcome (an error message that ended it, else the Sonuc) and duration.
    // Quiet runs (no line written, ended well) leave nothing in the file.
    void bitir(const Sonuc& sonuc, const QString& hata = {});
    // The run ends stopped at the person's request: where it stopped, what it did not reach,
    // and an outcome that never reads as completed.
    void durduruldu();

    // A named sequence of entries (the population's steps, a catalogue sequence). When an
    // error leaves the scope the kept log learns where the run stopped and what it did not
    // reach; sequences nest (the bulk import inside the population).
    class Sira {
    public:
        Sira(Gunluk& gunluk, const QString& ad, const QStringList& adimlar);
        ~Sira();
        Sira(const Sira&) = delete;
        Sira& operator=(const Sira&) = delete;
        // Entry i (from 0) begins.
        void adim(int i) { sira_ = i; }

    private:
        Gunluk& gunluk_;
        QString ad_;
        QStringList adimlar_;
        int sira_ = -1;
        int hatalar_;
    };

    // The file of today (for tests and the README).
    QString bugununDosyasi() const;
    // What a line becomes in the file: a password and everything from a connection-string
    // key on are hidden.
    QString temizle(const QString& line) const;

private:
    void yaz(const QString& text);
    void baslikYaz();
    void eskileriSil();

    QString klasor_;
    int saklamaGunu_ = kVarsayilanSaklamaGunu;
    std::function<QStringList()> sirlar_;
    bool eskilerSilindi_ = false;
    bool yazmaHatasiBildirildi_ = false;

    QString komut_;
    bool calismaVar_ = false;
    bool baslikYazildi_ = false;
    QElapsedTimer sure_;
    // Filled while an error unwinds nested sequences, innermost first.
    QStringList durmaNoktalari_;
};

// The Pencere that commands see: every call goes to the front's Pencere, every log line
// also into the kept log.
class GunlukPenceresi : public Pencere {
public:
    GunlukPenceresi(Pencere& asil, Gunluk& gunluk) : asil_(asil), gunluk_(gunluk) {}

    void appendLog(const QString& line) override {
        gunluk_.satir(line);
        asil_.appendLog(line);
    }
    void clearLog() override { asil_.clearLog(); }
    void setProgressRange(int minimum, int maximum) override { asil_.setProgressRange(minimum, maximum); }
    void setProgress(int position) override { asil_.setProgress(position); }
    void setStatus(const QString& text) override { asil_.setStatus(text); }
    void repaint() override { asil_.repaint(); }
    void processEvents() override { asil_.processEvents(); }
    bool durdurulsunMu() override { return asil_.durdurulsunMu(); }
    // Questions and their answers are part of what happened.
    bool confirm(const QString& text) override {
        const bool tamam = asil_.confirm(text);
        gunluk_.dosyaNotu(QStringLiteral("Soru: ") + text +
                          (tamam ? QStringLiteral(" -> Tamam") : QStringLiteral(" -> İptal")));
        return tamam;
    }
    bool soruYanitlanabilir() const override { return asil_.soruYanitlanabilir(); }
    void message(const QString& text) override {
        gunluk_.dosyaNotu(QStringLiteral("Mesaj: ") + text);
        asil_.message(text);
    }
    QStringList chooseFiles() override { return asil_.chooseFiles(); }
    void setCommandsEnabled(bool enabled) override { asil_.setCommandsEnabled(enabled); }
    void requestQuit() override { asil_.requestQuit(); }

private:
    Pencere& asil_;
    Gunluk& gunluk_;
};
