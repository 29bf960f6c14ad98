// The program's windows, each created once for the whole run. The main window comes first (so it
// is the application's main window); it makes the five dialogs its tabs are built around, in
// their order: TfrmPreSettingEdit, TfrmShowInOutInfo, TfrmEditLAN, TfrmSearch, TfrmEnterYes.
#pragma once

#include <QString>
#include <memory>

class TDialogs;
class TForm1;

struct TAppWindows {
    std::unique_ptr<TForm1> Form1;

    TAppWindows(TDialogs &dialogs, const QString &appPath);
    ~TAppWindows();
    TAppWindows(const TAppWindows &) = delete;
    TAppWindows &operator=(const TAppWindows &) = delete;
};
