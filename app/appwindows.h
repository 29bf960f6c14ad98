// The program's six windows, each created once for the whole run, in a fixed order: the main
// window first (so it is the application's main window), then the dialogs.
#pragma once

#include <QDialog>
#include <memory>

class TDialogs;
class TForm1;

struct TAppWindows {
    std::unique_ptr<TForm1> Form1;
    std::unique_ptr<QDialog> frmPreSettingEdit;
    std::unique_ptr<QWidget> frmShowInOutInfo;
    std::unique_ptr<QDialog> frmEditLAN;
    std::unique_ptr<QDialog> frmSearch;
    std::unique_ptr<QDialog> frmEnterYes;

    TAppWindows(TDialogs &dialogs, const QString &appPath);
    ~TAppWindows();
    TAppWindows(const TAppWindows &) = delete;
    TAppWindows &operator=(const TAppWindows &) = delete;
};
