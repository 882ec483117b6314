// Sonuc: how a command's outcome reaches the front that started it. The log keeps its exact
// lines; a command that logs a refusal or a failure (rather than throwing), or that stops
// because the person answered Cancel, also records it here. kavandb-cli turns it into its
// exit status; the window ignores it. A Cancel after some of the work was stored is "partly
// done", and then the steps done and those skipped are what the front lists.
#pragma once

#include <QString>
#include <QStringList>

class Sonuc {
public:
    enum class Durum { Tamam, Hata, Iptal };

    // A refusal or failure that the log reported; the first reason is kept.
    void hata(const QString& neden) {
        if (durum_ != Durum::Hata) neden_ = neden;
        durum_ = Durum::Hata;
    }
    // The person answered Cancel to a confirmation (or a question could not be asked, the
    // reason then saying why); a failure already recorded stays.
    void iptal(const QString& neden = {}) {
        if (durum_ != Durum::Tamam) return;
        durum_ = Durum::Iptal;
        neden_ = neden;
    }
    // A step whose changes are stored, and one left out because of a Cancel.
    void yapildi(const QString& adim) { yapilanlar_.append(adim); }
    void atlandi(const QString& adim) { atlananlar_.append(adim); }
    void sifirla() {
        durum_ = Durum::Tamam;
        neden_.clear();
        yapilanlar_.clear();
        atlananlar_.clear();
    }

    Durum durum() const { return durum_; }
    const QString& neden() const { return neden_; }
    // Cancelled after something was stored.
    bool kismen() const { return durum_ == Durum::Iptal && !yapilanlar_.isEmpty(); }
    const QStringList& yapilanlar() const { return yapilanlar_; }
    const QStringList& atlananlar() const { return atlananlar_; }

private:
    Durum durum_ = Durum::Tamam;
    QString neden_;
    QStringList yapilanlar_;
    QStringList atlananlar_;
};
