// matrix-controller: the desktop program.
#include "appwindows.h"
#include "dialogs.h"
#include "form1.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("8x8 HDMI Matrix Controller"));

    TQtDialogs dialogs(nullptr);
    TAppWindows windows(dialogs, QCoreApplication::applicationDirPath());
    TForm1 &form = *windows.Form1;
    if (!form.ShowAllowed())
        return 0;

    if (const QScreen *screen = form.screen())
        form.move(screen->availableGeometry().center() - form.rect().center());
    form.show();
    return QApplication::exec();
}
