// The program's six windows, each created once for the whole run, in a fixed order: the main
// window first (so it is the application's main window), then the dialogs.
#pragma once

#include <QDialog>
#include <memory>

class TDialogs;
class TForm1;

// The preset edit dialog and the tag popup come with the main window: its Port Tag and Setting
// tabs are built around them, so it makes and owns them (TfrmPreSettingEdit, TfrmShowInOutInfo).
struct TAppWindows {
    std::unique_ptr<TForm1> Form1;
    std::unique_ptr<QDialog> frmEditLAN;
    std::unique_ptr<QDialog> frmSearch;
    std::unique_ptr<QDialog> frmEnterYes;

    TAppWindows(TDialogs &dialogs, const QString &appPath);
    ~TAppWindows();
    TAppWindows(const TAppWindows &) = delete;
    TAppWindows &operator=(const TAppWindows &) = delete;
};
