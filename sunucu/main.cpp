// Entry of kavandb-sunucu: standard streams in UTF-8, everything else in CommandLine.
#include "sunucu/CommandLine.h"

#include <QCoreApplication>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream in(stdin);
    QTextStream out(stdout);
    QTextStream err(stderr);
    in.setEncoding(QStringConverter::Utf8);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    return sunucu::runCommandLine(app.arguments().mid(1), in, out, err);
}
