// Entry of kavandb-cli: standard streams in UTF-8, the tool's folder defaulting to the folder
// of the executable, exactly as the window's.
#include "cli/Cli.h"

#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream in(stdin);
    QTextStream out(stdout);
    QTextStream err(stderr);
    in.setEncoding(QStringConverter::Utf8);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);

    cli::Ortam ortam;
    ortam.varsayilanKlasor = QCoreApplication::applicationDirPath();
    ortam.girisTerminal = isatty(STDIN_FILENO) != 0;
    ortam.hataTerminal = isatty(STDERR_FILENO) != 0;
    return cli::calistir(app.arguments().mid(1), ortam, in, out, err);
}
