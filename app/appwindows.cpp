#include "appwindows.h"

#include "form1.h"

namespace {
// A dialog whose part is not built yet: it exists, in its place in the order, and shows nothing.
std::unique_ptr<QDialog> shell(const char *name)
{
    auto dialog = std::make_unique<QDialog>();
    dialog->setObjectName(QLatin1String(name));
    return dialog;
}
} // namespace

TAppWindows::TAppWindows(TDialogs &dialogs, const QString &appPath)
    : Form1(std::make_unique<TForm1>(dialogs, appPath))
{
    frmEditLAN = shell("frmEditLAN");
    frmSearch = shell("frmSearch");
    frmEnterYes = shell("frmEnterYes");
}

// The dialogs may refer to the main window and its link, so they go first.
TAppWindows::~TAppWindows()
{
    frmEnterYes.reset();
    frmSearch.reset();
    frmEditLAN.reset();
    Form1.reset();
}
