// Program entry of the window: the tool's folder is the folder of the executable.
#include "app/TForm1.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    TForm1 Form1(QCoreApplication::applicationDirPath(), app.arguments().mid(1));
    Form1.show();
    return app.exec();
}
