// Program entry of the window: the tool's folder is the folder of the executable.
#include "core/HataMesaji.h"
#include "gui/TForm1.h"

#include <QApplication>
#include <QMessageBox>
#include <memory>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    std::unique_ptr<TForm1> Form1;
    try {
        Form1 = std::make_unique<TForm1>(QCoreApplication::applicationDirPath(), app.arguments().mid(1));
    } catch (const std::exception& e) {
        // Only the deployment's key file can fail this early; settings errors are shown by the window.
        QMessageBox::critical(nullptr, QStringLiteral("Hata"), hataMesaji(e));
        return 1;
    }
    Form1->show();
    return app.exec();
}
